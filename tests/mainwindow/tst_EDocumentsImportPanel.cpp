// The E-Documents tab's import panel takes folders as well as files: Open with a folder chosen takes the
// folder (Qt's own panel would enter it), and the tab imports the PDFs found below it as a drop of them.
#include "ExportServicesFake.h"
#include "TestMain.h"
#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "connection/ZVNEDocumentsImport.h"
#include "database/ZVNEDocumentsManager.h"
#include "foundation/Localization.h"
#include "mainwindow/ui/ZVNEDocumentsView.h"
#include "mainwindow/ui/ZVNFilesAndFoldersDialog.h"
#include "mainwindow/ui/ZVNWindow.h"
#include "mainwindow/ui/ZVNWindowController.h"
#include "model/ExportServices.h"
#include "model/MyAccount.h"
#include "preferences/ZVNAppsPreferences.h"

#include <QAction>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The PDF made below prints this same IBAN in groups of four, while the imported record must carry
// it without spaces, as written here.
const QString importPanelIBAN = QStringLiteral("CH7500767000123456789");

// Gives the account the real import's answer on whether it takes dropped PDFs; other questions
// stay with the fake.
struct ImportPanelServices : ExportServicesFake
{
    bool acceptsDraggedEDocuments(const MyAccount& account) const override
    {
        return ZVNEDocumentsImport::acceptsDraggedEDocuments(account);
    }
};

// Creates the parent folders first, so a nested path works in a new temporary folder. Returns
// false if the file can't be opened or takes fewer bytes than given; an mkpath failure shows up as
// a failed open.
bool importPanelWrite(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Draws one page with one line of text. At 72 dots per inch a painter unit is one point.
QByteArray importPanelPdf(const QString& line)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner scope ends the painter and then the writer before the bytes are returned: the
        // PDF is complete only once painting has ended.
        QPdfWriter writer(&buffer);
        writer.setResolution(72);
        QPainter painter(&writer);
        painter.drawText(QPointF(60, 100), line);
    }
    return bytes;
}

} // namespace

class EDocumentsImportPanel : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this once before the test slots, so the isolated root is in place before the
    // shared store is first used.
    void initTestCase() { zvtest::isolatedRoot(); }

    // Open with a folder, or a folder and a file, chosen takes them as they are.
    void panelTakesFoldersAndFiles()
    {
        QTemporaryDir dir;
        QDir root(dir.path());
        QVERIFY(root.mkpath(QStringLiteral("picked")));
        // Four bytes are enough here, since the test looks at the chosen paths and not at the
        // content.
        QVERIFY(importPanelWrite(root.filePath(QStringLiteral("c.pdf")), "%PDF"));

        ZVNFilesAndFoldersDialog folder(nullptr, QStringLiteral("Import"), QStringLiteral("PDF (*.pdf)"));
        folder.setDirectory(root.path());
        folder.selectFile(QStringLiteral("picked"));
        // The dialog is not shown; accept() stands for a click on Open.
        folder.accept();
        QCOMPARE(folder.result(), int(QDialog::Accepted));
        QCOMPARE(folder.chosen(), QStringList{root.filePath(QStringLiteral("picked"))});

        ZVNFilesAndFoldersDialog both(nullptr, QStringLiteral("Import"), QStringLiteral("PDF (*.pdf)"));
        both.setDirectory(root.path());
        // Several names go into one string, each in quotes and separated by a space, as in the
        // file name field of Qt's dialog.
        both.selectFile(QStringLiteral("\"picked\" \"c.pdf\""));
        both.accept();
        QCOMPARE(both.result(), int(QDialog::Accepted));
        QStringList chosen = both.chosen();
        // The order of the chosen paths is not part of the check, so both sides are sorted:
        // "c.pdf" comes before "picked".
        chosen.sort();
        QCOMPARE(chosen, (QStringList{root.filePath(QStringLiteral("c.pdf")), root.filePath(QStringLiteral("picked"))}));
    }

    // A folder chosen in the tab's panel: its BCV PDF (two levels down) is imported and leaves the folder,
    // the text beside it is left alone, and the result is told as for a drop of that one PDF.
    void folderChosenInTheTabIsImported()
    {
        QTemporaryDir folder;
        ZVNAppsPreferences preferences{folder.filePath(QStringLiteral("prefs"))};
        ImportPanelServices services;
        ExportServices::install(&services);
        // A failing check returns from the slot at once, so the guard withdraws the pointer to the
        // local services on that path too. It is declared after them and so runs before they are
        // destroyed.
        const auto uninstall = qScopeGuard([] { ExportServices::install(nullptr); });
        auto data = std::make_shared<ZVNData>();
        auto account = MyAccount::create();
        account->setMyAccountName(QStringLiteral("Compte courant"));
        account->setMyClearing(QStringLiteral("767"));
        account->setMyAccount(importPanelIBAN);
        account->setMyIBAN(importPanelIBAN);
        data->allMyAccounts() = {account};
        data->indexMyAccounts(data->allMyAccounts());
        data->setAllMyAccountsMenuItems(ZVNData::menuItemsForMenuItemsTitles({QStringLiteral("Compte courant")}));
        // The test sets no bank name itself; the import below relies on the account being
        // recognised as a BCV one.
        QCOMPARE(account->myBank(), QStringLiteral("BCV"));
        ZVNEDocumentsManager& store = ZVNEDocumentsManager::sharedEDocumentsManager();
        store.setSkipSaving(true);
        const ZVNData* binder = data.get();
        // The provider holds a plain pointer into data, and the store is shared by the whole
        // process, so the guard must clear the provider before data goes.
        ZVNEDocumentsManager::setCurrentDataProvider([binder] { return binder; });
        const auto forget = qScopeGuard([] { ZVNEDocumentsManager::setCurrentDataProvider({}); });

        auto document = std::make_unique<ZVNDocument>();
        document->setFileURL(folder.filePath(QStringLiteral("Household.ZVda")));
        document->setZvnData(data);
        document->makeWindowControllers();
        std::unique_ptr<ZVNWindow> window = ZVNWindowController::createMainWindow(preferences);
        ZVNWindowController& controller = *window->controller();
        controller.setDocument(document.get());
        // Declared after the window and the document, so the controller lets go of the document
        // while both still exist.
        const auto detach = qScopeGuard([&controller] { controller.setDocument(nullptr); });
        window->show();
        auto* view = qobject_cast<ZVNEDocumentsView*>(controller.eDocumentsVC());
        QVERIFY(view);
        controller.tabActions().at(3)->trigger();

        const int year = QDate::currentDate().year();
        const QString picked = folder.filePath(QStringLiteral("bank mail"));
        const QString pdf =
            QDir(picked).filePath(QStringLiteral("2026/march/0012345678_%1-03-31_Releve_BCV9001.pdf").arg(year));
        const QString notes = QDir(picked).filePath(QStringLiteral("notes.txt"));
        // With the year 2026 the file is named 0012345678_2026-03-31_Releve_BCV9001.pdf; its last
        // part, BCV9001, is the unique ID looked up after the import.
        QVERIFY(importPanelWrite(pdf, importPanelPdf(QStringLiteral("Relevé IBAN CH75 0076 7000 1234 5678 9"))));
        QVERIFY(importPanelWrite(notes, "keep me"));
        // Replaces the panel, which would wait for a user, and returns the folder itself rather
        // than the files in it.
        view->setFilesChooser([picked] { return QStringList{picked}; });
        QStringList alerts;
        view->setAlertHandler([&alerts](const QString&, const QString& message) { alerts << message; });
        QAction* import = view->action(QStringLiteral("importEDocumentsAction"));
        QVERIFY(import);
        import->trigger();
        // Comparing the whole list also proves that there was a single message, so notes.txt
        // caused no second one.
        QCOMPARE(alerts, QStringList{localizedMiscString(QStringLiteral("eDocumentImportedOne"))});
        const ZVNEDocumentPtr imported = store.eDocumentForUniqueID(QStringLiteral("BCV9001"));
        QVERIFY(imported);
        QCOMPARE(imported->accountForBankConnectionAsDirectory(), importPanelIBAN);
        QVERIFY(QFileInfo::exists(imported->pdfPath()));
        QVERIFY(!QFileInfo::exists(pdf));
        QVERIFY(QFileInfo::exists(notes));
        // The store outlives this slot, so the imported record is taken out again.
        store.deleteEDocuments({imported});
    }
};

ZV_TEST_CLASS(EDocumentsImportPanel)
#include "tst_EDocumentsImportPanel.moc"
