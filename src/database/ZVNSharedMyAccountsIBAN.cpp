// The IBAN of an own account given in any representation: the cache, the rows of every binder, and as a last
// resort the outside IBAN service, asked without ever blocking the main thread.
#include "binder/ZVNData.h"
#include "database/ZVNSharedMyAccountsManager.h"
#include "foundation/StringExtensions.h"
#include "foundation/ZVNErrorsReporting.h"
#include "model/MyAccount.h"
#include "platform/MainThread.h"
#include "rules/AccountRules.h"
#include "rules/ZVNClearingsManager.h"

#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QWaitCondition>

// One question to the outside service, shared by every caller that asks it while it runs. `claimed` is
// touched on the main thread only (the first of the answer and the time-out wins); the rest under `mutex`.
struct ZVNSharedMyAccountsManager::PendingLookUp
{
    // Kept beside the map key, which also contains the bank, because the cache is filled under the
    // representation alone.
    QString representation;
    // Separate from the manager's mutex_, so a waiting worker does not block other look-ups.
    QMutex mutex;
    QWaitCondition finishedCondition;
    // The condition the waiting workers test: it covers an answer that came before the wait began
    // as well as a wake-up without an answer.
    bool finished = false;
    // Stays empty when the service refused, failed or timed out.
    QString iban;
    bool claimed = false;
};

// One row that may be the account asked for. ibanFromRows collects these and then decides between
// them; only rows with a non-empty IBAN, stored or derived, become candidates.
struct ZVNSharedMyAccountsManager::Candidate
{
    QString iban;        // upper case, no spaces; stored or derived from a postal account number
    bool stored = false; // the row holds the IBAN itself
    QString binder;
};

namespace {

QString sharedMyAccountsIBANText(const QVariantMap& row, const char* key)
{
    return row.value(QString::fromLatin1(key)).toString();
}

const char* const sharedMyAccountsIBANContext =
    "-[ZVNSharedMyAccountsManager myIBANForAccountWithAnyRepresentation:bank:]";

// Writes the row as readable text for an error report, one line per key in key order. "meta" is
// left out because it is a nested map, which has no plain text form.
QString sharedMyAccountsIBANRowDescription(const QVariantMap& row)
{
    QStringList lines;
    for (auto it = row.cbegin(); it != row.cend(); ++it) {
        if (it.key() != QLatin1String("meta"))
            lines << QStringLiteral("    %1 = %2;").arg(it.key(), it.value().toString());
    }
    return QStringLiteral("{\n%1\n}").arg(lines.join(QLatin1Char('\n')));
}

} // namespace

// Without a bank the outside service is not asked, so this form answers from the cache, the number
// itself or the rows.
QString ZVNSharedMyAccountsManager::myIBANForAccountWithAnyRepresentation(const QString& representation)
{
    return myIBANForAccountWithAnyRepresentationBank(representation, QString());
}

// Goes from cheap to costly: the cache, then numbers that can be converted by themselves, then the
// rows, and the outside service last. The first step that can decide ends the search.
QString ZVNSharedMyAccountsManager::myIBANForAccountWithAnyRepresentationBank(const QString& representation,
                                                                              const QString& bank)
{
    if (representation.isNull())
        return QString();
    bool known = false;
    const QString cached = cachedIBAN(representation, &known);
    if (known)
        return cached;
    if (isSwissIBAN(representation)) {
        const QString iban = isoRepresentationOfIBAN(representation);
        cacheIBAN(representation, iban);
        return iban;
    }
    // A postal account is settled here even if the conversion gives nothing. The empty result is
    // not cached, since cachedIBAN would treat it as unknown anyway.
    if (isValidPostalAccount(representation)) {
        QString iban = ibanForPostalAccount(representation);
        iban.remove(u' ');
        if (!iban.isEmpty())
            cacheIBAN(representation, iban);
        return iban;
    }
    // Tells "the rows have an answer" from "ask further". It also ends up false when a row names
    // the account but has no IBAN, so the outside service still gets its turn.
    bool named = false;
    const QString iban = ibanFromRows(representation, &named);
    if (named)
        return iban;
    return ibanFoundAtSIXForAccountBank(representation, bank);
}

// Separates two kinds of empty answer: a missing or empty entry leaves known false and the search
// goes on, while the not-found marker sets it to true and the caller returns an empty IBAN without
// asking again.
QString ZVNSharedMyAccountsManager::cachedIBAN(const QString& representation, bool* known) const
{
    QMutexLocker lock(&mutex_);
    const auto it = ibansForAccountsDatabase_.constFind(representation);
    *known = it != ibansForAccountsDatabase_.constEnd() && !it.value().isEmpty();
    if (!*known || it.value() == notFoundMarker())
        return QString();
    return it.value();
}

// Takes mutex_ itself; the callers here call it with the lock released.
void ZVNSharedMyAccountsManager::cacheIBAN(const QString& representation, const QString& iban)
{
    QMutexLocker lock(&mutex_);
    ibansForAccountsDatabase_.insert(representation, iban);
}

// The rows' answer; `named` is false when no row names the representation (the outside service may).
QString ZVNSharedMyAccountsManager::ibanFromRows(const QString& representation, bool* named)
{
    *named = true;
    // The rows, their generation and the open binder are copied under one lock so that they belong
    // together; the long scan below then runs on the copy without holding up others.
    RowList rows;
    quint64 generation = 0;
    QString openBinder;
    {
        QMutexLocker lock(&mutex_);
        if (missesInRows_.contains(representation)) {
            *named = false;
            return QString();
        }
        rows = sharedMyAccounts_;
        generation = rowsGeneration_;
        openBinder = currentBinderName_;
    }

    // The direct look-up comes first: its first row with an IBAN wins, and the wider scan below is
    // not needed.
    for (const Row& row : myAccountsAsDictionariesForAnyRepresentation(representation)) {
        const QString iban = isoRepresentationOfIBAN(sharedMyAccountsIBANText(row, "myIBAN"));
        if (!iban.isEmpty()) {
            cacheIBAN(representation, iban);
            return iban;
        }
    }

    // Two forms are kept: the one with unchanged case is compared with identifiers and numbers,
    // the upper-case one is searched for inside stored IBANs.
    const QString letters = IBANSavyString(representation);
    const QString lettersUpper = letters.toUpper();
    QList<Candidate> candidates;
    QList<Row> namedWithoutIBAN;
    for (const Row& row : std::as_const(rows)) {
        const QString number = sharedMyAccountsIBANText(row, "myAccount");
        const QString storedIBAN = isoRepresentationOfIBAN(sharedMyAccountsIBANText(row, "myIBAN"));
        // Passed over before an IBAN is derived, so such a row becomes neither a candidate nor a
        // reported case of a missing IBAN.
        if (number == representation && storedIBAN.isEmpty())
            continue;
        // Without a stored IBAN, the row's number can supply one if it is a postal account or a
        // PostFinance IBAN. The candidate is then marked as not stored, which matters when several
        // IBANs compete.
        QString iban = storedIBAN;
        if (iban.isEmpty() && isValidPostalAccountOrPostFinanceIBAN(number))
            iban = isSwissIBAN(number) ? isoRepresentationOfIBAN(number)
                                       : isoRepresentationOfIBAN(ibanForPostalAccount(number));
        const QString identifier = sharedMyAccountsIBANText(row, "myAccountForBankConnection");
        const QString alternate = row.value(QStringLiteral("meta"))
                                      .toMap()
                                      .value(QStringLiteral("myAccountAlternateRepresentation"))
                                      .toString();
        const QString exact[] = {sharedMyAccountsIBANText(row, "accMyAccountNumber"),
                                 identifier,
                                 sharedMyAccountsIBANText(row, "myIBAN"),
                                 iban,
                                 number,
                                 sharedMyAccountsIBANText(row, "myAccountName"),
                                 alternate};
        // Empty fields are skipped, otherwise an empty representation would match each row that
        // has a gap.
        bool isNamed = std::any_of(std::begin(exact), std::end(exact), [&](const QString& value) {
            return !value.isEmpty() && value == representation;
        });
        if (!isNamed && !letters.isEmpty())
            isNamed = IBANSavyString(identifier) == letters || IBANSavyString(number) == letters;
        const Candidate candidate{iban, !storedIBAN.isEmpty(), sharedMyAccountsIBANText(row, "documentName")};
        if (isNamed) {
            if (iban.isEmpty())
                namedWithoutIBAN << row;
            else
                candidates << candidate;
            continue;
        }
        const QString numberLetters = IBANSavyString(number).toUpper();
        // Accepts two different fragments of one IBAN: with stored IBAN "XX00123456", number "123"
        // and representation "3456" both occur in it, so the row is a candidate. The empty tests
        // are needed because contains() is true for an empty string.
        if (!storedIBAN.isEmpty() && !numberLetters.isEmpty() && !lettersUpper.isEmpty() &&
            storedIBAN.contains(numberLetters) && storedIBAN.contains(lettersUpper)) {
            candidates << candidate;
            continue;
        }
        if (sharedMyAccountsIBANText(row, "bankID") == QLatin1String("CS") && !iban.isEmpty()) {
            // Here the representation is a number in four parts, of which the middle two are
            // joined: "0011-222222-33-4" gives "22222233", and a row whose IBAN contains that text
            // is a candidate.
            const QStringList parts = representation.split(u'-');
            if (parts.size() == 4 && iban.contains((parts.at(1) + parts.at(2)).toUpper()))
                candidates << candidate;
        }
    }

    ZVNErrorsReporting& errors = ZVNErrorsReporting::sharedErrorsReporting();
    for (const Row& row : std::as_const(namedWithoutIBAN)) {
        // Tested before each report, so a representation already reported as missing is not
        // reported again, however many rows name it.
        if (errors.hasMissingIbanForAccountAlreadyBeenReported(representation))
            break;
        errors.reportErrorDescriptionContext(
            QStringLiteral("IBAN not found:\n%1").arg(sharedMyAccountsIBANRowDescription(row)),
            sharedMyAccountsIBANContext);
        errors.reportMissingIbanForAccount(representation);
    }

    if (candidates.isEmpty()) {
        // The generation is compared under the lock: if another thread changed the rows during the
        // scan, the miss may no longer hold and is not stored.
        QMutexLocker lock(&mutex_);
        // Remembered only while the rows stay as they were scanned.
        if (generation == rowsGeneration_)
            missesInRows_.insert(representation);
        *named = false;
        return QString();
    }

    QString answer;
    // Several rows often mean one account, for example the same IBAN in two binders; then there is
    // nothing to choose and nothing to report.
    const bool allSame = std::all_of(candidates.cbegin(), candidates.cend(),
                                     [&](const Candidate& c) { return c.iban == candidates.first().iban; });
    if (allSame) {
        answer = candidates.first().iban;
    } else {
        // Several accounts: the open binder's wins, else one whose bank is a known clearing.
        for (const Candidate& c : std::as_const(candidates)) {
            // Only a stored IBAN can win here or in the next step; one derived from a number has
            // to wait for the last resort. Within a step the first match in row order wins.
            if (c.stored && !openBinder.isEmpty() && c.binder == openBinder) {
                answer = c.iban;
                break;
            }
        }
        if (answer.isEmpty()) {
            for (const Candidate& c : std::as_const(candidates)) {
                if (c.stored &&
                    !MyAccount::clearings().foundForClearing(institutionIdOfIBAN(c.iban)).isEmpty()) {
                    answer = c.iban;
                    break;
                }
            }
        }
        // No rule decided, so the last candidate is taken and the ambiguity reported. The answer
        // is cached below, so the report is not repeated while the cache holds it.
        if (answer.isEmpty()) {
            answer = candidates.last().iban;
            errors.reportErrorDescriptionContext(
                QStringLiteral("several IBANs found for ACCOUNT:\n%1").arg(representation),
                sharedMyAccountsIBANContext);
        }
    }
    if (!answer.isEmpty())
        cacheIBAN(representation, answer);
    return answer;
}

// --- The outside service
// -------------------------------------------------------------------------------------

QString ZVNSharedMyAccountsManager::ibanFoundAtSIXForAccountBank(const QString& representation,
                                                                 const QString& bank)
{
    // Without a bank (and so without a clearing) there is nothing to ask with: no answer, and nothing
    // remembered, so a later look-up with a bank still asks.
    if (representation.isEmpty() || bank.isEmpty())
        return QString();
    // The bank is part of the key, so the same number asked for two banks makes two look-ups: "12"
    // with "AB" is "12-AB", with "CD" it is "12-CD".
    const QString key = QStringLiteral("%1-%2").arg(representation, bank);
    std::shared_ptr<PendingLookUp> pending;
    bool start = false;
    QString clearing;
    int timeoutMs = 0;
    {
        QMutexLocker lock(&mutex_);
        // A key gets in here when the service has found an IBAN, which went into the cache at the
        // same time, so the same question is not sent twice.
        if (keysAnsweredOutside_.contains(key))
            return QString();
        clearing = clearingDatabase_.value(bank);
        if (!ZVNIBANConverter::requestParts(representation, clearing, nullptr))
            return QString();
        // After a failure the key is held back until its deadline has passed; then the entry no
        // longer counts and the service is asked again.
        const auto failed = failedOutsideLookUps_.constFind(key);
        if (failed != failedOutsideLookUps_.constEnd() && !failed.value().hasExpired())
            return QString();
        // Searching and inserting happen under the same lock, so of several callers with one key
        // exactly one starts the look-up and the others join it.
        pending = pendingOutsideLookUps_.value(key);
        if (!pending) {
            pending = std::make_shared<PendingLookUp>();
            pending->representation = representation;
            pendingOutsideLookUps_.insert(key, pending);
            start = true;
        }
        timeoutMs = outsideLookUpTimeoutMs_;
    }
    if (start) {
        // The start belongs on the main thread, where `claimed` is touched and the manager's timer
        // runs; from elsewhere it is queued there. The lambda's shared pointer keeps the pending
        // entry alive until then.
        if (MainThread::isMainThread() && thread() == QThread::currentThread())
            startOutsideLookUp(key, representation, clearing, pending);
        else
            QMetaObject::invokeMethod(
                this,
                [this, key, representation, clearing, pending] {
                    startOutsideLookUp(key, representation, clearing, pending);
                },
                Qt::QueuedConnection);
    }
    // The main thread never waits: the answer fills the cache when it comes and is announced.
    if (MainThread::isMainThread())
        return QString();
    // A worker waits, bounded: a little longer than the look-up's own time-out, in case the main thread is
    // slow to take the answer in; never for ever when the main thread is busy.
    QMutexLocker lock(&pending->mutex);
    // A fixed end point, so repeated wake-ups do not lengthen the wait: with a time-out of 5000 ms
    // a worker gives up after 7000 ms.
    const QDeadlineTimer deadline(timeoutMs + 2000);
    while (!pending->finished) {
        if (!pending->finishedCondition.wait(&pending->mutex, deadline))
            break;
    }
    // Giving up ends only this wait. The look-up goes on and can still fill the cache for a later
    // call.
    return pending->finished ? pending->iban : QString();
}

// Sets the service and the time-out racing; both end in finishOutsideLookUp, which accepts the
// first. The service is copied under the lock and called without it.
void ZVNSharedMyAccountsManager::startOutsideLookUp(const QString& key, const QString& representation,
                                                    const QString& clearing,
                                                    const std::shared_ptr<PendingLookUp>& pending)
{
    ZVNIBANConverter::Service service;
    int timeoutMs = 0;
    {
        QMutexLocker lock(&mutex_);
        service = iBANConverterService_;
        timeoutMs = outsideLookUpTimeoutMs_;
    }
    // The answer may come after the manager is gone, so the callback checks a guarded pointer. The
    // timer needs no such check, as Qt drops it together with its context object.
    const QPointer<ZVNSharedMyAccountsManager> self(this);
    ZVNIBANConverter::lookUp(
        representation, clearing,
        [self, key, pending](const ZVNIBANConverter::Answer& answer) {
            if (self)
                self->finishOutsideLookUp(key, pending, answer);
        },
        service);
    // Not stopped when the answer comes first; its late call then finds `claimed` set and does
    // nothing.
    QTimer::singleShot(timeoutMs, this, [this, key, pending] {
        ZVNIBANConverter::Answer timedOut;
        timedOut.outcome = ZVNIBANConverter::Outcome::Failed;
        finishOutsideLookUp(key, pending, timedOut);
    });
}

void ZVNSharedMyAccountsManager::finishOutsideLookUp(const QString& key,
                                                     const std::shared_ptr<PendingLookUp>& pending,
                                                     const ZVNIBANConverter::Answer& answer)
{
    if (pending->claimed)
        return; // the time-out came first, or the answer did
    pending->claimed = true;
    const QString representation = pending->representation;
    QString iban;
    {
        QMutexLocker lock(&mutex_);
        // Removed only if the map still holds this very look-up, so that a newer one under the
        // same key stays.
        if (pendingOutsideLookUps_.value(key) == pending)
            pendingOutsideLookUps_.remove(key);
        switch (answer.outcome) {
        case ZVNIBANConverter::Outcome::Found:
            iban = ZVNIBANConverter::normalizedIBAN(answer.iban);
            failedOutsideLookUps_.remove(key);
            keysAnsweredOutside_.insert(key);
            ibansForAccountsDatabase_.insert(representation, iban);
            break;
        case ZVNIBANConverter::Outcome::Refused:
            // The service's definite answer: this representation has no IBAN.
            failedOutsideLookUps_.remove(key);
            // With the marker in the cache, cachedIBAN answers at once with an empty IBAN and the
            // service is not asked again.
            ibansForAccountsDatabase_.insert(representation, notFoundMarker());
            break;
        case ZVNIBANConverter::Outcome::Failed: {
            // A passing failure: asked again after a pause, never remembered as "no IBAN".
            failedOutsideLookUps_.insert(key, QDeadlineTimer(outsideLookUpRetryDelayMs_));
            break;
        }
        }
    }
    // Runs after the block above has released mutex_, because takeInOutsideIBAN locks it again,
    // and before the workers are woken, so they find the rows already updated.
    if (!iban.isEmpty())
        takeInOutsideIBAN(representation, iban);
    {
        // The IBAN and the flag are set under the mutex the workers wait with, so none can test
        // the flag and then miss the wake-up.
        QMutexLocker lock(&pending->mutex);
        pending->iban = iban;
        pending->finished = true;
        pending->finishedCondition.wakeAll();
    }
    // Sent for each outcome, with an empty IBAN after a refusal, failure or time-out, and with no
    // lock held here, so a directly connected slot can call back into the manager.
    emit outsideIBANLookUpFinished(representation, iban);
}

// The service named the account by another number than the rows know: every row of that IBAN learns it, and
// so does the open binder's account (which keeps it in its file), and rows set aside without IBAN get it.
void ZVNSharedMyAccountsManager::takeInOutsideIBAN(const QString& representation, const QString& iban)
{
    {
        QMutexLocker lock(&mutex_);
        for (Row& row : sharedMyAccounts_) {
            if (isoRepresentationOfIBAN(sharedMyAccountsIBANText(row, "myIBAN")) != iban ||
                !row.contains(QStringLiteral("meta")))
                continue;
            // value() returns a copy, so the changed map has to be put back into the row.
            QVariantMap meta = row.value(QStringLiteral("meta")).toMap();
            meta.insert(QStringLiteral("myAccountAlternateRepresentation"), representation);
            row.insert(QStringLiteral("meta"), meta);
        }
        // The iterator moves on by hand only for rows that stay; erase() already returns the next
        // position.
        for (auto it = rowsWithoutIBAN_.begin(); it != rowsWithoutIBAN_.end();) {
            if (sharedMyAccountsIBANText(*it, "myAccount") != representation) {
                ++it;
                continue;
            }
            // Copied first, because the entry is erased once the completed row has joined the
            // others.
            Row row = *it;
            row.insert(QStringLiteral("myIBAN"), iban);
            insertRowLocked(row);
            it = rowsWithoutIBAN_.erase(it);
        }
        rowsChangedLocked();
    }
    // The lock is released before the open binder is touched, so its own look-ups do not run under
    // mutex_.
    if (ZVNData* data = currentData()) {
        const auto account = data->myAccountWithAnyAccountRepresentation(iban);
        // The look-up accepts any representation, so the IBAN is compared once more before the
        // account is changed.
        if (account && isoRepresentationOfIBAN(account->myIBAN()) == iban)
            account->mutableMeta().insert(QStringLiteral("myAccountAlternateRepresentation"), representation);
    }
}
