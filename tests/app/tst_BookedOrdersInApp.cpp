// The independent check of the statements matching, in the running application off-screen: a binder's
// orders are written by the pain.001 writer, tests/panes/book_orders.py (Python's standard library only)
// books that file as a bank would into camt.053.001.04 and .08 statements (one entry per payment; one batch
// entry per block whose details come only in a camt.054 notification), xmllint finds every file valid
// against the schemas in ../shared, and the files are read with the File menu's "Read Bank Files…", the
// notification of one version before its statement and that of the other after it. Every debit of the
// store then returns the order and payments the script booked, to the cent, and the reference statements
// of ../shared find none of the binder's payments.
#include "../panes/StatementBookingFixture.h"
#include "TestMain.h"
#include "app/ApplicationShell.h"
#include "app/ZVNAppController.h"
#include "app/ZVNAppServices.h"
#include "app/ui/ZVNAppWindows.h"
#include "app/ui/ZVNBinderManagementWindows.h"
#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "database/ZVNDocumentsManager.h"
#include "database/ZVNSharedBankEntries.h"
#include "foundation/PathUtilities.h"
#include "mainwindow/ui/ZVNFileCommandsMenu.h"
#include "mainwindow/ui/ZVNMyAccountsAbstractsView.h"
#include "mainwindow/ui/ZVNWindow.h"
#include "mainwindow/ui/ZVNWindowController.h"
#include "panes/ZVNStatementMatcher.h"
#include "statements/iso20022/ZVNCamt053Parser.h"

#include <QAction>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct BookedOrdersRun
{
    ZVNAppController controller;
    ZVNAppServices services{controller};
    ZVNAppWindows windows{&ApplicationShell::createMainWindow};
    BookedOrdersRun() { controller.setWindows(&windows); }
};

// One debit the script booked: in which file, under which reference, of which account and amount, and the
// end-to-end identifiers of the payments it books.
struct BookedDebit
{
    QString file;
    QString reference;
    QString iban;
    QString amount;
    QStringList endToEndIds;
};

QString bookedOrdersCents(const std::optional<Decimal>& amount)
{
    return amount ? amount->toString(2, Decimal::RoundingMode::Bankers) : QString();
}

} // namespace

class BookedOrdersInApp : public QObject
{
    Q_OBJECT
    std::unique_ptr<BookedOrdersRun> run;
    QTemporaryDir folder;

    ZVNWindowController& window() const
    {
        return *qobject_cast<ZVNWindow*>(run->windows.mainWindowWidget())->controller();
    }
    ZVNData& binder() const { return run->controller.currentDocument()->zvnData(); }

    // "Read Bank Files…" on the files; the alert's text.
    QString readBankFiles(const QStringList& paths)
    {
        ZVNFileCommandsMenu* menu = ZVNFileCommandsMenu::of(window());
        if (!menu)
            return QString();
        menu->setFilesChooser([paths] { return paths; });
        menu->actionNamed(QStringLiteral("readBankFilesAction"))->trigger();
        QMessageBox* alert = menu->lastAlert();
        if (!alert)
            return QString();
        const QString text = alert->informativeText();
        alert->close();
        return text;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(folder.isValid());
        ZVNDocumentsManager::sharedDocumentsManager().closeAllDocuments();
        QDir(defaultDatabasePath()).removeRecursively();
        run = std::make_unique<BookedOrdersRun>();
        run->controller.applicationDidFinishLaunching();
        ZVNFirstBinderWindow* first = run->windows.firstBinderWindow();
        QVERIFY(first);
        first->nameField()->setText(QStringLiteral("Orders"));
        first->createDocument();
        QVERIFY(run->controller.currentDocument());
        run->windows.mainWindowWidget()->resize(1280, 800);
        run->windows.mainWindowWidget()->show();
        QVERIFY(QTest::qWaitForWindowExposed(run->windows.mainWindowWidget()));
        for (const auto& [name, clearing, iban] :
             {std::tuple{"Household", "4835", bookingtest::household}, std::tuple{"Business", "230", bookingtest::business}})
            binder().allMyAccounts().append(
                bookingtest::account(QString::fromLatin1(name), QString::fromLatin1(clearing), iban));
        binder().indexMyAccounts(binder().allMyAccounts());
    }

    void cleanupTestCase()
    {
        if (run && run->controller.applicationShouldTerminate() != ZVNAppController::TerminateReply::Cancel)
            run->controller.applicationWillTerminate();
        run.reset();
    }

    void bookedOrdersComeBackMatched()
    {
        ZV_REQUIRE_SHARED(schemas, QStringLiteral("data/samples/xsd"));
        const QString xmllint = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
        if (xmllint.isEmpty())
            QSKIP("xmllint not found (Debian package libxml2-utils): the booked files cannot be validated");

        // Four orders of the binder: two blocks of the household account on two days, one of the business
        // account with two equal payments, written in one file by the pain.001 writer.
        ZVNData& data = binder();
        const QDate day(2026, 11, 16);
        QHash<QString, qint64> orderOfPayment; // by end-to-end identifier, after the writer stamped them
        const QList<QList<std::shared_ptr<Payment>>> orders = {
            {bookingtest::transfer(data, "Household", "Hausverwaltung", "1850.00", day, "4200", "Rent"),
             bookingtest::transfer(data, "Household", "Garage", "980.10", day, "4200", "Car"),
             bookingtest::transfer(data, "Household", "Bäckerei", "0.05", day)},
            {bookingtest::transfer(data, "Household", "Zahnarzt", "312.40", day.addDays(3), "4300", "Health")},
            {bookingtest::transfer(data, "Business", "Lieferant", "123.45", day, "6000", "Goods"),
             bookingtest::transfer(data, "Business", "Lieferant", "123.45", day, "6000", "Goods")}};
        QList<std::shared_ptr<Payment>> all;
        for (const auto& order : orders)
            all += order;
        ZVNPain001 writer(all, false);
        QString rejected, error;
        const QString pain001 = writer.xmlStringNamed(QStringLiteral("orders.xml"), &rejected, &error);
        QVERIFY2(!pain001.isEmpty(), qPrintable(error + rejected));
        for (qsizetype i = 0; i < orders.size(); ++i)
            bookingtest::stampOrder(data, orders.at(i), 21 + i);
        for (const auto& p : all) {
            QVERIFY(!p->endToEndId().isEmpty());
            orderOfPayment.insert(p->endToEndId(), *p->orderNumber());
        }
        const QString painPath = folder.filePath(QStringLiteral("orders.xml"));
        {
            QFile file(painPath);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.write(pain001.toUtf8()) > 0);
        }

        // The bank's side, in Python.
        const QString booked = folder.filePath(QStringLiteral("booked"));
        QVERIFY(QDir().mkpath(booked));
        QProcess python;
        python.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral(ZV_SOURCE_DIR "/tests/panes/book_orders.py"), painPath, booked});
        QVERIFY(python.waitForFinished(60000));
        QVERIFY2(python.exitCode() == 0, python.readAllStandardError().constData());
        QList<BookedDebit> debits;
        const QByteArray manifest = python.readAllStandardOutput();
        for (const QByteArray& line : manifest.split('\n')) {
            const QStringList fields = QString::fromUtf8(line).split(QLatin1Char('\t'));
            if (fields.size() == 5)
                debits.append({fields[0], fields[1], fields[2], fields[3], fields[4].split(QLatin1Char(','))});
        }
        // Each payment, and each block of the file, in two versions.
        QVERIFY2(debits.size() == 2 * (all.size() + bookingtest::blocksOfPain001(pain001).size()),
                 manifest.constData());

        // Each file valid against its schema.
        const QStringList files = QDir(booked).entryList({QStringLiteral("*.xml")}, QDir::Files, QDir::Name);
        QCOMPARE(files.size(), 6);
        for (const QString& name : files) {
            const QString schema =
                QRegularExpression(QStringLiteral("camt\\.05[34]\\.001\\.0[48]")).match(name).captured(0);
            QProcess lint;
            lint.start(xmllint, {QStringLiteral("--noout"), QStringLiteral("--schema"),
                                 QDir(schemas).filePath(schema + QStringLiteral(".xsd")), QDir(booked).filePath(name)});
            QVERIFY(lint.waitForFinished(60000));
            QVERIFY2(lint.exitCode() == 0, qPrintable(name + QLatin1Char(' ') + lint.readAllStandardError()));
        }

        // Read as the user does: version 4's notification before its statement, version 8's after it.
        const auto path = [&booked](const char* name) { return QDir(booked).filePath(QString::fromLatin1(name)); };
        const QString alert = readBankFiles({path("batch-camt.054.001.04.xml"), path("batch-camt.053.001.04.xml"),
                                             path("per-payment-camt.053.001.04.xml"),
                                             path("per-payment-camt.053.001.08.xml"), path("batch-camt.053.001.08.xml"),
                                             path("batch-camt.054.001.08.xml")});
        QVERIFY2(!alert.contains(QStringLiteral("not read")), qPrintable(alert));
        QVERIFY2(alert.contains(QStringLiteral("batch-camt.054.001.04.xml: notification read: the references of 3 "
                                               "bookings are kept")),
                 qPrintable(alert));

        // Every debit returns the order and payments booked, to the cent; each file books every payment once.
        const ZVNSharedBankEntries& store = ZVNSharedBankEntries::sharedBankEntries();
        QHash<QString, ZVNBankEntryPtr> byReference;
        for (const ZVNBankEntryPtr& entry : store.allBankEntries())
            byReference.insert(entry->acctSvcrRef(), entry);
        const ZVNStatementMatcher matcher(data);
        QHash<QString, QStringList> paidPerFile;
        for (const BookedDebit& debit : debits) {
            const ZVNBankEntryPtr entry = byReference.value(debit.reference);
            QVERIFY2(entry, qPrintable(debit.reference));
            QCOMPARE(bookedOrdersCents(entry->amount()), debit.amount);
            const ZVNStatementMatcher::Match match = matcher.matchForEntry(*entry);
            QVERIFY2(match.matched(), qPrintable(debit.file + QLatin1Char(' ') + debit.reference));
            QStringList identifiers;
            Decimal paid;
            for (const auto& p : match.payments) {
                identifiers << p->endToEndId();
                paid = paid - *p->amount();
            }
            identifiers.sort();
            QStringList expected = debit.endToEndIds;
            expected.sort();
            QCOMPARE(identifiers, expected);
            QCOMPARE(paid.toString(2, Decimal::RoundingMode::Bankers), debit.amount);
            QCOMPARE(match.orderNumber, std::optional<qint64>(orderOfPayment.value(expected.first())));
            QCOMPARE(match.how, debit.file.startsWith(QLatin1String("batch")) && expected.size() > 1
                                    ? ZVNStatementMatcher::How::batch
                                    : ZVNStatementMatcher::How::endToEndId);
            paidPerFile[debit.file] += identifiers;
        }
        QStringList everyPayment = orderOfPayment.keys();
        everyPayment.sort();
        QCOMPARE(paidPerFile.size(), 4);
        for (auto it = paidPerFile.begin(); it != paidPerFile.end(); ++it) {
            it->sort();
            QCOMPARE(*it, everyPayment);
        }

        if (const QString shots = qEnvironmentVariable("ZV_SCREENSHOT_DIR"); !shots.isEmpty()) {
            window().tabActions().at(2)->trigger();
            auto& tab = *qobject_cast<ZVNMyAccountsAbstractsView*>(window().myAccsAbstractsVC());
            tab.selectAccount(QStringLiteral("Household"));
            tab.setYearQuarter(QStringLiteral("2026"), QStringLiteral("all"));
            QTest::qWait(200);
            run->windows.mainWindowWidget()->grab().save(QDir(shots).filePath(QStringLiteral("booked-orders-matched.png")));
        }
    }

    // The reference statements of other banks find none of these payments.
    void referenceStatementsMatchNothing()
    {
        ZV_REQUIRE_SHARED(samples, QStringLiteral("data/samples/camt053"));
        const ZVNStatementMatcher matcher(binder());
        int debits = 0;
        QDirIterator it(samples, {QStringLiteral("*.xml")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            ZVNCamt053Parser reader(ZVNISO20022Parser::Source::xmlFilePath(it.next()));
            reader.setReportsToErrorLog(false);
            if (!reader.parse())
                continue;
            for (const BankEntryRecord& record : reader.bankEntries()) {
                const ZVNBankEntryPtr entry = ZVNBankEntry::bankEntryWithRecord(record);
                debits += entry->isAmountNegative();
                QVERIFY2(!matcher.matchForEntry(*entry).matched(), qPrintable(it.filePath()));
            }
        }
        QVERIFY(debits > 0);
    }
};

ZV_TEST_CLASS(BookedOrdersInApp)
#include "tst_BookedOrdersInApp.moc"
