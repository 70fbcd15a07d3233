#include "platform/MainThread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <future>
#include <memory>

namespace MainThread {

bool isMainThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

void post(std::function<void()> work)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
}

void runAndWait(const std::function<void()>& work)
{
    if (isMainThread()) {
        work();
        return;
    }
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    // The wait is on a standard promise rather than Qt's blocking connection, so that what the work wrote is
    // seen as written before the caller goes on by the thread sanitizer too (it cannot see Qt's semaphore).
    // The promise is kept when the call runs, and also when the event is dropped without running (the
    // application ending): the callable's last copy going away keeps it.
    struct Done
    {
        std::promise<void> promise;
        ~Done() { promise.set_value(); }
    };
    auto done = std::make_shared<Done>();
    std::future<void> finished = done->promise.get_future();
    QMetaObject::invokeMethod(
        app,
        [&work, done]() mutable {
            work();
            done.reset();
        },
        Qt::QueuedConnection);
    done.reset();
    finished.wait();
}

} // namespace MainThread
