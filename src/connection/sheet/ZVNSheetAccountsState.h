// The accounts state before an upload: the balance of every account the selected order pays from, the
// accounts whose download failed, and the accounts the bank's interface did not match.
#pragma once

#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <memory>

class PaymentsFile;
class ZVNConnectorDelegatesManager;
class ZVNSheetCourse;

class ZVNSheetAccountsState
{
public:
    ZVNSheetAccountsState(ZVNSheetCourse& course, ZVNConnectorDelegatesManager& sheet)
        : course_(course), sheet_(sheet)
    {}

    const QList<QStringList>& accountsStateRows() const { return accountsState_; }
    void setupAccountsBalances();
    // The downloads are read: the accounts state shows with the failed ones marked.
    void showAccountsWithFailedDownloads(const QSet<QString>& failures);
    void addSummaryRowForAccount(const QString& representation);
    void addSummaryRowForUnMatchedAccount(const QString& representation);
    void flushDatasource();
    void goPaneAccountsBalancesBeforeUpload();
    void addAccountForBankInterfaceMatch(const QVariantMap& record);
    QVariantList accountsToMatch() const;

private:
    QList<std::shared_ptr<PaymentsFile>> paymentsFilesForContract(const QString& contract) const;
    QList<std::shared_ptr<PaymentsFile>> paymentsFilesForCurrentContract() const;
    QString balanceOfAccount(const QString& representation) const;
    QString ordersTotalForAccount(const QString& accountName) const;
    void reloadAccountsStateTableView();

    ZVNSheetCourse& course_;
    ZVNConnectorDelegatesManager& sheet_;
    QList<QStringList> accountsState_;
    QList<QStringList> failedAccountRows_;
    QHash<QString, QPair<QSet<QString>, QSet<QString>>> accountsToMatchByBank_;
};
