#include "statements/StatementMemory.h"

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
    const quintptr first = (begin + largePage - 1) & ~quintptr(largePage - 1);
    const quintptr last = (begin + quintptr(bytes)) & ~quintptr(largePage - 1);
    if (last > first)
        madvise(reinterpret_cast<void*>(first), size_t(last - first), MADV_HUGEPAGE);
#else
    Q_UNUSED(data);
    Q_UNUSED(bytes);
#endif
}
