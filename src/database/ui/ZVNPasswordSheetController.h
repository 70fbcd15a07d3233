// The password prompt of a protected binder, window-modal on the main window: the binder's users, the
// binders of the package (choosing another leaves for it), the password and Quit. The check runs on a
// worker while a busy bar shows; after a wrong password the next try waits, shown as a countdown. A user
// whose password an earlier edition set is told how to go on. The password field can show its text and is
// emptied when the prompt ends. The logic is ZVNPasswordPrompt's.
#pragma once

#include "database/ZVNPasswordPrompt.h"

#include <QDialog>
#include <QStringList>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class ZVNData;
class ZVNSecureTextField;

class ZVNPasswordSheetController : public QDialog
{
    Q_OBJECT

public:
    ZVNPasswordSheetController(ZVNPasswordBackoff& backoff, QWidget* parent = nullptr);

    // The binder shown and its data, and the binders of the package for the binder pop-up.
    void setupWithBinder(const QString& binderName, ZVNData* data, const QStringList& binders);
    ZVNPasswordPrompt& prompt() { return prompt_; }
    // The binder chosen in the pop-up did not open: the prompt shows again on its own binder, with the
    // reason.
    void binderNotOpened(const QString& reason);

    QComboBox* usersPopup() const { return usersPopup_; }
    QComboBox* documentsPopup() const { return documentsPopup_; }
    ZVNSecureTextField* passwordField() const { return passwordField_; }
    QPushButton* okButton() const { return okButton_; }
    QLabel* messageField() const { return messageField_; }

public slots:
    void ok();
    void quit();
    // Escape does not end the prompt: only OK (a right password) and Quit do.
    void reject() override;

signals:
    // A right password: the binder is unlocked (the dialog is accepted too).
    void unlocked(const QString& user);
    void quitRequested();
    // Another binder was chosen in the pop-up (the binder shown only beeps).
    void binderChosen(const QString& name);

private:
    void fitTheNote();
    void finished(ZVNPasswordPrompt::Outcome outcome, qint64 remainingMs);
    void showState();
    void setupUserPopup();
    void defineCurrentDocument(int index);

    ZVNPasswordPrompt prompt_;
    QString binderName_;
    QComboBox* usersPopup_ = nullptr;
    QComboBox* documentsPopup_ = nullptr;
    ZVNSecureTextField* passwordField_ = nullptr;
    QLabel* messageField_ = nullptr;
    QLabel* waitField_ = nullptr;
    QProgressBar* busy_ = nullptr;
    QPushButton* okButton_ = nullptr;
    QPushButton* quitButton_ = nullptr;
    QTimer* countdown_ = nullptr;
    QString note_;
    bool quitting_ = false;
};
