// The undoable changes of a binder's payments, one command each on the document's undo stack. A command is
// built with everything it needs and does its change in redo() (QUndoStack::push runs it the first time);
// undo() puts the binder back as it was. The first run announces the change as the operation asks; every
// undo and redo after it asks the lists to reload. Used by ZVNDocument only.
#pragma once

#include "binder/ZVNDocument.h"

#include <QDateTime>
#include <QUndoCommand>
#include <functional>
#include <optional>

class ZVNData;

class ZVNDocumentCommand : public QUndoCommand
{
public:
    // How the first run is announced with "ZVNPaymentAddedNotification".
    enum class Announce { Nothing, EachPayment, Batch };

    ZVNDocumentCommand(ZVNDocument& document, const QString& text, Announce announce)
        : QUndoCommand(text), document_(document), announce_(announce)
    {}
    void redo() final;
    void undo() final;

protected:
    ZVNData& data() const { return document_.zvnData(); }
    virtual void apply() = 0;
    virtual void revert() = 0;
    // The payments the first run announces one by one.
    virtual PaymentList announcedPayments() const { return {}; }
    // Notifications beyond the payments' own, after every run.
    virtual void postMore() const {}

private:
    ZVNDocument& document_;
    Announce announce_;
    bool firstRun_ = true;
};

// Adds payments at the end, or from a position of the binder's list on.
class ZVNAddPaymentsCommand : public ZVNDocumentCommand
{
public:
    ZVNAddPaymentsCommand(ZVNDocument& document, PaymentList payments, qsizetype position, Announce announce,
                          const QString& text);

protected:
    void apply() override;
    void revert() override;
    PaymentList announcedPayments() const override { return payments_; }

private:
    PaymentList payments_;
    qsizetype position_;
};

// Removes payments, and puts them back where they stood.
class ZVNDeletePaymentsCommand : public ZVNDocumentCommand
{
public:
    ZVNDeletePaymentsCommand(ZVNDocument& document, PaymentList payments, const QString& text);

protected:
    void apply() override;
    void revert() override;

private:
    PaymentList payments_;
    QList<qsizetype> positions_; // where each stood, ascending
};

// Payments handed to another binder of the database: they leave this binder with their bills' entries in its
// index (the files stay in the shared bills folder; the receiving binder takes them by name). Undo brings back
// only the payments whose entries the hooks could take back out of the transfer file, so a payment is never
// in both binders; redo hands over again those that came back, and keeps them when that fails.
class ZVNTransferPaymentsCommand : public ZVNDocumentCommand
{
public:
    struct Hooks
    {
        // Hands the payments over (again); false when they could not be, and they stay.
        std::function<bool(const PaymentList&)> send;
        // Takes the payments' waiting entries back; answers the payments whose entries were still there.
        std::function<PaymentList(const PaymentList&)> takeBack;
    };
    // The payments were handed over already: the first run only takes them out.
    ZVNTransferPaymentsCommand(ZVNDocument& document, PaymentList payments, Hooks hooks, const QString& text);

protected:
    void apply() override;
    void revert() override;

private:
    struct Placed
    {
        std::shared_ptr<Payment> payment;
        qsizetype position = -1;
        QString billName;
    };
    PaymentList payments_;
    QList<Placed> gone_; // out of this binder now, in the order of the list
    Hooks hooks_;
    bool handedOver_ = true;
};

class ZVNReplacePaymentCommand : public ZVNDocumentCommand
{
public:
    ZVNReplacePaymentCommand(ZVNDocument& document, std::shared_ptr<Payment> old,
                             std::shared_ptr<Payment> replacement, const QString& text);

protected:
    void apply() override;
    void revert() override;
    PaymentList announcedPayments() const override { return {replacement_}; }

private:
    std::shared_ptr<Payment> old_;
    std::shared_ptr<Payment> replacement_;
};

// Debits each payment from its planned account (a null name: from none) and sets the last debited account.
class ZVNDebitPaymentsCommand : public ZVNDocumentCommand
{
public:
    struct Plan
    {
        std::shared_ptr<Payment> payment;
        QString account; // null: no longer debited
    };
    ZVNDebitPaymentsCommand(ZVNDocument& document, QList<Plan> plans, std::optional<QString> lastDebited,
                            const QString& text);

protected:
    void apply() override;
    void revert() override;

private:
    void debit(const std::shared_ptr<Payment>& payment, const QString& account);
    QList<Plan> plans_;
    QStringList previousAccounts_;
    std::optional<QString> lastDebited_;
    QString previousLastDebited_;
};

// Undoes exports: the files go (kept in memory, so that an undo writes them back) and the payments are
// current again with the statuses they had before.
class ZVNUndoExportCommand : public ZVNDocumentCommand
{
public:
    ZVNUndoExportCommand(ZVNDocument& document, ZVNDocument::ExportUndoRecords records, const QString& text);

protected:
    void apply() override;
    void revert() override;
    void postMore() const override;

private:
    struct ExportedState
    {
        std::shared_ptr<Payment> payment;
        int previousStatus = 0;
        std::optional<int> status;
        std::optional<qint64> orderNumber;
        QDateTime orderDate;
    };
    struct RemovedFile
    {
        QString path;
        QByteArray content;
    };
    ZVNDocument::ExportUndoRecords records_;
    QList<ExportedState> states_;
    QList<RemovedFile> removedFiles_;
};
