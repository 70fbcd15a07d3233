// Named notifications between the parts of the program: a name, an optional object and a user info map.
// Observers always run on the main thread; a post from a worker is queued there.
//
// Observers may be added and removed on any thread. Once removeObserver returns, the observer's handler
// neither runs nor will run: a removal on another thread waits for a delivery of that observer that is in
// progress on the main thread. So an object that removes its observations in its own destructor may be
// destroyed on any thread while notifications are delivered. (A handler must therefore never wait for a
// thread that removes observers; a removal on the main thread never waits.)
#pragma once

#include <QMutex>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class QObject;

struct Notification {
    QString name;
    const void* object = nullptr;  // the sender, compared by identity only
    QVariantMap userInfo;
};

class NotificationCenter
{
public:
    using Handler = std::function<void(const Notification&)>;
    using Token = quint64;

    NotificationCenter();
    ~NotificationCenter();
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    static NotificationCenter& defaultCenter();

    // Observes `name` (all names when null) from `object` (any sender when null). With a context, the
    // observation ends by itself when the context is destroyed. Returns a token for removeObserver.
    Token addObserver(const QString& name, const void* object, QObject* context, Handler handler);
    void removeObserver(Token token);
    // Removes every observation made with this context.
    void removeObserver(QObject* context);

    void post(const QString& name, const void* object = nullptr, const QVariantMap& userInfo = {});

private:
    // One observation's handler and its call lock, shared by the list and a delivery in progress, so that
    // a removal can wait for that delivery to end.
    struct Slot;
    struct Observer {
        Token token;
        QString name;
        const void* object;
        std::shared_ptr<Slot> slot;
    };

    void deliver(const Notification& notification);
    template <typename Predicate>
    void removeWhere(Predicate predicate);

    // Standard mutexes (here and per observer): a thread sanitizer sees what they order.
    std::mutex mutex_;
    std::vector<Observer> observers_;
    Token nextToken_ = 1;
};
