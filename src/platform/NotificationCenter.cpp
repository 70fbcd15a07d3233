#include "platform/NotificationCenter.h"

#include "platform/MainThread.h"

#include <QObject>
#include <algorithm>
#include <atomic>

struct NotificationCenter::Slot {
    // Held while the handler runs (recursive: a handler may post, or remove observers, on its own thread).
    std::recursive_mutex calling;
    std::atomic<bool> removed{false};
    bool hasContext = false;
    QPointer<QObject> context;
    Handler handler;

    bool isLive() const { return !removed.load() && !(hasContext && context.isNull()); }
};

NotificationCenter::NotificationCenter() = default;
NotificationCenter::~NotificationCenter() = default;

NotificationCenter& NotificationCenter::defaultCenter()
{
    static NotificationCenter center;
    return center;
}

NotificationCenter::Token NotificationCenter::addObserver(const QString& name, const void* object,
                                                          QObject* context, Handler handler)
{
    auto slot = std::make_shared<Slot>();
    slot->hasContext = context != nullptr;
    slot->context = context;
    slot->handler = std::move(handler);
    std::lock_guard lock(mutex_);
    const Token token = nextToken_++;
    observers_.push_back({token, name, object, std::move(slot)});
    return token;
}

template <typename Predicate>
void NotificationCenter::removeWhere(Predicate predicate)
{
    std::vector<std::shared_ptr<Slot>> removed;
    {
        std::lock_guard lock(mutex_);
        for (const Observer& o : observers_)
            if (predicate(o)) {
                o.slot->removed.store(true);
                removed.push_back(o.slot);
            }
        std::erase_if(observers_, [](const Observer& o) { return o.slot->removed.load(); });
    }
    // A delivery of these observers in progress (on the main thread) ends before the caller goes on, so the
    // caller may destroy what the handlers use. On the delivering thread itself the lock is taken at once.
    for (const auto& slot : removed)
        std::lock_guard wait(slot->calling);
}

void NotificationCenter::removeObserver(Token token)
{
    removeWhere([token](const Observer& o) { return o.token == token; });
}

void NotificationCenter::removeObserver(QObject* context)
{
    removeWhere([context](const Observer& o) { return o.slot->hasContext && o.slot->context == context; });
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
    // Handlers may add or remove observers, so they run on a snapshot taken outside the list's lock; each
    // one runs under its own call lock, checked live there, so a removal either comes first (the handler
    // is skipped) or waits until the handler returned.
    std::vector<std::shared_ptr<Slot>> matching;
    {
        std::lock_guard lock(mutex_);
        std::erase_if(observers_, [](const Observer& o) { return !o.slot->isLive(); });
        for (const Observer& o : observers_) {
            if (!o.name.isNull() && o.name != notification.name)
                continue;
            if (o.object && o.object != notification.object)
                continue;
            matching.push_back(o.slot);
        }
    }
    for (const auto& slot : matching) {
        std::lock_guard calling(slot->calling);
        if (slot->isLive())
            slot->handler(notification);
    }
}
