// What a bank connection reads of the export's orders list and tells it back: the selected order's pain.001
// file (its plain name, its text made afresh at each call, or that text written into a folder), its upload
// options and own IBAN, and, after an accepted upload, which orders went out. The orders list implements it;
// connectors hold it without owning it, for the life of one connection sheet. Main thread only: a call
// from another thread must be handed to the main thread by the caller.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <memory>

class PaymentsFile;
class PaymentsOrder;

class ZVNOrdersListSource
{
public:
    virtual ~ZVNOrdersListSource() = default;

    // The selected row's summary; empty without a selection.
    virtual QVariantMap selectedOrdersSummary() const = 0;
    // One path component, never a path: what the bank is told the file is called. Null without selection.
    virtual QString selectedPain001FileName() const = 0;
    // The pain.001 text of the selected row's file, built anew (new identifications) at each call; null
    // without selection or when the writer cannot make it (then the reason).
    virtual QString selectedPain001FileString(QString* error = nullptr) const = 0;
    // The same text as the UTF-8 bytes that are uploaded.
    virtual QByteArray selectedPain001FileData(QString* error = nullptr) const = 0;
    // Writes that text atomically as selectedPain001FileName() inside the folder and answers the path;
    // null (and why) when nothing is selected, the name is no plain file name or the write failed.
    virtual QString writeSelectedPain001FileIntoFolder(const QString& folder,
                                                       QString* error = nullptr) const = 0;
    virtual int selectedPain001AdviceType() const = 0;
    virtual bool selectedWantsPain001ExpressHandling() const = 0;
    virtual bool selectedWantsPain001BatchBooking() const = 0;
    virtual QString selectedMyIban() const = 0;
    // The selected row's payment file (by contract and upload choice); null without selection.
    virtual std::shared_ptr<PaymentsFile> paymentsFileForSelectedOrder() const = 0;
    // The payment files still waiting under an e-banking contract, whatever row is selected (the one for
    // upload first, then the other); empty when none is left. Contracts compare without regard to case.
    virtual QList<std::shared_ptr<PaymentsFile>> paymentsFilesForTelebankingContract(const QString& contract) const = 0;
    // The names of those files keyed by their upload choice ("1" for upload, "0" not): what a bank
    // connection asks after an accepted upload to learn whether another file of its contract waits.
    QVariantMap filesDictionaryForTelebankingContract(const QString& contract) const;

    // After an upload the bank accepted: the orders are finalised (exported status, order number) and
    // their rows go.
    virtual void finalizeOrders(const QList<std::shared_ptr<PaymentsOrder>>& orders) = 0;
    // After an upload the bank refused for good: the selected row's file leaves the list unfinalised.
    virtual void removePaymentsFileOfSelectedOrder() = 0;
};
