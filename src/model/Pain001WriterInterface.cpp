#include "model/Pain001WriterInterface.h"

#include <atomic>

namespace {
std::atomic<const Pain001WriterInterface*> installed{nullptr};
} // namespace

const Pain001WriterInterface* Pain001WriterInterface::current()
{
    return installed.load();
}

void Pain001WriterInterface::install(const Pain001WriterInterface* writer)
{
    installed.store(writer);
}
