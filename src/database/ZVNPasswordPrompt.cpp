#include "database/ZVNPasswordPrompt.h"

#include "binder/ZVNData.h"
#include "database/ZVNBinderUsers.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>

ZVNPasswordPrompt::ZVNPasswordPrompt(ZVNPasswordBackoff& backoff, QObject* parent)
    : QObject(parent), backoff_(backoff)
{}

void ZVNPasswordPrompt::setBinder(const QString& binderName, ZVNData* data)
{
    binderName_ = binderName;
    data_ = data;
}

QStringList ZVNPasswordPrompt::users() const
{
    return data_ ? ZVNBinderUsers::userNames(data_->users()) : QStringList();
}

ZVNPasswordPrompt::Outcome ZVNPasswordPrompt::ok(const QString& user, QString& password)
{
    QByteArray secret = ZVNPasswordDigest::takeUtf8(password);
    const auto refuse = [&secret](Outcome outcome) {
        ZVNPasswordDigest::wipe(secret);
        return outcome;
    };
    if (checking_)
        return refuse(Outcome::Busy);
    if (backoff_.remainingMs(binderName_, user) > 0)
        return refuse(Outcome::Waiting);
    const QString stored = data_ ? ZVNBinderUsers::pwOfU(data_->users(), user) : QString();
    if (!stored.isEmpty() && !ZVNPasswordDigest::isOurDigest(stored))
        return refuse(Outcome::EarlierDigest);
    // The cost is the binder file's word: one that would take the machine for seconds is never run.
    if (!stored.isEmpty() && !ZVNPasswordDigest::isCostAccepted(stored))
        return refuse(Outcome::DigestCostRefused);

    checking_ = true;
    emit checkingChanged(true);
    const bool upgrade = ZVNPasswordDigest::needsRehash(stored, cost_);
    const ZVNPasswordDigest::Cost cost = cost_;
    QPointer<ZVNPasswordPrompt> self(this);
    const QString binder = binderName_;
    QThreadPool::globalInstance()->start([self, binder, user, stored, upgrade, cost, secret]() mutable {
        QByteArray again = upgrade ? QByteArray(secret.constData(), secret.size()) : QByteArray();
        const ZVNPasswordDigest::Check check = ZVNPasswordDigest::verify(stored, secret);
        QString upgraded;
        if (check == ZVNPasswordDigest::Check::Match && upgrade)
            upgraded = ZVNPasswordDigest::digest(again, cost);
        ZVNPasswordDigest::wipe(again);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, binder, user, check, upgraded] {
                if (self)
                    self->checked(binder, user, check, upgraded);
            },
            Qt::QueuedConnection);
    });
    return Outcome::Checking;
}

void ZVNPasswordPrompt::checked(const QString& binder, const QString& user, ZVNPasswordDigest::Check check,
                                const QString& upgradedDigest)
{
    checking_ = false;
    emit checkingChanged(false);
    // The prompt moved to another binder while the worker ran: the answer belongs to none it shows.
    if (!data_ || binder != binderName_)
        return;
    if (check != ZVNPasswordDigest::Check::Match) {
        backoff_.recordFailure(binder, user);
        emit finished(Outcome::WrongPassword, backoff_.remainingMs(binder, user));
        return;
    }
    backoff_.recordSuccess(binder, user);
    std::optional<QVariantMap> users = data_->users();
    if (users && !upgradedDigest.isEmpty())
        ZVNBinderUsers::setPasswordOfUser(*users, user, upgradedDigest);
    data_->setUsers(users);
    data_->setCurrentUser(user);
    emit finished(Outcome::Unlocked, 0);
}
