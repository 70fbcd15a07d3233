#include "platform/MemoryReuse.h"

#include <mutex>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void keepFreedMemoryForReuse()
{
#if defined(__GLIBC__)
    // Fixed values also end glibc's sliding threshold, which otherwise rises only after the first large free
    // and still hands the top of the heap back at every trim.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
#endif
}

namespace {

// A few dozen blocks at most: a plain list searched under a lock, never destroyed (arrays of static
// objects may free their blocks during the program's exit).
struct KeptBlockStore
{
    static constexpr size_t kMaxBytes = size_t(64) << 20;
    static constexpr size_t kMaxBlocks = 64;
    struct Block
    {
        void* at = nullptr;
        size_t bytes = 0;
    };
    std::mutex mutex;
    Block blocks[kMaxBlocks];
    size_t count = 0;
    size_t bytes = 0;
};

KeptBlockStore& keptBlockStore()
{
    static KeptBlockStore* const store = new KeptBlockStore;
    return *store;
}

} // namespace

void* KeptLargeBlocks::take(size_t bytes)
{
    KeptBlockStore& store = keptBlockStore();
    const std::lock_guard<std::mutex> lock(store.mutex);
    // The latest kept first: its pages are the likeliest still in the caches.
    for (size_t i = store.count; i-- > 0;) {
        if (store.blocks[i].bytes != bytes)
            continue;
        void* block = store.blocks[i].at;
        store.blocks[i] = store.blocks[--store.count];
        store.bytes -= bytes;
        return block;
    }
    return nullptr;
}

bool KeptLargeBlocks::keep(void* block, size_t bytes)
{
    KeptBlockStore& store = keptBlockStore();
    const std::lock_guard<std::mutex> lock(store.mutex);
    if (store.count == KeptBlockStore::kMaxBlocks || bytes > KeptBlockStore::kMaxBytes - store.bytes)
        return false;
    store.blocks[store.count++] = {block, bytes};
    store.bytes += bytes;
    return true;
}
