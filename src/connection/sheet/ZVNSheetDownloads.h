// What a connection brings home: the downloaded statement files read into the binder, the balances and
// upload result panes and their messages.
#pragma once

#include <QSet>
#include <QString>
#include <functional>

class QObject;
class ZVNConnectorDelegatesManager;
class ZVNSheetAccountsState;
class ZVNSheetCourse;

// Reads downloaded statement files into the binder's statements and calls back on the main thread with the
// files that gave nothing (a reader for the application reads on a worker, ZVNDownloadsReader).
using ZVNConnectionFilesReader =
    std::function<void(const QStringList& paths, const QString& bank, QObject* context,
                       std::function<void(const QSet<QString>& unread)> done)>;

class ZVNSheetDownloads
{
public:
    ZVNSheetDownloads(ZVNSheetCourse& course, ZVNConnectorDelegatesManager& sheet,
                      ZVNSheetAccountsState& accounts)
        : course_(course), sheet_(sheet), accounts_(accounts)
    {}

    void setFileConverter(std::function<bool(const QString& path, const QString& bank)> convert);
    void setFilesReader(ZVNConnectionFilesReader reader) { readFiles_ = std::move(reader); }
    bool isReadingFiles() const { return readingFiles_; }

    void parseFiles(const QSet<QString>& paths, const QSet<QString>& failures,
                    std::function<void(const QSet<QString>& failures)> then);
    QString successMessageForPaths(const QSet<QString>& paths) const;
    QString failureMessageForPaths(const QSet<QString>& paths) const;
    QString accountsStringInSet(const QSet<QString>& entries, bool* isOne) const;

    void updateGetBalancesInProgressWithMessage(const QString& text);
    void displayEDocumentsDownloadResultMessage(const QString& text);
    void goPaneBalancesDownloadResult();
    void enablePaneBalanceResultOKButton();
    void disablePaneBalanceResultOKButton();
    void animatePaneDtaExportResultProgress(bool animate);
    void goPanePaymentsUploadResult();
    void displayFileUploadInProgress();
    void displayPaymentsUploadResultMessage(const QString& text);
    void displayPaymentsUploadResultMessageSuccess(const QString& text, bool success);
    void displayPaymentsUploadResultRichMessage(const QString& html, bool success = true);
    void displayAccountsBalances(const QSet<QString>& success, const QSet<QString>& failure);
    // A new connection: the results of the last one are forgotten.
    void clearResults()
    {
        balancesResult_.clear();
        eDocumentsResult_.clear();
    }

private:
    // The upload pane with the bank's answer, as plain or rich text.
    void showPaymentsUploadResult(const QString& message, bool rich, bool success);
    void parseAndHandleErrorsForFiles(const QSet<QString>& success, const QSet<QString>& failure);
    void showBalancesResult(const QSet<QString>& successes, const QSet<QString>& failures);
    // The result pane while its connection works (Cancel and a running progress) or once it is done (OK
    // alone).
    void setResultDone(bool done);
    // The statements' result and the messages' result of one connection arrive in either order; the pane
    // shows both, so neither hides the other.
    void showResults();
    QString balancesResult_, eDocumentsResult_;
    QString accountNameForRepresentation(const QString& representation) const;

    ZVNSheetCourse& course_;
    ZVNConnectorDelegatesManager& sheet_;
    ZVNSheetAccountsState& accounts_;
    ZVNConnectionFilesReader readFiles_;
    bool readingFiles_ = false;
};
