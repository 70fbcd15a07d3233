// The first-binder window and the rename sheet: small dialogs over ZVNBinderManagementWindowsLogic.
// The first-binder window asks for the name of the first binder of a new or empty database and hands it to
// its creator; the rename sheet asks for a binder's new name and refuses an empty or taken one, or one
// holding a path separator, in place.
#pragma once

#include <QDialog>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

class ZVNFirstBinderWindow : public QDialog
{
    Q_OBJECT

public:
    // `create` makes the binder and answers whether it did; the window closes only then.
    ZVNFirstBinderWindow(const QString& proposedName, std::function<bool(const QString&)> create,
                         QWidget* parent = nullptr);

    QLineEdit* nameField() const { return nameField_; }
    QPushButton* createButton() const { return createButton_; }

public slots:
    void createDocument();

private:
    std::function<bool(const QString&)> create_;
    QLineEdit* nameField_;
    QLabel* hint_;
    QPushButton* createButton_;
};

class ZVNRenameBinderSheet : public QDialog
{
    Q_OBJECT

public:
    explicit ZVNRenameBinderSheet(QWidget* parent = nullptr);

    // The binder renamed (file name with extension) and every name taken (binders and hidden binders).
    void setupTitleWithDocumentsNameAllNames(const QString& fileName, const QStringList& allNames);
    QString oldName() const { return oldName_; }
    QString novelName() const { return novelName_; }
    QLineEdit* nameField() const { return nameField_; }
    QLabel* messageField() const { return messageField_; }

public slots:
    // Accepts (code 1) with a new free name, rejects (code 0) for the same name; else an alert, stays open.
    void renameDocument();

private:
    // An alert on the sheet with the text and the informative text given; the sheet stays open.
    void refuse(const QString& text, const QString& informativeText);

    QString oldName_;
    QString novelName_;
    QStringList allNames_;
    QLabel* messageField_;
    QLineEdit* nameField_;
};
