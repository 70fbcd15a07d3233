#include "binder/ZVNDocumentHost.h"

#include <atomic>

namespace {
ZVNDocumentHost zvnDocumentHostDefault;
std::atomic<ZVNDocumentHost*> zvnDocumentHostInstalled{nullptr};
} // namespace

ZVNDocumentHost& ZVNDocumentHost::current()
{
    ZVNDocumentHost* host = zvnDocumentHostInstalled.load();
    return host ? *host : zvnDocumentHostDefault;
}

void ZVNDocumentHost::install(ZVNDocumentHost* host)
{
    zvnDocumentHostInstalled.store(host);
}
