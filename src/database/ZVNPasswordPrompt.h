// The logic of the password prompt of a protected binder: the user's password is checked against the
// stored digest on a worker thread (the check is slow by design), refused while the user's back-off runs,
// and a right password of a digest made with an older cost stores a new digest. A digest of an earlier
// edition cannot be checked: the prompt says so and how to go on, and lets nobody past.
//
// Owned by the prompt window; main thread. The binder's users record is read when a check starts and
// written (current user, upgraded digest) only when a right password comes back for the same binder.
#pragma once

#include "database/ZVNPasswordBackoff.h"
#include "database/ZVNPasswordDigest.h"

#include <QObject>
#include <QString>
#include <QStringList>

class ZVNData;

class ZVNPasswordPrompt : public QObject
{
    Q_OBJECT

public:
    enum class Outcome {
        Unlocked,
        WrongPassword,
        // Refused before checking: the back-off of this user runs (remainingMs says how long).
        Waiting,
        EarlierDigest,
        // The stored digest asks for a cost above ZVNPasswordDigest::maximumAcceptedCost: refused unrun.
        DigestCostRefused,
        // A check is running already.
        Busy,
        // The check started; `finished` tells its outcome.
        Checking,
    };

    // `backoff` outlives the prompt (it is kept for the run, so closing the prompt does not reset it).
    ZVNPasswordPrompt(ZVNPasswordBackoff& backoff, QObject* parent = nullptr);

    // The binder whose users the prompt offers; null data: none.
    void setBinder(const QString& binderName, ZVNData* data);
    QString binderName() const { return binderName_; }
    QStringList users() const;
    bool isChecking() const { return checking_; }
    qint64 remainingMs(const QString& user) const { return backoff_.remainingMs(binderName_, user); }
    // The cost of the digest stored after a right password whose digest has another cost.
    void setCost(const ZVNPasswordDigest::Cost& cost) { cost_ = cost; }

    // Checks the password of `user`; the text is wiped at once. Refusals that need no check (a running
    // back-off, a check already running, an earlier edition's digest, a digest of a refused cost) come
    // back at once; else Checking, and
    // `finished` once the worker is done (nothing when the prompt moved to another binder meanwhile).
    Outcome ok(const QString& user, QString& password);

signals:
    void checkingChanged(bool checking);
    // WrongPassword: `remainingMs` is the back-off that now runs. Unlocked: the binder's current user is set.
    void finished(ZVNPasswordPrompt::Outcome outcome, qint64 remainingMs);

private:
    void checked(const QString& binder, const QString& user, ZVNPasswordDigest::Check check,
                 const QString& upgradedDigest);

    ZVNPasswordBackoff& backoff_;
    ZVNPasswordDigest::Cost cost_ = ZVNPasswordDigest::defaultCost();
    QString binderName_;
    ZVNData* data_ = nullptr;
    bool checking_ = false;
};
