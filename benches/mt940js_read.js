// Reads one MT940 file with the npm package mt940-js and prints its entries, time and peak memory, for
// the side-by-side figures of benches/mt940_compare.sh; given our benchmark's JSON output of the same
// file, also our median time and the ratio of the two medians (medians say what a user meets; the best
// of a loaded machine's runs flatters whichever side the load happened to spare).
// Usage: node mt940js_read.js <modules> <file> [runs] [our benchmark JSON]
const path = require('path');
const fs = require('fs');
const mt940 = require(path.join(process.argv[2], 'mt940-js'));
const file = fs.readFileSync(process.argv[3]);
const runs = Number(process.argv[4] || 3);
const oursFile = process.argv[5];

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

// Our median elapsed time in milliseconds and our entries, from the rounds of readsGenericFile (not
// their aggregates).
function ourMedian() {
  if (!oursFile)
    return null;
  const report = JSON.parse(fs.readFileSync(oursFile, 'utf8'));
  const scale = { ns: 1e-6, us: 1e-3, ms: 1, s: 1e3 };
  const times = report.benchmarks
    .filter((b) => b.run_type !== 'aggregate' && b.name.startsWith('readsGenericFile'))
    .map((b) => ({ ms: b.real_time * scale[b.time_unit || 'ns'], entries: b.entries }));
  if (times.length === 0)
    return null;
  return { ms: median(times.map((t) => t.ms)), entries: times[0].entries, rounds: times.length };
}

(async () => {
  let entries = 0;
  const times = [];
  for (let run = 0; run < runs; ++run) {
    const start = process.hrtime.bigint();
    const statements = await mt940.read(file);
    times.push(Number(process.hrtime.bigint() - start) / 1e9);
    entries = statements.reduce((sum, s) => sum + s.transactions.length, 0);
  }
  const middle = median(times);
  const best = Math.min(...times);
  const worst = Math.max(...times);
  const peak = process.resourceUsage().maxRSS / 1024;
  console.log(`mt940-js: ${entries} entries in ${(middle * 1000).toFixed(1)} ms (median of ${runs}; best ${(best * 1000).toFixed(1)}, worst ${(worst * 1000).toFixed(1)} ms): ${(entries / middle).toFixed(0)} entries/s, peak ${peak.toFixed(1)} MB`);
  const ours = ourMedian();
  if (ours)
    console.log(`ours: ${ours.entries} entries in ${ours.ms.toFixed(1)} ms (median of ${ours.rounds}); mt940-js takes ${(middle * 1000 / ours.ms).toFixed(1)} times as long`);
})().catch((error) => {
  console.log(`mt940-js failed: ${error && error.message ? error.message : error}`);
  process.exit(1);
});
