// The new-binder sheet: a name, and optionally a binder whose beneficiaries, groups and own accounts the
// new one takes. It does not test the name (the documents manager makes any name safe and unique); its
// answer is chosenName and chosenImport once it is accepted.
#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;

class ZVNNewDocumentSheetController : public QDialog
{
    Q_OBJECT

public:
    explicit ZVNNewDocumentSheetController(QWidget* parent = nullptr);

    // The binders offered in the pop-up (file names with extension); the pop-up is hidden and the box off.
    void setupDocumentsPopup(const QStringList& names);
    QString chosenName() const { return chosenName_; }
    QString chosenImport() const { return chosenImport_; }
    QLineEdit* novelDocumentNameField() const { return nameField_; }
    QCheckBox* importBeneficiariesCheckBox() const { return importBox_; }
    QComboBox* documentsPopUp() const { return popup_; }

public slots:
    void updateUI();
    void createDocument();

private:
    QLineEdit* nameField_;
    QCheckBox* importBox_;
    QComboBox* popup_;
    QString chosenName_;
    QString chosenImport_;
};
