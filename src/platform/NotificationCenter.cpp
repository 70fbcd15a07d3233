#include "platform/NotificationCenter.h"

#include "platform/MainThread.h"

#include <QObject>
#include <algorithm>

NotificationCenter& NotificationCenter::defaultCenter()
{
    static NotificationCenter center;
    return center;
}

NotificationCenter::Token NotificationCenter::addObserver(const QString& name, const void* object,
                                                          QObject* context, Handler handler)
{
    QMutexLocker lock(&mutex_);
    const Token token = nextToken_++;
    observers_.push_back({token, name, object, context != nullptr, context, std::move(handler)});
    return token;
}

void NotificationCenter::removeObserver(Token token)
{
    QMutexLocker lock(&mutex_);
    std::erase_if(observers_, [token](const Observer& o) { return o.token == token; });
}

void NotificationCenter::removeObserver(QObject* context)
{
    QMutexLocker lock(&mutex_);
    std::erase_if(observers_, [context](const Observer& o) { return o.hasContext && o.context == context; });
}

void NotificationCenter::post(const QString& name, const void* object, const QVariantMap& userInfo)
{
    Notification notification{name, object, userInfo};
    if (MainThread::isMainThread())
        deliver(notification);
    else
        MainThread::post([this, notification] { deliver(notification); });
}

void NotificationCenter::deliver(const Notification& notification)
{
    // Handlers may add or remove observers, so they run on a snapshot taken outside the lock.
    std::vector<std::pair<Token, Handler>> matching;
    {
        QMutexLocker lock(&mutex_);
        std::erase_if(observers_, [](const Observer& o) { return o.hasContext && o.context.isNull(); });
        for (const Observer& o : observers_) {
            if (!o.name.isNull() && o.name != notification.name)
                continue;
            if (o.object && o.object != notification.object)
                continue;
            matching.emplace_back(o.token, o.handler);
        }
    }
    for (const auto& [token, handler] : matching) {
        bool stillObserving = false;
        {
            QMutexLocker lock(&mutex_);
            stillObserving =
                std::any_of(observers_.begin(), observers_.end(), [token = token](const Observer& o) {
                    return o.token == token && !(o.hasContext && o.context.isNull());
                });
        }
        if (stillObserving)
            handler(notification);
    }
}
