#include "database/ui/ZVNDocumentsManagerAlert.h"

#include "database/ZVNBinderLists.h"
#include "database/ZVNDocumentsManager.h"
#include "database/ZVNLock.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

ZVNDocumentsManagerAlert::ZVNDocumentsManagerAlert(ZVNDocumentsManager& manager, QWidget* window)
    : QObject(window), manager_(manager), window_(window)
{
    connect(&manager_, &ZVNDocumentsManager::openingFailed, this,
            &ZVNDocumentsManagerAlert::showOpeningFailed);
}

QMessageBox* ZVNDocumentsManagerAlert::show(const ZVNAlertContent& content, QWidget* window,
                                            std::function<void(bool)> done)
{
    if (content.beep)
        QApplication::beep();
    auto* box = new QMessageBox(window);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setIcon(content.confirmingButton >= 0 ? QMessageBox::Warning : QMessageBox::Information);
    box->setText(content.messageText);
    box->setInformativeText(content.informativeText);
    box->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    QList<QPushButton*> buttons;
    for (qsizetype i = 0; i < content.buttonTitles.size(); ++i) {
        const bool confirming = i == content.confirmingButton;
        buttons << box->addButton(content.buttonTitles.at(i),
                                  confirming ? QMessageBox::DestructiveRole
                                             : (i == 0 ? QMessageBox::RejectRole : QMessageBox::NoRole));
    }
    if (!buttons.isEmpty())
        box->setDefaultButton(buttons.first());
    const int confirming = int(content.confirmingButton);
    QObject::connect(box, &QMessageBox::finished, box, [box, buttons, confirming, done] {
        const bool confirmed = confirming >= 0 && box->clickedButton() == buttons.value(confirming);
        if (done)
            done(confirmed);
    });
    box->open();
    return box;
}

QMessageBox* ZVNDocumentsManagerAlert::currentAlert() const
{
    return alert_;
}

void ZVNDocumentsManagerAlert::present(const ZVNAlertContent& content, std::function<void(bool)> done)
{
    alert_ = show(content, window_, std::move(done));
}

void ZVNDocumentsManagerAlert::deleteDocument()
{
    if (ZVNLock::locks()->isDatabaseUsedBySomebodyElse()) {
        present(ZVNDocumentsManagerAlerts::lockedDatabase());
        return;
    }
    const QString name = manager_.currentBinderName();
    const auto content = ZVNDocumentsManagerAlerts::deleteConfirmation(
        name, ZVNBinderLists::documentsNames().size(), ZVNDocumentsManager::isAtDefaultLocation());
    present(content, [this, name](bool confirmed) {
        // The binder shown may have changed while the sheet was up: only the one named is deleted.
        if (confirmed && manager_.currentBinderName() == name && !manager_.deleteCurrentDocument())
            QApplication::beep();
    });
}

void ZVNDocumentsManagerAlert::raiseRenameErrorSheet()
{
    present(ZVNDocumentsManagerAlerts::renameError());
}

void ZVNDocumentsManagerAlert::showOpeningFailed(const ZVNError& error)
{
    // A binder held by somebody else at launch gets the lock panel instead.
    if (!manager_.currentDocument() && error.code() == ZVNDocumentsManager::BinderUsedBySomebodyElseError)
        return;
    present(ZVNDocumentsManagerAlerts::openingFailed(error));
}
