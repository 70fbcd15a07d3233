// Hands work to the main thread, where the model, the documents and the widgets live.
#pragma once

#include <functional>

namespace MainThread {

// True on the thread that runs the application's event loop.
bool isMainThread();

// Queues the callable to run on the main thread's event loop, also when called from the main thread
// (so it never runs inside the caller's stack).
void post(std::function<void()> work);

// Runs the callable on the main thread: at once when already there, else queued and waited for.
// Never call from the main thread while it is blocked on the caller.
void runAndWait(const std::function<void()>& work);

}  // namespace MainThread
