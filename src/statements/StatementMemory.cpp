/*
 * Both functions shrink a buffer to the whole 2 MiB pages inside it and pass only that range to
 * madvise, ignoring its result because a refusal costs nothing but speed.
 */
#include "statements/StatementMemory.h"

#include "statements/StatementBatches.h"

#ifdef Q_OS_LINUX
#include <sys/mman.h>
#include <unistd.h>
#endif

void adviseStatementLargePages(const void* data, qsizetype bytes)
{
#if defined(Q_OS_LINUX) && defined(MADV_HUGEPAGE)
    // Below a few large pages there is nothing to gain.
    constexpr qsizetype largePage = qsizetype(2) << 20;
    if (!data || bytes < 2 * largePage)
        return;
    const auto begin = quintptr(data);
    // The start is rounded up and the end down, so memory outside the buffer is never touched: a
    // buffer from 3 MiB to 11 MiB gives 4 MiB to 10 MiB.
    const quintptr first = (begin + largePage - 1) & ~quintptr(largePage - 1);
    const quintptr last = (begin + quintptr(bytes)) & ~quintptr(largePage - 1);
    if (last > first)
        madvise(reinterpret_cast<void*>(first), size_t(last - first), MADV_HUGEPAGE);
#else
    Q_UNUSED(data);
    Q_UNUSED(bytes);
#endif
}

void prepareStatementPages(const void* data, qsizetype bytes)
{
    // The advice has to come first, or the pages made ready below could be small ones.
    adviseStatementLargePages(data, bytes);
#if defined(Q_OS_LINUX)
    // MADV_POPULATE_WRITE, from Linux 5.14 on; older systems refuse it and the pages come as they are used.
    constexpr int populateWrite = 23;
    constexpr qsizetype largePage = qsizetype(2) << 20;
    if (!data || bytes < 4 * largePage)
        return;
    const auto begin = quintptr(data);
    const quintptr first = (begin + largePage - 1) & ~quintptr(largePage - 1);
    const quintptr last = (begin + quintptr(bytes)) & ~quintptr(largePage - 1);
    const qsizetype pages = qsizetype((last - first) / quintptr(largePage));
    const int batches = statementBatchCount(pages, 2, 0);
    runStatementBatches(batches, [&](int batch) {
        // Multiplying before dividing leaves no gap or overlap: 9 pages in 4 batches split at 0,
        // 2, 4, 6 and 9.
        const quintptr from = first + quintptr(pages * batch / batches) * quintptr(largePage);
        const quintptr to = first + quintptr(pages * (batch + 1) / batches) * quintptr(largePage);
        if (to > from)
            madvise(reinterpret_cast<void*>(from), size_t(to - from), populateWrite);
    });
#endif
}
