// The protection sheet of a binder: its users in a table, the no-protection box, +, − and Modify, and the
// input sheet for a name, a password and its confirmation. It edits a copy of the binder's users record
// (ZVNProtectDocumentModel); a password's digest is made on a worker while the input sheet shows a busy
// bar, and the password is wiped once hashed. The password and its confirmation show their text together
// (one lock button switches both) and are emptied when the input sheet ends. OK hands the edited record (none: unprotected) to the
// caller, which stores it and saves the binder. The sheet says plainly that the file is not encrypted.
#pragma once

#include "database/ZVNBinderUsers.h"
#include "database/ZVNPasswordDigest.h"

#include <QDialog>
#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class ZVNSecureTextField;

class ZVNProtectDocumentSheetController : public QDialog
{
    Q_OBJECT

public:
    explicit ZVNProtectDocumentSheetController(QWidget* parent = nullptr);

    void setupWithUsers(const std::optional<QVariantMap>& users);
    ZVNProtectDocumentModel& model() { return model_; }
    // What OK stores: the record, or none.
    std::optional<QVariantMap> result() const { return model_.result(); }
    void setCost(const ZVNPasswordDigest::Cost& cost) { cost_ = cost; }
    // Shows an alert (key "18", "63", "64"); tests replace it.
    std::function<void(const QString& key)> showAlert;

    QListWidget* tableView() const { return tableView_; }
    QCheckBox* checkBox() const { return checkBox_; }
    QPushButton* plusButton() const { return plusButton_; }
    QPushButton* minusButton() const { return minusButton_; }
    QPushButton* modifyButton() const { return modifyButton_; }
    QDialog* inputSheet() const { return inputSheet_; }
    QLineEdit* nameField() const { return nameField_; }
    ZVNSecureTextField* passwordField() const { return passwordField_; }
    ZVNSecureTextField* confirmPasswordField() const { return confirmPasswordField_; }
    QPushButton* okPasswordButton() const { return okPasswordButton_; }
    QLabel* messageField() const { return messageField_; }

public slots:
    void add();
    void remove();
    void modify();
    void okPassword();
    void cancelPassword();

signals:
    // The input sheet's digest is made and stored in the row.
    void selectionSaved();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The name field left for another field: a name another user has is refused at once.
    void nameFieldLeft();
    void updateUI();
    void reload();
    void clearFields();
    void openInputSheet(const QString& name);

    ZVNProtectDocumentModel model_;
    ZVNPasswordDigest::Cost cost_ = ZVNPasswordDigest::defaultCost();
    QLabel* messageField_ = nullptr;
    QCheckBox* checkBox_ = nullptr;
    QListWidget* tableView_ = nullptr;
    QPushButton* plusButton_ = nullptr;
    QPushButton* minusButton_ = nullptr;
    QPushButton* modifyButton_ = nullptr;
    QDialog* inputSheet_ = nullptr;
    QLineEdit* nameField_ = nullptr;
    ZVNSecureTextField* passwordField_ = nullptr;
    ZVNSecureTextField* confirmPasswordField_ = nullptr;
    QPushButton* okPasswordButton_ = nullptr;
    QProgressBar* hashing_ = nullptr;
    bool busy_ = false;
};
