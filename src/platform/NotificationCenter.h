// Named notifications between the parts of the program: a name, an optional object and a user info map.
// Observers always run on the main thread; a post from a worker is queued there.
#pragma once

#include <QMutex>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <functional>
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

    static NotificationCenter& defaultCenter();

    // Observes `name` (all names when null) from `object` (any sender when null). With a context, the
    // observation ends by itself when the context is destroyed. Returns a token for removeObserver.
    Token addObserver(const QString& name, const void* object, QObject* context, Handler handler);
    void removeObserver(Token token);
    // Removes every observation made with this context.
    void removeObserver(QObject* context);

    void post(const QString& name, const void* object = nullptr, const QVariantMap& userInfo = {});

private:
    struct Observer {
        Token token;
        QString name;
        const void* object;
        bool hasContext;
        QPointer<QObject> context;
        Handler handler;
    };

    void deliver(const Notification& notification);

    QMutex mutex_;
    std::vector<Observer> observers_;
    Token nextToken_ = 1;
};
