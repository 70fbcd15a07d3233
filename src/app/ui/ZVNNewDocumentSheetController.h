// The new-binder sheet: a name, and optionally a binder whose beneficiaries, groups and own accounts the
// new one takes. The documents manager makes a name unique; a name holding a path separator, which it
// could only change into another, is refused here with a hint under the field. Its answer is chosenName
// and chosenImport once it is accepted.
#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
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
    QLabel* nameHint() const { return hint_; }

public slots:
    void updateUI();
    void createDocument();

private:
    QLineEdit* nameField_;
    QCheckBox* importBox_;
    QComboBox* popup_;
    QLabel* hint_;
    QString chosenName_;
    QString chosenImport_;
};
