// The lock panel: shown when another user or host holds a binder of the database. It says who holds it
// since when and where, and offers to quit, to continue with a binder nobody holds, or to remove every
// lock and quit. Its content and decisions come from ZVNLockAlertPanelModel.
#pragma once

#include "database/ZVNLockAlertPanelModel.h"

#include <QDialog>

class QButtonGroup;
class QComboBox;
class QPushButton;

class ZVNLockAlertPanelController : public QDialog
{
    Q_OBJECT

public:
    ZVNLockAlertPanelController(const QString& recordedBinder, const QStringList& binders,
                                QWidget* parent = nullptr);

    ZVNLockAlertPanelModel::Outcome outcome() const { return outcome_; }
    QString selectedDocumentsName() const { return model_.selectedBinder(); }
    ZVNLockAlertPanelModel& model() { return model_; }

    // Asks before every lock is removed; tests replace it.
    std::function<bool()> confirmRemovingLocks;

public slots:
    void select(int choice);
    void doIt();
    void removeLocks();

private:
    void configureButton();

    ZVNLockAlertPanelModel model_;
    ZVNLockAlertPanelModel::Outcome outcome_ = ZVNLockAlertPanelModel::Outcome::Stay;
    QButtonGroup* choices_ = nullptr;
    QComboBox* availableDocuments_ = nullptr;
    QPushButton* okButton_ = nullptr;
};
