// The sheet over the main window that reads one own account's downloaded statement files again: a message,
// a progress bar, OK and Cancel. OK starts the run (ZVNReparseBankEntries): the files are read on the thread
// pool while the bar follows them, then the account's entries are swapped in and saved at once, and the
// sheet closes. Cancel (also Escape and the close box) closes it before the run, and while the files are
// being read stops the run with the store left as it was. The statements view makes it once and keeps it.
// Main thread.
#pragma once

#include "panes/ZVNReparseBankEntries.h"

#include <QDialog>
#include <functional>
#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;
class ZVNData;
class ZVNSharedBankEntries;

class ZVNReparseBankEntriesSheetController : public QDialog
{
    Q_OBJECT

public:
    explicit ZVNReparseBankEntriesSheetController(QWidget* parent = nullptr);
    ~ZVNReparseBankEntriesSheetController() override;

    // The bank's folder and the account's IBAN whose files are read.
    void setBank(const QString& bank) { bank_ = bank; }
    QString bank() const { return bank_; }
    void setAccount(const QString& account) { account_ = account; }
    QString account() const { return account_; }
    // The store read into (null: the shared store) and the binder that tells whether the account takes
    // ISO statements.
    void setStore(ZVNSharedBankEntries* store) { store_ = store; }
    void setData(std::shared_ptr<const ZVNData> data) { data_ = std::move(data); }
    // A failed save is told through this (tests collect it); by default an alert over the window.
    void setAlertHandler(std::function<void(const QString&)> handler) { alertHandler_ = std::move(handler); }

    // Ready for a run: the first message, OK and Cancel enabled, no bar.
    void setup();
    // Shown as a sheet of its parent window.
    void showSheet();
    void ok();
    void cancel();
    bool isRunning() const { return bool(run_); }
    const ZVNReparseBankEntries::Outcome& lastOutcome() const { return outcome_; }

    QLabel* messageField() const { return message_; }
    QProgressBar* progress() const { return progress_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }

signals:
    // A run ended (also cancelled); the sheet is closed.
    void reparseFinished(bool changed);

protected:
    void reject() override;
    void closeEvent(class QCloseEvent* event) override;

private:
    void showStage(ZVNReparseBankEntries::Stage stage);
    void finishReloading(const ZVNReparseBankEntries::Outcome& outcome);

    QLabel* message_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QString bank_;
    QString account_;
    ZVNSharedBankEntries* store_ = nullptr;
    std::shared_ptr<const ZVNData> data_;
    std::shared_ptr<ZVNReparseBankEntries::Run> run_;
    ZVNReparseBankEntries::Outcome outcome_;
    std::function<void(const QString&)> alertHandler_;
};
