#include "mainwindow/ui/ZVNWindowCommands.h"

#include "binder/ZVNCommonInDocument6And7.h"
#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "binder/ZVNPdfOcrManager.h"
#include "foundation/DataTreePaths.h"
#include "foundation/Localization.h"
#include "foundation/ZVNErrorsReporting.h"
#include "mainwindow/ZVNMenuRegistry.h"
#include "mainwindow/ZVNPasteAsBill.h"
#include "mainwindow/ZVNWindowForwarding.h"
#include "mainwindow/ui/ZVNDonePaymentsList.h"
#include "mainwindow/ui/ZVNEDocumentsAccountDeletion.h"
#include "mainwindow/ui/ZVNEDocumentsView.h"
#include "mainwindow/ui/ZVNExportCommand.h"
#include "mainwindow/ui/ZVNMainMenuBar.h"
#include "mainwindow/ui/ZVNWindow.h"
#include "mainwindow/ui/ZVNWindowController.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QDir>
#include <QMimeData>
#include <QWidget>

ZVNWindowCommands& ZVNWindowCommands::install(ZVNWindowController& controller)
{
    if (ZVNWindowCommands* existing = of(controller))
        return *existing;
    auto* commands = new ZVNWindowCommands(controller);
    commands->registerItems();
    ZVNEDocumentsAccountDeletion::registerMenuItem(controller);
    return *commands;
}

ZVNWindowCommands* ZVNWindowCommands::of(const ZVNWindowController& controller)
{
    return controller.findChild<ZVNWindowCommands*>(QStringLiteral("windowCommands"),
                                                    Qt::FindDirectChildrenOnly);
}

ZVNWindowCommands::ZVNWindowCommands(ZVNWindowController& controller)
    : QObject(&controller), controller_(controller)
{
    setObjectName(QStringLiteral("windowCommands"));
}

void ZVNWindowCommands::registerItems()
{
    ZVNMainMenuBar* bar = ZVNMainMenuBar::of(controller_);
    if (!bar)
        return;
    ZVNMenuRegistry::Item preview;
    preview.menu = ZVNMenuRegistry::paymentsMenu;
    preview.action = QStringLiteral("displayAllOrdersPreview:");
    preview.title = localizedMiscString(QStringLiteral("menuOrdersPreview"));
    preview.group = 75;
    preview.handler = [this] { displayAllOrdersPreview(); };
    preview.enabledWhen = [this] { return controller_.document() != nullptr; };
    bar->registry().registerItem(std::move(preview));

    ZVNMenuRegistry::Item paste;
    paste.menu = ZVNMenuRegistry::editMenu;
    paste.action = QStringLiteral("pasteAsBill:");
    paste.title = localizedMiscString(QStringLiteral("menuPasteAsBill"));
    paste.group = 20;
    paste.handler = [this] { pasteAsBill(); };
    paste.enabledWhen = [this] {
        const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
        return controller_.document() != nullptr && mime && ZVNPasteAsBill::canPaste(*mime);
    };
    bar->registry().registerItem(std::move(paste));

    // One item per own account whose statements are downloaded; enabled once a bank connection can fetch.
    ZVNMenuRegistry::Item balances;
    balances.menu = ZVNMenuRegistry::paymentsMenu;
    balances.action = QStringLiteral("updateBalanceOfAccount:");
    balances.title = localizedMiscString(QStringLiteral("menuUpdateBalance"));
    balances.group = 75;
    balances.enabledWhen = [this] { return controller_.hasBalanceFetcher() && controller_.document() != nullptr; };
    QAction* balancesItem = bar->registry().registerItem(std::move(balances));
    auto* accounts = new QMenu(balancesItem->text(), &controller_.window());
    accounts->setObjectName(QStringLiteral("downloadUpdatesMenu"));
    balancesItem->setMenu(accounts);
    connect(accounts, &QMenu::aboutToShow, this, [this, accounts] {
        accounts->clear();
        ZVNDocument* document = controller_.document();
        if (!document)
            return;
        for (const QString& name : document->zvnData().activeMyAccountNamesWantingDownload()) {
            QAction* account = accounts->addAction(QString(name).replace(QLatin1Char('&'), QLatin1String("&&")));
            account->setObjectName(QStringLiteral("updateBalanceOfAccount:"));
            connect(account, &QAction::triggered, this, [this, name] { controller_.updateBalanceOfAccount(name); });
        }
    });

    const struct
    {
        const char* action;
        const char* titleKey;
    } statements[] = {{"flagEntryYES:", "abstractsMenuTitleMark"}, {"flagEntryNO:", "abstractsMenuTitleUnmark"}};
    for (const auto& row : statements) {
        ZVNMenuRegistry::Item item;
        item.menu = ZVNMenuRegistry::abstractsMenu;
        item.action = QString::fromLatin1(row.action);
        item.title = localizedMiscString(QString::fromLatin1(row.titleKey));
        item.group = 10;
        item.handler = [this, action = item.action] { forwardCommand(action); };
        bar->registry().registerItem(std::move(item));
    }

    // The e-documents menu: the tab's commands, enabled as its own validation says.
    const struct
    {
        const char* action;
        const char* titleKey;
        int group;
    } eDocuments[] = {{"importEDocuments:", "edocumentsMenuTitleImport", 10},
                      {"exportEDocuments:", "edocumentsMenuTitleExport", 10},
                      {"printEDocuments:", "edocumentsMenuTitlePrint", 10},
                      {"flagAsSeen:", "edocumentsMenuTitleMarkAsRead", 20},
                      {"flagAsUnseen:", "edocumentsMenuTitleMarkAsUnread", 20},
                      {"fileEDocumentsIntoDebitAdvice:", "edocumentsMenuTitleFileDebit", 30},
                      {"fileEDocumentsIntoCreditAdvice:", "edocumentsMenuTitleFileCredit", 30},
                      {"fileEDocumentsIntoExtract:", "edocumentsMenuTitleFileAdvice", 30},
                      {"fileEDocumentsIntoOther:", "edocumentsMenuTitleFileOther", 30},
                      {"deleteEDocument:", "edocumentsMenuTitleDelete", 40}};
    for (const auto& row : eDocuments) {
        ZVNMenuRegistry::Item item;
        item.menu = ZVNMenuRegistry::eDocumentsMenu;
        item.action = QString::fromLatin1(row.action);
        item.title = localizedMiscString(QString::fromLatin1(row.titleKey));
        item.group = row.group;
        const QString name = QString(item.action).remove(QLatin1Char(':')) + QStringLiteral("Action");
        item.handler = [this, action = item.action, name] {
            if (forwardCommand(action) || controller_.isBinderLocked())
                return;
            // Commands the window does not forward (printing, deleting) go to the tab's own action.
            auto* view = qobject_cast<ZVNEDocumentsView*>(controller_.eDocumentsVC());
            if (view)
                view->updateActions();
            QAction* command = view ? view->action(name) : nullptr;
            if (command && command->isEnabled())
                command->trigger();
        };
        item.enabledWhen = [this, name] {
            auto* view = qobject_cast<ZVNEDocumentsView*>(controller_.eDocumentsVC());
            // The tab shown and the selection may have changed since the actions were last set.
            if (view)
                view->updateActions();
            const QAction* command = view ? view->action(name) : nullptr;
            return controller_.document() != nullptr && command && command->isEnabled();
        };
        bar->registry().registerItem(std::move(item));
    }

    // The downloaded statements of the account chosen in the statements pane.
    const struct
    {
        const char* action;
        const char* titleKey;
    } accountCommands[] = {{"reparseEntriesForSelectedAccount:", "menuReparseEntries"},
                           {"discardAvailabeFilesOnServerForSelectedAccount:", "menuDiscardFilesOnServer"},
                           {"discardFilesForSelectedAccount:", "menuDiscardDownloadedFiles"},
                           {"resetAccountForBankConnection:", "menuResetAccountForBankConnection"}};
    for (const auto& row : accountCommands) {
        ZVNMenuRegistry::Item item;
        item.menu = ZVNMenuRegistry::abstractsMenu;
        item.action = QString::fromLatin1(row.action);
        item.title = localizedMiscString(QString::fromLatin1(row.titleKey));
        item.group = 20;
        item.handler = [this, action = item.action] { forwardCommand(action); };
        item.enabledWhen = [this, action = item.action] {
            const QWidget* view = controller_.myAccsAbstractsVC();
            const QString name = QString(action).remove(QLatin1Char(':')) + QStringLiteral("Action");
            const QAction* command = view ? view->findChild<QAction*>(name) : nullptr;
            return controller_.selectedTabIdentifier() == QLatin1String("accountsAbstracts") && command &&
                   command->isEnabled();
        };
        bar->registry().registerItem(std::move(item));
    }
}

bool ZVNWindowCommands::forwardCommand(const QString& action)
{
    using ZVNWindowForwarding::Target;
    if (controller_.isBinderLocked())
        return false;
    const ZVNWindowForwarding::Route route =
        ZVNWindowForwarding::routeForCommand(action, controller_.selectedTabIdentifier());
    QWidget* view = nullptr;
    switch (route.target) {
    case Target::None:
    case Target::Application: // the menus rebuild themselves when they open
        return false;
    case Target::Statements:
        view = controller_.myAccsAbstractsVC();
        break;
    case Target::EDocuments:
        view = controller_.eDocumentsVC();
        break;
    case Target::ArchivedList:
        if (action == QLatin1String("exportPaymentsToExcel:")) {
            ZVNDonePaymentsList::exportPaymentsToExcel(controller_);
            return true;
        }
        view = controller_.donePaymentsVC();
        break;
    case Target::ArchivesPane:
        if (action == QLatin1String("showOrderForPayment:")) {
            ZVNDonePaymentsList::showOrderForPayment(controller_);
            return true;
        }
        view = controller_.donePaymentsVC();
        break;
    }
    // The views carry their commands as actions named after them ("flagEntryYESAction").
    const QString name = QString(action).remove(QLatin1Char(':')) + QStringLiteral("Action");
    QAction* command = view ? view->findChild<QAction*>(name) : nullptr;
    if (!command || !command->isEnabled())
        return false;
    command->trigger();
    return true;
}

void ZVNWindowCommands::displayAllOrdersPreview()
{
    controller_.exportCommand().displayAllOrdersPreview();
}

bool ZVNWindowCommands::pasteAsBill()
{
    ZVNDocument* document = controller_.document();
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    if (!document || controller_.isBinderLocked() || !mime || !ZVNPasteAsBill::canPaste(*mime)) {
        QApplication::beep();
        return false;
    }
    const ZVNPasteAsBill::Written written = ZVNPasteAsBill::writeBillFromMimeData(
        *mime, QDir(temporaryBillsFolderPath()).filePath(QStringLiteral("Pasted")));
    if (written.path.isNull()) {
        ZVNErrorsReporting::sharedErrorsReporting().reportErrorDescriptionContext(
            written.error, "-[ZVNWindowController pasteAsBill:]");
        QApplication::beep();
        return false;
    }
    // A page made from a picture is read for its payment, never kept as the bill itself.
    if (written.fromImage)
        if (ZVNPdfOcrManager* bills = document->zvnData().pdfOcrManager().get())
            bills->addContinuityPhotoPath(written.path);
    if (billImporter_)
        billImporter_(written.path, written.fromImage);
    else
        ZVNCommonInDocument6And7::sharedCommonInDocument6And7().importPDFsAtPaths({written.path});
    return true;
}
