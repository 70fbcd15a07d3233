// The infos sheet's logic: the values one or several selected payments share (own account, amount,
// execution date, message, beneficiary label, memo and the five bookkeeping fields), shown where all
// payments agree, each with a box that says whether OK applies it (with one payment every value applies).
// Archived payments lock their amount, date, message and own account.
//
// OK reads every typed value strictly (an amount or a date the fields' rules refuse stops it with the
// reason, nothing applied), then answers the changes: one per payment and value that differs. The own
// account applies only when it was chosen in this opening. applyChanges() writes them, each through the
// payment's setter with its indexes and status told, and puts them back on undo; the window runs it as
// one undo step (ZVNInfosSheetCommand). No widgets here; main thread only.
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUndoCommand>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

class Payment;

class ZVNInfosSheetController
{
public:
    enum Field {
        MyAccount,
        Amount,
        Date,
        Communications,
        AccMyAccount,
        Beneficiary,
        Memo,
        AccText,
        AccAnything,
        AccDate,
        AccAccount,
    };
    static constexpr int fieldsCount = 11;
    // The payment attribute a field shows.
    static QString identifierForField(Field field);

    struct Change
    {
        std::shared_ptr<Payment> payment;
        QString identifier;
        QVariant oldValue;
        QVariant newValue;
    };
    struct Result
    {
        QList<Change> changes;
        // The own account to debit the payments with ("" clears it); none when it was not chosen.
        std::optional<QString> debitAccount;
        // Payments whose beneficiary label changed, with the label they had.
        QList<QPair<std::shared_ptr<Payment>, QString>> renamedBeneficiaries;
    };

    // What the sheet asks of the binder; neutral answers without.
    using RecurrenceTest = std::function<bool(const Payment&)>;
    using AccountTest = std::function<bool(const QString&)>;
    void setRecurrenceTest(RecurrenceTest test) { hasRecurrence_ = std::move(test); }
    void setActiveAccountTest(AccountTest test) { isAccountActive_ = std::move(test); }

    // A new opening: the payments, whether they are archived, the binder's active accounts and whether the
    // bookkeeping date follows the execution date. Every field and box starts afresh.
    void setupUI(QList<std::shared_ptr<Payment>> payments, bool isArchive, const QStringList& activeAccounts,
                 bool accDateLinked);

    // The attributes all payments agree on (a payment without a value is passed over until one has it);
    // `allHaveCommunications`: every payment's kind has a message.
    static QStringList commonIdentifiers(const QList<std::shared_ptr<Payment>>& payments,
                                         bool* allHaveCommunications);

    // --- What the sheet shows ---------------------------------------------------------------------------
    QString title() const;
    int paymentsCount() const { return int(payments_.size()); }
    const QList<std::shared_ptr<Payment>>& payments() const { return payments_; }
    bool isArchive() const { return isArchive_; }
    // The boxes show with several payments only.
    bool checkBoxesShown() const { return payments_.size() > 1; }
    QString text(Field field) const { return texts_[field]; }
    bool isChecked(Field field) const { return checked_[field]; }
    bool isCheckBoxEnabled(Field field) const;
    bool isFieldEnabled(Field field) const;
    // The own-account pop-up: its title, then the accounts; the one shown ("" for the title).
    QStringList myAccountItems() const { return myAccountItems_; }
    QString myAccountShown() const { return texts_[MyAccount]; }
    bool accDateLinked() const { return accDateLinked_; }

    // --- What the user does -------------------------------------------------------------------------------
    // A field was left with its text: its box follows (ticked by a text; the beneficiary's also unticked
    // when emptied), and the execution date carries over into the bookkeeping date while linked.
    void fieldEdited(Field field, const QString& text);
    // The date picker opens on the execution date typed, else on `today`; a day picked in it is typed into
    // the execution date as the field shows dates.
    QDate calendarDate(const QDate& today) const;
    void calendarDateChosen(const QDate& date);
    // A box: ticked opens its field; unticked empties it (the bookkeeping own account keeps its text).
    void setChecked(Field field, bool checked);
    // An item of the own-account pop-up ("" for its title: no account).
    void chooseMyAccount(const QString& name);
    void setAccDateLinked(bool linked);

    // OK: the changes, or none and the reason (a field that refuses its text).
    std::optional<Result> changes(QString* refusal) const;

    // Writes new (or, for an undo, old) values; each write tells the indexes and recomputes the status.
    static void applyChanges(const QList<Change>& changes, bool undo);

private:
    bool applies(Field field) const;
    void fill(const QStringList& common, bool allHaveCommunications);

    QList<std::shared_ptr<Payment>> payments_;
    bool isArchive_ = false;
    bool allHaveCommunications_ = true;
    bool accDateLinked_ = false;
    bool myAccountChosen_ = false;
    QString chosenAccount_;
    QString texts_[fieldsCount];
    bool checked_[fieldsCount] = {};
    bool fieldOpen_[fieldsCount] = {};
    QStringList myAccountItems_;
    RecurrenceTest hasRecurrence_;
    AccountTest isAccountActive_;
};

// The sheet's OK as one step of the binder's undo stack: redo writes the new values, undo the old ones.
class ZVNInfosSheetCommand : public QUndoCommand
{
public:
    ZVNInfosSheetCommand(QList<ZVNInfosSheetController::Change> changes, const QString& text,
                         std::function<void()> afterEachRun = {});
    void redo() override;
    void undo() override;

private:
    QList<ZVNInfosSheetController::Change> changes_;
    std::function<void()> afterEachRun_;
};
