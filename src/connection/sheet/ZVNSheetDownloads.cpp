/*
 * Turns the outcome of a connection's downloads and uploads into what its result panes show. A
 * balances-only connection moves to the result pane, has its files read and ends with a message
 * naming the accounts; another connection has its files read too but hands the failures to the
 * accounts state. The balances text and the e-documents text are kept apart and joined whenever
 * one of them changes. A flag marks the time while files are being read, so that a request to open
 * the OK does not get ahead of the reading.
 */
#include "connection/sheet/ZVNSheetDownloads.h"

#include "binder/ZVNData.h"
#include "connection/ZVNConnector.h"
#include "connection/sheet/ZVNConnectionSheetView.h"
#include "connection/sheet/ZVNConnectorDelegatesManager.h"
#include "connection/sheet/ZVNSheetAccountsState.h"
#include "connection/sheet/ZVNSheetCourse.h"
#include "foundation/Localization.h"
#include "model/MyAccount.h"
#include "rules/AccountRules.h"

#include <QFileInfo>
#include <QImage>
#include <QPointer>

void ZVNSheetDownloads::updateGetBalancesInProgressWithMessage(const QString& message)
{
    course_.hop([this, message] {
        // This progress text is not kept in a member, so the next showResults() replaces it.
        course_.setMessage(QStringLiteral("paneBalanceResultMessageView"),
                           localizedMiscString(QStringLiteral("getBalancesInProgressMessage")) +
                               QLatin1Char('\n') + message);
    });
}

void ZVNSheetDownloads::displayEDocumentsDownloadResultMessage(const QString& message)
{
    course_.hop([this, message] {
        // Kept before it is shown: a balances result that comes later then joins this text instead
        // of wiping it.
        eDocumentsResult_ = message;
        showResults();
    });
}

void ZVNSheetDownloads::showResults()
{
    QStringList parts;
    // Empty parts are left out so that no blank line appears: "A" and "" give "A", while "A" and
    // "B" give "A", a line break and "B", balances first.
    for (const QString& part : {balancesResult_, eDocumentsResult_})
        if (!part.isEmpty())
            parts << part;
    course_.setMessage(QStringLiteral("paneBalanceResultMessageView"), parts.join(QLatin1Char('\n')));
}

void ZVNSheetDownloads::goPaneBalancesDownloadResult()
{
    course_.hop([this] {
        // When the course refuses the move, the controls and the picture stay as they are.
        if (!course_.move(ZVNConnectionEvent::DownloadResultPane))
            return;
        setResultDone(false);
        if (course_.view())
            course_.view()->setImage(QStringLiteral("statusViewResultGetBalances"),
                                     ZVNSheetCourse::statusImage(false));
    });
}

void ZVNSheetDownloads::enablePaneBalanceResultOKButton()
{
    course_.hop([this] {
        // The statements still being read open the way out themselves once their entries are in the store.
        if (readingFiles_)
            return;
        setResultDone(true);
    });
}

void ZVNSheetDownloads::disablePaneBalanceResultOKButton()
{
    // Unlike the enabling counterpart this does not look at readingFiles_: closing the way out is
    // right whether or not files are being read.
    course_.hop([this] { setResultDone(false); });
}

// One flag drives the three controls so that they cannot contradict each other. OK stays visible
// and is merely disabled while work goes on, whereas Cancel is hidden once the work is done.
void ZVNSheetDownloads::setResultDone(bool done)
{
    course_.enable(QStringLiteral("paneBalanceResultOKButton"), done);
    course_.animate(QStringLiteral("paneBalanceResultProgress"), !done);
    if (course_.view())
        course_.view()->setControlVisible(QStringLiteral("paneBalanceResultCancelButton"), !done);
}

void ZVNSheetDownloads::animatePaneDtaExportResultProgress(bool animating)
{
    course_.hop(
        [this, animating] { course_.animate(QStringLiteral("paneDtaExportResultProgress"), animating); });
}

void ZVNSheetDownloads::goPanePaymentsUploadResult()
{
    course_.hop([this] {
        // The progress and result methods for uploads ask for this pane themselves as well, so
        // none of them depends on another having run first.
        if (!course_.move(ZVNConnectionEvent::UploadPane))
            return;
        if (course_.view())
            course_.view()->setImage(QStringLiteral("statusViewResultUploadDTA"),
                                     ZVNSheetCourse::statusImage(false));
    });
}

void ZVNSheetDownloads::displayFileUploadInProgress()
{
    course_.hop([this] {
        if (!course_.move(ZVNConnectionEvent::UploadPane))
            return;
        course_.setText(QStringLiteral("paneDtaExportResultMessageView"),
                        localizedMiscString(QStringLiteral("GenericDTAUploadMessage")));
        course_.animate(QStringLiteral("paneDtaExportResultProgress"), true);
        course_.enable(QStringLiteral("paneDtaExportResultOKButton"), false);
    });
}

// A text without the bank's verdict (a confirmation cancelled): nothing was taken, so no check mark.
void ZVNSheetDownloads::displayPaymentsUploadResultMessage(const QString& message)
{
    showPaymentsUploadResult(message, false, false);
}

void ZVNSheetDownloads::displayPaymentsUploadResultRichMessage(const QString& html, bool success)
{
    showPaymentsUploadResult(html.isNull() ? QString(QLatin1String("")) : html, true, success);
}

// The common end of the three upload result methods. A plain message that is null leaves the text
// already in the pane; an empty one that is not null clears it.
void ZVNSheetDownloads::showPaymentsUploadResult(const QString& message, bool rich, bool success)
{
    course_.hop([this, message, rich, success] {
        if (!course_.move(ZVNConnectionEvent::UploadPane))
            return;
        if (rich)
            course_.setRichMessage(QStringLiteral("paneDtaExportResultMessageView"), message);
        else if (!message.isNull())
            course_.setMessage(QStringLiteral("paneDtaExportResultMessageView"), message);
        // The bank has answered: the picture says so too, not only the text; a file the bank did not take
        // never gets the check mark of one it took.
        if (course_.view())
            course_.view()->setImage(QStringLiteral("statusViewResultUploadDTA"),
                                     success ? ZVNSheetCourse::statusImage(true)
                                             : ZVNSheetCourse::refusedImage());
        // Focus is asked for after OK is enabled, because a disabled Qt widget does not take the
        // keyboard focus.
        course_.animate(QStringLiteral("paneDtaExportResultProgress"), false);
        course_.enable(QStringLiteral("paneDtaExportResultOKButton"), true);
        if (course_.view())
            course_.view()->focusControl(QStringLiteral("paneDtaExportResultOKButton"));
    });
}

void ZVNSheetDownloads::displayPaymentsUploadResultMessageSuccess(const QString& message, bool success)
{
    // A null message becomes an empty one that is not null, so the text is really written and an
    // "in progress" text does not stay beside the final picture.
    showPaymentsUploadResult(message.isNull() ? QString(QLatin1String("")) : message, false, success);
}

void ZVNSheetDownloads::displayAccountsBalances(const QSet<QString>& success, const QSet<QString>& failure)
{
    course_.hop([this, success, failure] {
        // A balances-only connection has a result pane of its own. Other connections keep their
        // pane and show failures through the accounts state, and only while the connection is
        // running; otherwise the course notes a refusal and no file is read.
        if (course_.balancesOnly()) {
            if (!course_.move(ZVNConnectionEvent::BalancesResult))
                return;
            parseAndHandleErrorsForFiles(success, failure);
            return;
        }
        if (!course_.paneState().isConnectionRunning()) {
            course_.noteRefused();
            return;
        }
        parseFiles(success, failure, [this](const QSet<QString>& failures) {
            accounts_.showAccountsWithFailedDownloads(failures);
        });
    });
}

// Wraps a converter for single files in the interface of the files reader. The wrapper works
// through the paths in the calling thread and calls done before it returns, so it needs no context
// object. A null converter removes the reader.
void ZVNSheetDownloads::setFileConverter(
    std::function<bool(const QString& path, const QString& bank)> convert)
{
    if (!convert) {
        readFiles_ = nullptr;
        return;
    }
    readFiles_ = [convert = std::move(convert)](const QStringList& paths, const QString& bank, QObject*,
                                                std::function<void(const QSet<QString>&)> done) {
        // Collects the paths the converter turned down: for a and b with b refused, done receives
        // {b}.
        QSet<QString> unread;
        for (const QString& path : paths)
            if (!convert(path, bank))
                unread.insert(path);
        done(unread);
    };
}

// Reads the files, then calls then with the given failures joined with the files that gave
// nothing: paths {a, b}, failures {c} and b unread give {b, c}. With no paths or no reader, then
// runs at once with the failures unchanged.
void ZVNSheetDownloads::parseFiles(const QSet<QString>& paths, const QSet<QString>& failures,
                                   std::function<void(const QSet<QString>& failures)> then)
{
    if (paths.isEmpty() || !readFiles_) {
        then(failures);
        return;
    }
    const QString bank = course_.connector() ? course_.connector()->bank() : QString();
    // A QSet has no fixed order; sorting makes the files reach the reader in the same order each
    // time.
    QStringList ordered(paths.cbegin(), paths.cend());
    ordered.sort();
    // The number identifies this connection, so that the callback can tell whether it has ended in
    // the meantime.
    const quint64 number = course_.number();
    // Set before the reader is called: the wrapper from setFileConverter calls back before it
    // returns, and setting the flag afterwards would leave it true for good.
    readingFiles_ = true;
    // The callback holds a bare this, which gives no sign when it dies; the owner is a QObject and
    // its QPointer turns null.
    QPointer<QObject> guard(&course_.owner());
    readFiles_(ordered, bank, &course_.owner(),
               [this, guard, number, failures, then = std::move(then)](const QSet<QString>& unread) {
                   // The sheet (and with it this object) is gone.
                   if (!guard)
                       return;
                   // Cleared ahead of the check for an ended connection, or the early return would
                   // leave the flag set and keep the OK shut.
                   readingFiles_ = false;
                   // The user ended the connection while its files were read: the entries are kept, the
                   // sheet stays where the user took it.
                   if (course_.hasEnded(number))
                       return;
                   // A file no reader accepts stays in Downloads for a later re-read and is named as a
                   // failure.
                   then(failures + unread);
               });
}

void ZVNSheetDownloads::parseAndHandleErrorsForFiles(const QSet<QString>& success,
                                                     const QSet<QString>& failure)
{
    // With nothing downloaded there is nothing to wait for, so the result is shown directly, even
    // when both sets are empty.
    if (success.isEmpty()) {
        showBalancesResult({}, failure);
        return;
    }
    // The OK waits for the files to be in the binder: ending earlier would save a binder without them.
    setResultDone(false);
    // The inner failures hold the failed downloads and the unread files. With success {a, b},
    // failure {c} and b unread they are {b, c}, which leaves a as the one success.
    parseFiles(success, failure, [this, success](const QSet<QString>& failures) {
        QSet<QString> successes;
        for (const QString& path : success)
            if (!failures.contains(path))
                successes.insert(path);
        // A connection whose files all failed to be read logs no message here.
        if (course_.connector() && !successes.isEmpty())
            course_.connector()->logBankMessageOfType(QString(), 3);
        showBalancesResult(successes, failures);
    });
}

void ZVNSheetDownloads::showBalancesResult(const QSet<QString>& successes, const QSet<QString>& failures)
{
    // Successes come on the first line and failures on the second when there are both. With
    // neither, the general balancesOkMessage stands in, as there is no account to name.
    QString message;
    if (!successes.isEmpty() && !failures.isEmpty())
        message = successMessageForPaths(successes) + QLatin1Char('\n') + failureMessageForPaths(failures);
    else if (!successes.isEmpty())
        message = successMessageForPaths(successes);
    else if (!failures.isEmpty())
        message = failureMessageForPaths(failures);
    else
        message = localizedMiscString(QStringLiteral("balancesOkMessage"));
    sheet_.animatePaneSecureProgress(false);
    if (course_.view())
        course_.view()->setImage(QStringLiteral("statusViewResultGetBalances"),
                                 ZVNSheetCourse::statusImage(true));
    setResultDone(true);
    // The text goes through balancesResult_ and not straight to the pane, so an e-documents result
    // that is already there stays visible.
    balancesResult_ = message;
    showResults();
    if (course_.view())
        course_.view()->focusControl(QStringLiteral("paneBalanceResultOKButton"));
}

// Falls back to the representation itself when there is no binder data or no account matches, so a
// message still names something.
QString ZVNSheetDownloads::accountNameForRepresentation(const QString& representation) const
{
    if (ZVNData* data = sheet_.data()) {
        if (const auto account = data->myAccountWithAnyAccountRepresentation(representation))
            return account->myAccountName();
    }
    return representation;
}

// Builds the sorted list of account names for the messages. Several entries of one account count
// once, so isOne speaks of accounts and not of files: two files of the same account give true. The
// pointer may be null.
QString ZVNSheetDownloads::accountsStringInSet(const QSet<QString>& entries, bool* isOne) const
{
    QStringList names;
    for (const QString& entry : entries) {
        // An entry is either an IBAN, taken without its spaces, or a file path, where the parent
        // folder stands for the account: "/in/ACC1/day.txt" gives "ACC1".
        const QString representation = isSwissIBAN(entry) ? QString(entry).remove(QLatin1Char(' '))
                                                          : QFileInfo(QFileInfo(entry).path()).fileName();
        const QString name = accountNameForRepresentation(representation);
        if (!names.contains(name))
            names.append(name);
    }
    // The names were gathered in the arbitrary order of a QSet; sorting keeps the message the same
    // from run to run.
    names.sort();
    if (isOne)
        *isOne = names.size() == 1;
    return names.join(QStringLiteral(", "));
}

// The wording follows the number of different accounts, singular for one. The localized texts mark
// the place of the names with %@, which QString::arg does not know, hence the plain replace.
QString ZVNSheetDownloads::successMessageForPaths(const QSet<QString>& paths) const
{
    bool one = false;
    const QString names = accountsStringInSet(paths, &one);
    return localizedMiscString(one ? QStringLiteral("getBalanceResultMessage1Success")
                                   : QStringLiteral("getBalanceResultMessageSuccesses"))
        .replace(QLatin1String("%@"), names);
}

QString ZVNSheetDownloads::failureMessageForPaths(const QSet<QString>& paths) const
{
    bool one = false;
    const QString names = accountsStringInSet(paths, &one);
    return localizedMiscString(one ? QStringLiteral("getBalanceResultMessage1Failure")
                                   : QStringLiteral("getBalanceResultMessageFailures"))
        .replace(QLatin1String("%@"), names);
}
