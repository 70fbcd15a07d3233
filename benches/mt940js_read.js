// Reads one MT940 file with the npm package mt940-js and prints its entries, time and peak memory, for
// the side-by-side figures of benches/mt940_compare.sh. Usage: node mt940js_read.js <modules> <file> [runs]
const path = require('path');
const fs = require('fs');
const mt940 = require(path.join(process.argv[2], 'mt940-js'));
const file = fs.readFileSync(process.argv[3]);
const runs = Number(process.argv[4] || 3);
(async () => {
  let entries = 0;
  const times = [];
  for (let run = 0; run < runs; ++run) {
    const start = process.hrtime.bigint();
    const statements = await mt940.read(file);
    times.push(Number(process.hrtime.bigint() - start) / 1e9);
    entries = statements.reduce((sum, s) => sum + s.transactions.length, 0);
  }
  const best = Math.min(...times);
  const worst = Math.max(...times);
  const peak = process.resourceUsage().maxRSS / 1024;
  console.log(`mt940-js: ${entries} entries in ${(best * 1000).toFixed(1)} ms (best of ${runs}; worst ${(worst * 1000).toFixed(1)} ms): ${(entries / best).toFixed(0)} entries/s (worst ${(entries / worst).toFixed(0)}), peak ${peak.toFixed(1)} MB`);
})().catch((error) => {
  console.log(`mt940-js failed: ${error && error.message ? error.message : error}`);
  process.exit(1);
});
