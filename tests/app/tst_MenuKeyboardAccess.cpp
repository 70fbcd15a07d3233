// The running application's menu bar by keyboard, in each interface language: every menu and every item
// (submenus and Shift's expert items included) has a letter of its own within its menu, none of the bar's
// is an Alt chord of the window, and no two enabled commands answer the same key chord on any tab. Alt and
// a letter open a menu and a letter chooses in it; Shift held turns "Back Up Database…" into its
// without-PDFs form and back while the File menu is open, and the letter runs the form shown.
#include "TestMain.h"
#include "app/ApplicationShell.h"
#include "app/ZVNAppController.h"
#include "app/ZVNAppServices.h"
#include "app/ui/ZVNAppWindows.h"
#include "app/ui/ZVNBinderProtectionWindows.h"
#include "app/ui/ZVNDatabaseCommands.h"
#include "app/ui/ZVNImportZV4PanelController.h"
#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "database/ZVNDocumentsManager.h"
#include "foundation/Localization.h"
#include "foundation/PathUtilities.h"
#include "mainwindow/ZVNMenuRegistry.h"
#include "mainwindow/ZVNTabViewController5.h"
#include "mainwindow/ui/PaymentsTableView.h"
#include "mainwindow/ui/ZVNTableView.h"
#include "mainwindow/ui/ZVNMainMenuBar.h"
#include "mainwindow/ui/ZVNWindow.h"
#include "mainwindow/ui/ZVNWindowController.h"
#include "model/kinds/PaymentCH.h"
#include "preferences/ZVNAppsPreferences.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QScopeGuard>
#include <QSet>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>

namespace {

std::shared_ptr<Payment> keyboardAccessPayment(const QString& name, qint64 order)
{
    auto payment = Entry::create<PaymentCH>();
    payment->setBeneficiary(name);
    payment->setBenName(name);
    payment->setMyCurrency(QStringLiteral("CHF"));
    if (order > 0) {
        payment->setOrderNumber(order);
        payment->setStatus(12);
    }
    return payment;
}

// "Firma" with a current and an archived payment, beside "Verein", so that the binder submenus hold one.
void keyboardAccessPackage()
{
    auto& manager = ZVNDocumentsManager::sharedDocumentsManager();
    manager.closeAllDocuments();
    QDir(defaultDatabasePath()).removeRecursively();
    QFile::remove(ZVNAppsPreferences::sharedAppsPreferences().preferencesFilePath());
    QVERIFY(manager.createEmptyDatabase(QStringLiteral("Verein")));
    QVERIFY(manager.createDocumentNamed(QStringLiteral("Firma")));
    manager.currentDocument()->zvnData().setAllPayments({keyboardAccessPayment(QStringLiteral("Bruno"), 0),
                                                         keyboardAccessPayment(QStringLiteral("Migros"), 4)});
    QVERIFY(manager.closeAllDocuments());
}

struct KeyboardAccessRun
{
    static bool configure()
    {
        ApplicationShell::configure(*qobject_cast<QApplication*>(QCoreApplication::instance()));
        ZVNAppController::initializeClass();
        return true;
    }
    bool configured = configure();
    ZVNAppController controller;
    ZVNAppServices services{controller};
    ZVNAppWindows windows{&ApplicationShell::createMainWindow};
    // The protection and import windows, whose commands the binder menu offers.
    ZVNBinderProtectionWindows protection{windows,
                                          {[this] { emit controller.terminateRequested(); }, [] {},
                                           [] { return false; },
                                           QDir(zvtest::isolatedRoot()).filePath(QStringLiteral("Desk"))}};
    Qt::KeyboardModifiers held = Qt::NoModifier;
    int heldReads = 0; // how often the menu bar read the keys
    // Until the menu bar has read the keys again: what it shows follows `held` from then on.
    bool heldWasRead()
    {
        const int before = heldReads;
        return QTest::qWaitFor([this, before] { return heldReads > before; }, 3000);
    }
    KeyboardAccessRun()
    {
        controller.setWindows(&windows);
        controller.applicationDidFinishLaunching();
    }
    ~KeyboardAccessRun()
    {
        if (controller.applicationShouldTerminate() != ZVNAppController::TerminateReply::Cancel)
            controller.applicationWillTerminate();
    }
    QMainWindow& window() const { return *windows.mainWindowWidget(); }
    ZVNWindowController& windowController() const
    {
        return *qobject_cast<ZVNWindow*>(&window())->controller();
    }
    ZVNMainMenuBar& bar() const { return *ZVNMainMenuBar::of(windowController()); }
    // The window in front with its binder, Shift and Ctrl read from `held`.
    bool ready()
    {
        if (!QTest::qWaitFor([this] { return windows.mainWindowWidget() && controller.currentDocument(); },
                             10000))
            return false;
        bar().setModifiersSource([this] {
            ++heldReads;
            return held;
        });
        window().resize(1280, 800);
        window().show();
        window().activateWindow();
        return QTest::qWaitForWindowActive(&window()) &&
               QTest::qWaitFor([this] { return bar().state().mainWindowIsKey; }, 5000);
    }
    QMenu* barMenu(const QString& name) const
    {
        for (QAction* entry : window().menuBar()->actions())
            if (entry->menu() && entry->menu()->objectName() == name)
                return entry->menu();
        return nullptr;
    }
    // Selects the list's first payment on the tab shown.
    void selectFirstPayment(int tag) const
    {
        windowController().tabsController().selectTag(tag);
        QWidget* list = tag == ZVNTabViewController5::donePaymentsTag
                            ? windowController().donePaymentsVC()
                            : windowController().currentPaymentsVC();
        if (auto* payments = qobject_cast<PaymentsTableView*>(list))
            payments->tableView()->selectAll();
    }
};

// The key Qt itself reads from a title ('&' and a letter), as an upper-case letter; empty for none.
QString keyboardAccessLetter(const QAction* action)
{
    const QKeySequence mnemonic = QKeySequence::mnemonic(action->text());
    if (mnemonic.isEmpty())
        return {};
    return QString(QChar(int(mnemonic[0].key())));
}

// What keeps a menu (or the bar) from being used by keys: an item shown without a letter, a letter two
// items share, a letter one of `reserved` takes. Empty when every shown item has its own.
QStringList keyboardAccessProblems(const QWidget* menuOrBar, const QString& where,
                                   const QString& reserved = {})
{
    QStringList problems;
    QHash<QString, QString> seen;
    for (const QAction* action : menuOrBar->actions()) {
        if (action->isSeparator() || !action->isVisible())
            continue;
        const QString letter = keyboardAccessLetter(action);
        if (letter.isEmpty())
            problems << QStringLiteral("%1: \"%2\" has no key").arg(where, action->text());
        else if (seen.contains(letter))
            problems << QStringLiteral("%1: \"%2\" and \"%3\" share %4")
                            .arg(where, seen.value(letter), action->text(), letter);
        else if (reserved.contains(letter))
            problems
                << QStringLiteral("%1: \"%2\" takes the chord Alt+%3").arg(where, action->text(), letter);
        seen.insert(letter, action->text());
    }
    return problems;
}

// The open menu and its submenus, each opened by its letter as the user would, then closed by Escape.
QStringList keyboardAccessWalk(QMenu* menu, const QString& where)
{
    QStringList problems = keyboardAccessProblems(menu, where);
    for (QAction* action : menu->actions()) {
        QMenu* sub = action->menu();
        if (!sub || !action->isVisible() || !action->isEnabled() || keyboardAccessLetter(action).isEmpty())
            continue;
        const QString letter = keyboardAccessLetter(action);
        QTest::keyClick(menu, letter.at(0).toLower().toLatin1());
        if (!QTest::qWaitFor([sub] { return sub->isVisible(); }, 3000)) {
            problems << QStringLiteral("%1 > %2: does not open by its letter").arg(where, action->text());
            continue;
        }
        problems << keyboardAccessWalk(sub, where + QStringLiteral(" > ") + action->text());
        QTest::keyClick(sub, Qt::Key_Escape);
        if (!QTest::qWaitFor([sub] { return !sub->isVisible(); }, 3000))
            problems << QStringLiteral("%1 > %2: does not close by Escape").arg(where, action->text());
    }
    return problems;
}

// Two enabled commands of the window on one chord: Qt runs neither. An item of a menu answers its chord
// whatever its context once the menu bar holds the focus (after Escape in a menu): it counts with the
// window's.
QStringList keyboardAccessChordClashes(const QMainWindow& window, const QString& where)
{
    QList<QAction*> actions = window.findChildren<QAction*>();
    QSet<const QAction*> inMenus;
    const std::function<void(const QWidget*)> collect = [&](const QWidget* menuOrBar) {
        for (QAction* action : menuOrBar->actions()) {
            if (!actions.contains(action))
                actions << action;
            inMenus.insert(action);
            if (action->menu())
                collect(action->menu());
        }
    };
    collect(window.menuBar());
    QHash<QString, QString> seen;
    QStringList clashes;
    for (const QAction* action : std::as_const(actions)) {
        if (!action->isEnabled() ||
            (!inMenus.contains(action) && (action->shortcutContext() == Qt::WidgetShortcut ||
                                           action->shortcutContext() == Qt::WidgetWithChildrenShortcut)))
            continue;
        for (const QKeySequence& keys : action->shortcuts()) {
            const QString chord = keys.toString(QKeySequence::PortableText);
            const QString name = action->objectName().isEmpty() ? action->text() : action->objectName();
            if (seen.contains(chord) && seen.value(chord) != name)
                clashes << QStringLiteral("%1: %2 on %3 and %4").arg(where, chord, seen.value(chord), name);
            seen.insert(chord, name);
        }
    }
    return clashes;
}

} // namespace

class MenuKeyboardAccess : public QObject
{
    Q_OBJECT

private slots:
    void cleanupTestCase() { ZVNDocumentsManager::sharedDocumentsManager().closeAllDocuments(); }

    void wholeMenuBarByKeys_data()
    {
        QTest::addColumn<QString>("language");
        for (const QString& language : interfaceLanguageCodes())
            QTest::newRow(qPrintable(language)) << language;
    }

    // Every menu opened by Alt and its letter; in each, with nothing, Shift, and Shift+Ctrl held, every
    // item shown and every submenu has a letter of its own; then no chord is taken twice on any tab.
    void wholeMenuBarByKeys()
    {
        QFETCH(QString, language);
        const QByteArray forced = qgetenv("ZOLVAN_LANGUAGE");
        qputenv("ZOLVAN_LANGUAGE", language.toLatin1());
        const auto restore = qScopeGuard([forced] { qputenv("ZOLVAN_LANGUAGE", forced); });
        keyboardAccessPackage();
        KeyboardAccessRun run;
        QVERIFY(run.ready());
        run.selectFirstPayment(ZVNTabViewController5::currentPaymentsTag);
        QMenuBar* bar = run.window().menuBar();

        QString altChords;
        for (const QAction* action : run.window().findChildren<QAction*>())
            for (const QKeySequence& keys : action->shortcuts())
                if (keys.count() == 1 && keys[0].keyboardModifiers() == Qt::AltModifier)
                    altChords += QChar(int(keys[0].key()));
        QStringList problems = keyboardAccessProblems(bar, language, altChords);
        int menus = 0;
        for (QAction* entry : bar->actions()) {
            QMenu* menu = entry->menu();
            if (!menu || !entry->isVisible() || keyboardAccessLetter(entry).isEmpty())
                continue;
            ++menus;
            for (const Qt::KeyboardModifiers held :
                 {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::ShiftModifier),
                  Qt::ShiftModifier | Qt::ControlModifier}) {
                run.held = Qt::NoModifier;
                QTest::keyClick(&run.window(), keyboardAccessLetter(entry).at(0).toLower().toLatin1(),
                                Qt::AltModifier);
                QVERIFY2(QTest::qWaitFor([menu] { return menu->isVisible(); }, 3000),
                         qPrintable(entry->text()));
                run.held = held;
                QVERIFY(run.heldWasRead()); // every 100 ms while a menu is open
                const QString where =
                    QStringLiteral("%1 %2 [%3]").arg(language, entry->text(), QString::number(int(held), 16));
                problems << keyboardAccessWalk(menu, where);
                QTest::keyClick(menu, Qt::Key_Escape);
                QVERIFY(QTest::qWaitFor([menu] { return !menu->isVisible(); }, 3000));
                run.held = Qt::NoModifier;
            }
        }
        QVERIFY2(menus >= 7, qPrintable(QString::number(menus)));
        for (const int tag :
             {ZVNTabViewController5::currentPaymentsTag, ZVNTabViewController5::donePaymentsTag,
              ZVNTabViewController5::accountsAbstractsTag, ZVNTabViewController5::eDocumentsTag}) {
            run.selectFirstPayment(tag);
            run.bar().revalidate();
            problems << keyboardAccessChordClashes(run.window(),
                                                   language + QStringLiteral(" tab ") + QString::number(tag));
        }
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    }

    // Alt and the letter of "View", then the letter of the archives: the tab shown is the archives.
    void aLetterChoosesInTheOpenMenu()
    {
        keyboardAccessPackage();
        KeyboardAccessRun run;
        QVERIFY(run.ready());
        QMenu* view = run.barMenu(ZVNMenuRegistry::viewMenu);
        QVERIFY(view);
        QTest::keyClick(&run.window(), keyboardAccessLetter(view->menuAction()).at(0).toLower().toLatin1(),
                        Qt::AltModifier);
        QTRY_VERIFY(view->isVisible());
        QAction* archives = run.bar().registry().action(QStringLiteral("showDonePayments:"));
        QVERIFY(archives && archives->isEnabled());
        QTest::keyClick(view, keyboardAccessLetter(archives).at(0).toLower().toLatin1());
        QTRY_VERIFY(!view->isVisible());
        QVERIFY(run.windowController().isArchivesPaymentsViewSelected());
    }

    void chordsWorkAfterAMenuIsDismissed_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Ctrl+2 shows the archives") << int(Qt::Key_2);
        QTest::newRow("Ctrl+F finds") << int(Qt::Key_F);
    }
    // The View menu opened by its letter and closed by Escape leaves the focus on the menu bar: the window's
    // chords still work, typed there.
    void chordsWorkAfterAMenuIsDismissed()
    {
        QFETCH(int, key);
        keyboardAccessPackage();
        KeyboardAccessRun run;
        QVERIFY(run.ready());
        run.selectFirstPayment(ZVNTabViewController5::currentPaymentsTag);
        QSignalSpy finds(&run.windowController(), &ZVNWindowController::findRequested);
        QMenu* view = run.barMenu(ZVNMenuRegistry::viewMenu);
        QVERIFY(view);
        QTest::keyClick(&run.window(), keyboardAccessLetter(view->menuAction()).at(0).toLower().toLatin1(),
                        Qt::AltModifier);
        QTRY_VERIFY(view->isVisible());
        QTest::keyClick(view, Qt::Key_Escape);
        QTRY_VERIFY(!view->isVisible());
        QWidget* focus = QApplication::focusWidget();
        QVERIFY(focus);
        QTest::keyClick(focus, Qt::Key(key), Qt::ControlModifier);
        if (key == Qt::Key_2)
            QTRY_VERIFY(run.windowController().isArchivesPaymentsViewSelected());
        else
            QTRY_COMPARE(finds.size(), 1);
    }

    // Shift pressed and released while the File menu is open: the item's title and command follow, and the
    // item's letter runs the form shown.
    void shiftTurnsBackUpIntoItsWithoutPdfsForm()
    {
        keyboardAccessPackage();
        KeyboardAccessRun run;
        QVERIFY(run.ready());
        QMenu* file = run.barMenu(ZVNMenuRegistry::fileMenu);
        QAction* backUp = run.bar().registry().action(QStringLiteral("saveDatabase:"));
        QVERIFY(file && backUp);
        QStringList ran;
        ZVNDatabaseCommands::of(&run.window())->chooseBackupPath = [&run, &ran, backUp](const QString&) {
            ran << run.bar().registry().currentCommand(backUp);
            return QString(); // chosen nothing: no copy is made
        };
        const QString withPdfs = localizedMiscString(QStringLiteral("menuSaveDatabase"));
        const QString withoutPdfs = localizedMiscString(QStringLiteral("menuSaveDatabaseWithoutPDFs"));
        const auto shown = [backUp] { return QString(backUp->text()).remove(QLatin1Char('&')); };
        const auto openFile = [&run, file] {
            QTest::keyClick(&run.window(),
                            keyboardAccessLetter(file->menuAction()).at(0).toLower().toLatin1(),
                            Qt::AltModifier);
            return QTest::qWaitFor([file] { return file->isVisible(); }, 3000);
        };

        QVERIFY(openFile());
        QCOMPARE(shown(), withPdfs);
        run.held = Qt::ShiftModifier;
        QTRY_COMPARE(shown(), withoutPdfs);
        QCOMPARE(run.bar().registry().currentCommand(backUp), QStringLiteral("saveDatabaseWithoutPDFs:"));
        run.held = Qt::NoModifier;
        QTRY_COMPARE(shown(), withPdfs);
        run.held = Qt::ShiftModifier;
        QTRY_COMPARE(shown(), withoutPdfs);
        QTest::keyClick(file, keyboardAccessLetter(backUp).at(0).toLower().toLatin1(), Qt::ShiftModifier);
        QTRY_VERIFY(!file->isVisible());
        // Closed, the menu forgets the key: the next opening shows the usual form.
        run.held = Qt::NoModifier;
        QTRY_COMPARE(shown(), withPdfs);
        QVERIFY(openFile());
        QTest::keyClick(file, keyboardAccessLetter(backUp).at(0).toLower().toLatin1());
        QTRY_VERIFY(!file->isVisible());
        QCOMPARE(ran, (QStringList{"saveDatabaseWithoutPDFs:", "saveDatabase:"}));
    }

    // For looking at them: ZV_SCREENSHOT_DIR=<folder> gets the window with each menu open (and again with
    // Shift held where that shows more), each tab's toolbar, the customise dialog and each page of the
    // preferences.
    void screenshotsWhenAsked()
    {
        const QString folder = QFile::decodeName(qgetenv("ZV_SCREENSHOT_DIR"));
        if (folder.isEmpty())
            QSKIP("ZV_SCREENSHOT_DIR not set");
        keyboardAccessPackage();
        KeyboardAccessRun run;
        QVERIFY(run.ready());
        run.window().resize(1440, 860);
        run.selectFirstPayment(ZVNTabViewController5::currentPaymentsTag);
        QTest::qWait(200);
        // The window with a popup painted where it stands on the screen.
        const auto shot = [&run, &folder](const QString& name, QWidget* popup = nullptr) {
            QPixmap picture = run.window().grab();
            if (popup) {
                QPainter painter(&picture);
                painter.drawPixmap(popup->mapToGlobal(QPoint()) - run.window().mapToGlobal(QPoint()),
                                   popup->grab());
            }
            QVERIFY(picture.save(QDir(folder).filePath(name + QStringLiteral(".png"))));
        };
        const auto visibleTitles = [](const QMenu* menu) {
            QStringList titles;
            for (const QAction* action : menu->actions())
                if (action->isVisible())
                    titles << action->text();
            return titles;
        };
        for (QAction* entry : run.window().menuBar()->actions()) {
            QMenu* menu = entry->menu();
            if (!menu || !entry->isVisible())
                continue;
            QStringList plain;
            for (const Qt::KeyboardModifiers held :
                 {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::ShiftModifier)}) {
                run.held = held;
                QTest::keyClick(&run.window(), keyboardAccessLetter(entry).at(0).toLower().toLatin1(),
                                Qt::AltModifier);
                QTRY_VERIFY(menu->isVisible());
                QTest::qWait(300);
                if (held == Qt::NoModifier || visibleTitles(menu) != plain)
                    shot(QStringLiteral("menu-") + menu->objectName() +
                             (held == Qt::NoModifier ? QString() : QStringLiteral("-shift")),
                         menu);
                plain = visibleTitles(menu);
                QTest::keyClick(menu, Qt::Key_Escape);
                QTRY_VERIFY(!menu->isVisible());
            }
            run.held = Qt::NoModifier;
        }
        const QStringList tabs{"current", "archives", "statements", "edocuments"};
        for (int tag = 1; tag <= 4; ++tag) {
            run.selectFirstPayment(tag);
            QTest::qWait(200);
            shot(QStringLiteral("toolbar-") + tabs.at(tag - 1));
        }
        run.windowController().tabsController().selectTag(ZVNTabViewController5::currentPaymentsTag);
        QAction* customise = run.bar().registry().action(QStringLiteral("runToolbarCustomizationPalette:"));
        QVERIFY(customise && customise->isEnabled());
        customise->trigger();
        auto* dialog = run.window().findChild<QDialog*>(QStringLiteral("toolbarCustomizeDialog"));
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->isVisible());
        QTest::qWait(200);
        shot(QStringLiteral("toolbar-customise"), dialog);
        dialog->reject();
        run.window().activateWindow();
        QTRY_VERIFY(run.bar().state().mainWindowIsKey);
        run.bar().revalidate();

        QAction* preferences = run.bar().registry().action(QStringLiteral("openPreferencesWindow:"));
        QVERIFY(preferences && preferences->isEnabled());
        preferences->trigger();
        auto* window = run.window().findChild<QDialog*>(QStringLiteral("preferencesWindow"));
        QVERIFY(window);
        QTRY_VERIFY(window->isVisible());
        auto* pages = window->findChild<QTabWidget*>();
        QVERIFY(pages);
        for (int page = 0; page < pages->count(); ++page) {
            pages->setCurrentIndex(page);
            QTest::qWait(200);
            QVERIFY(window->grab().save(
                QDir(folder).filePath(QStringLiteral("preferences-%1.png").arg(page + 1))));
        }
        window->reject();
    }
};

ZV_TEST_CLASS(MenuKeyboardAccess)
#include "tst_MenuKeyboardAccess.moc"
