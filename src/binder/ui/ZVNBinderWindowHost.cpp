#include "binder/ui/ZVNBinderWindowHost.h"

#include "binder/ui/ZVNWindowWaitController.h"
#include "foundation/Localization.h"

#include <QApplication>
#include <QMessageBox>

ZVNBinderWindowHost::ZVNBinderWindowHost(QWidget* window) : window_(window) {}

ZVNBinderWindowHost::~ZVNBinderWindowHost()
{
    delete waitPanel_.data();
    delete alert_.data();
}

void ZVNBinderWindowHost::startWaitPanelWithMessage(const QString& message)
{
    if (!waitPanel_)
        waitPanel_ = new ZVNWindowWaitController(window_);
    waitPanel_->startWithMessage(message);
}

void ZVNBinderWindowHost::closeWaitPanel()
{
    if (waitPanel_)
        waitPanel_->closePanel();
}

void ZVNBinderWindowHost::showAlert(const QString& title, const QString& message)
{
    auto* box = new QMessageBox(QMessageBox::Warning, title, message, QMessageBox::Ok, window_);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(window_ ? Qt::WindowModal : Qt::ApplicationModal);
    box->setText(title);
    box->setInformativeText(message);
    alert_ = box;
    box->open();
}

void ZVNBinderWindowHost::raiseDeprecatedPaymentTypeAlertSheet()
{
    QApplication::beep();
    showAlert(localizedAlertString(QStringLiteral("303a")), localizedAlertString(QStringLiteral("303b")));
}

ZVNWindowWaitController* ZVNBinderWindowHost::waitPanel() const
{
    return waitPanel_.data();
}

QMessageBox* ZVNBinderWindowHost::currentAlert() const
{
    return alert_.data();
}
