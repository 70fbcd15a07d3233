#include "mainwindow/ui/ZVNFileCommandsMenu.h"

#include "binder/ZVNDocument.h"
#include "foundation/Localization.h"
#include "mainwindow/ZVNBankFileImport.h"
#include "mainwindow/ui/ZVNMyAccountsAbstractsView.h"
#include "mainwindow/ui/ZVNWindow.h"
#include "mainwindow/ui/ZVNWindowController.h"

#include <QAction>
#include <QFileDialog>
#include <QGridLayout>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QStandardPaths>

namespace {

// A message box is only as wide as its texts, and the window manager cuts a title that does not fit the
// frame (the title it shows ends in the application's name): a spacer as wide as that whole title, plus
// room for the frame's buttons, keeps it readable.
void fileCommandsKeepTitleWhole(QMessageBox* box)
{
    QString title = box->windowTitle();
    if (!QGuiApplication::applicationDisplayName().isEmpty())
        title += QStringLiteral(" — ") + QGuiApplication::applicationDisplayName();
    QFont font = box->font();
    font.setBold(true);
    const int width = QFontMetrics(font).horizontalAdvance(title) + 160;
    if (auto* grid = qobject_cast<QGridLayout*>(box->layout()))
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(),
                      0, 1, grid->columnCount());
}

} // namespace

ZVNFileCommandsMenu& ZVNFileCommandsMenu::install(ZVNWindowController& controller)
{
    auto* menu = new ZVNFileCommandsMenu(controller);
    menu->setObjectName(QStringLiteral("fileCommandsMenu"));
    return *menu;
}

ZVNFileCommandsMenu* ZVNFileCommandsMenu::of(const ZVNWindowController& controller)
{
    return controller.findChild<ZVNFileCommandsMenu*>(QStringLiteral("fileCommandsMenu"),
                                                      Qt::FindDirectChildrenOnly);
}

ZVNFileCommandsMenu::ZVNFileCommandsMenu(ZVNWindowController& controller)
    : QObject(&controller), controller_(controller)
{
    buildMenu();
}

void ZVNFileCommandsMenu::buildMenu()
{
    ZVNWindow& window = controller_.window();
    fileMenu_ = new QMenu(localizedMiscString(QStringLiteral("menuFile")), &window);
    fileMenu_->setObjectName(QStringLiteral("fileMenu"));
    window.menuBar()->addMenu(fileMenu_);
    const auto add = [this, &window](const char* name, const char* titleKey, const QKeySequence& keys,
                                     auto handler) {
        auto* action = fileMenu_->addAction(localizedMiscString(QString::fromLatin1(titleKey)));
        action->setObjectName(QString::fromLatin1(name));
        action->setShortcut(keys);
        // Also on the window, so the keys work while the menu bar is hidden by the desktop.
        window.addAction(action);
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    add("saveBinderAction", "menuSaveBinder", QKeySequence(QKeySequence::Save), [this] { saveBinder(); });
    fileMenu_->addSeparator();
    add("readBankFilesAction", "menuReadBankFiles", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_I), [this] {
        const QStringList paths = askForBankFiles();
        if (!paths.isEmpty())
            readBankFiles(paths);
    });
    fileMenu_->addSeparator();
    QAction* quit = add("quitAction", "menuQuit", QKeySequence(Qt::CTRL | Qt::Key_Q),
                        [this] { controller_.window().close(); });
    quit->setMenuRole(QAction::QuitRole);
    connect(fileMenu_, &QMenu::aboutToShow, this, &ZVNFileCommandsMenu::validateMenu);
    validateMenu();
    connect(&controller_, &ZVNWindowController::documentChanged, this, &ZVNFileCommandsMenu::validateMenu);
    connect(&controller_, &ZVNWindowController::binderLockChanged, this, &ZVNFileCommandsMenu::validateMenu);
}

// Reading bank files changes the payments' status: not while a protected binder is locked.
void ZVNFileCommandsMenu::validateMenu()
{
    const bool binder = controller_.document() != nullptr;
    actionNamed(QStringLiteral("saveBinderAction"))->setEnabled(binder);
    actionNamed(QStringLiteral("readBankFilesAction"))->setEnabled(binder && !controller_.isBinderLocked());
}

QMessageBox* ZVNFileCommandsMenu::lastAlert() const
{
    return lastAlert_.data();
}

QAction* ZVNFileCommandsMenu::actionNamed(const QString& objectName) const
{
    return fileMenu_->findChild<QAction*>(objectName);
}

void ZVNFileCommandsMenu::saveBinder()
{
    // A failed save is told to the user by the binder itself; the binder then stays to be saved.
    if (ZVNDocument* document = controller_.document())
        document->saveWithWaitPanel();
}

QStringList ZVNFileCommandsMenu::askForBankFiles()
{
    if (!controller_.document())
        return {};
    if (chooseFiles_)
        return chooseFiles_();
    return QFileDialog::getOpenFileNames(
        &controller_.window(), localizedMiscString(QStringLiteral("bankFilesDialogTitle")),
        QStandardPaths::writableLocation(QStandardPaths::DownloadLocation),
        localizedMiscString(QStringLiteral("bankFilesDialogFilter")) +
            QStringLiteral(" (*.xml *.XML *.zip *.tar *.tgz *.gz *.sta *.STA *.mt940 *.940 *.txt *.TXT *.ofx *.OFX);;") +
            localizedMiscString(QStringLiteral("bankFilesDialogAllFiles")) + QStringLiteral(" (*)"));
}

void ZVNFileCommandsMenu::readBankFiles(const QStringList& paths)
{
    ZVNDocument* document = controller_.document();
    if (!document || paths.isEmpty() || controller_.isBinderLocked())
        return;
    ZVNBankFileImport import(document);
    const QList<ZVNBankFileImport::FileResult> results = import.importFiles(paths);
    if (import.paymentsChanged())
        controller_.updateTableViews();
    if (auto* statements = qobject_cast<ZVNMyAccountsAbstractsView*>(controller_.myAccsAbstractsVC()))
        statements->reloadEntries();
    const bool read = ZVNBankFileImport::allRead(results);
    delete lastAlert_.data();
    auto* box = new QMessageBox(read ? QMessageBox::Information : QMessageBox::Warning,
                                localizedMiscString(QStringLiteral("bankFilesReadTitle")), QString(),
                                QMessageBox::Ok, &controller_.window());
    box->setObjectName(QStringLiteral("bankFilesAlert"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->setText(localizedMiscString(read ? QStringLiteral("bankFilesReadTitle")
                                          : QStringLiteral("bankFilesNotAllReadTitle")));
    box->setInformativeText(ZVNBankFileImport::summaryText(results));
    fileCommandsKeepTitleWhole(box);
    lastAlert_ = box;
    box->open();
}
