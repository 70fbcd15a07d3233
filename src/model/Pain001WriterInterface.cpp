#include "model/Pain001WriterInterface.h"

#include <atomic>

namespace {
std::atomic<const Pain001WriterInterface*> installedWriter{nullptr};
} // namespace

const Pain001WriterInterface* Pain001WriterInterface::current()
{
    return installedWriter.load();
}

void Pain001WriterInterface::install(const Pain001WriterInterface* writer)
{
    installedWriter.store(writer);
}
