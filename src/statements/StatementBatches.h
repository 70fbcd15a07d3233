// Runs the batches of a large statement file on the global thread pool, the calling thread taking its
// share: each batch is a contiguous run of statements that depends on no other, and the caller merges the
// batches' results in file order afterwards, so the outcome is the same as reading them one after the
// other. The calling thread never waits for a batch that has not started: when the pool is busy (a
// reader may itself run on a pool thread), it works through the batches alone.
#pragma once

#include <QtGlobal>
#include <functional>

// How many batches to cut `size` units of work (characters, entries) into: one per `grain` units, at
// most the machine's threads, at least one. `wanted` above zero asks for that many (still at most one
// per unit), 1 keeps everything on the calling thread.
int statementBatchCount(qsizetype size, qsizetype grain, int wanted);

// Calls `work(batch)` once for every batch from 0 to count - 1, possibly on several threads at once, and
// returns when all have returned.
void runStatementBatches(int count, const std::function<void(int batch)>& work);
