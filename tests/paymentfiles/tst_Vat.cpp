// The quarterly VAT folder: the menu's four periods before today, the range texts and folder names; one
// account's folder from a fixture quarter (payments on three days, one refused, one of another quarter and
// one of another account; two bills; statement entries; e-documents with an unreadable one), read back by
// poppler: the per-day totals of the payments PDF add up to the quarter's payments to the cent, and the
// page counts equal those of the parts joined; the failed steps told; and clearing, which takes away only
// what an export wrote, so a user's own file in the folder survives a second export.
#include "TestMain.h"
#include "binder/ZVNData.h"
#include "binder/ZVNDocPrefs.h"
#include "binder/ZVNPdfOcrManager.h"
#include "bills/ZVNPrintController.h"
#include "database/ZVNBankEntry.h"
#include "foundation/DataTreePaths.h"
#include "foundation/ErrorFactory.h"
#include "foundation/Localization.h"
#include "model/MyAccount.h"
#include "model/kinds/PaymentQRMANUAL.h"
#include "paymentfiles/accounting/ZVNVatExporter.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Builds a small binder in memory, exports VAT folders from it and checks the files on disk.
// VatFixture makes two accounts and the payments of vatRows, then installs services that feed
// ZVNVatExporter from its own lists and record what the accounting step receives. The services
// belong to the exporter class, not to one exporter, so a slot that wants others installs them
// after building its fixture, and the fixture's destructor puts the defaults back. The period and
// name slots need no fixture, as they call static functions only.
const QString vatIban = QStringLiteral("CH9300762011623852957");
// The account of "Savings". Its single payment lies in the same quarter, so only the account can
// keep it out of the folder of "Main".
const QString vatOtherIban = QStringLiteral("CH5604835012345678009");

// One payment as plain literals. The fixture builds its payments from these rows and
// accountingFileOfTheQuarter computes its expected sum from them, so a changed row moves both, but
// not the totals and names written out in accountFolder.
struct VatRow
{
    // Serves as beneficiary, as bill name and as key for VatFixture::payment(), which returns the
    // first match, so names have to stay unique.
    const char* name;
    const char* date;
    // Kept as text and parsed by Decimal, so no binary rounding gets into sums compared to the
    // cent.
    const char* amount;
    // Has to be one of the account names the fixture's constructor creates.
    const char* account;
    bool refused;
};

// Q1 2024 of "Main": three days; "Refused" is booked but printed nowhere; "April" and "Other" are not
// this folder's.
const VatRow vatRows[] = {
    {"Rent", "2024-01-15", "1200.05", "Main", false},   {"Shop", "2024-01-15", "0.10", "Main", false},
    {"Garage", "2024-02-29", "333.33", "Main", false},  {"Power", "2024-03-31", "98.52", "Main", false},
    {"Refused", "2024-03-01", "50.00", "Main", true},   {"April", "2024-04-01", "7.00", "Main", false},
    {"Other", "2024-02-01", "11.00", "Savings", false},
};

// A PDF of `pages` pages with a line of text each.
bool vatWritePdf(const QString& path, int pages, const QString& text)
{
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    QPainter painter(&writer);
    // The painter is not active when the file could not be opened for writing.
    if (!painter.isActive())
        return false;
    for (int page = 0; page < pages; ++page) {
        // The writer starts with a page already open, so a new one is asked for only from the
        // second on; otherwise a blank page would upset the page counts.
        if (page > 0)
            writer.newPage();
        // The page number goes into the text, so a joined PDF shows not only which document a page
        // came from but also its place, as in "Rent 2".
        painter.drawText(QPointF(200, 200), QStringLiteral("%1 %2").arg(text).arg(page + 1));
    }
    return painter.end();
}

QString vatTool(const char* name)
{
    // Searches the PATH and gives an empty string when the tool is not there, which accountFolder
    // uses to skip itself.
    return QStandardPaths::findExecutable(QString::fromLatin1(name));
}

// Reads the count from the "Pages:" line of pdfinfo. Without such a line, for a missing or
// unreadable file, it returns -1, which matches no expected count.
int vatPdfPages(const QString& path)
{
    QProcess info;
    info.start(vatTool("pdfinfo"), {path});
    info.waitForFinished(60000);
    const QRegularExpression pages(QStringLiteral("^Pages:\\s+(\\d+)"), QRegularExpression::MultilineOption);
    const auto match = pages.match(QString::fromUtf8(info.readAllStandardOutput()));
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

QString vatPdfText(const QString& path)
{
    QProcess text;
    // With -layout an amount stays on the line of its currency, which the search for the totals
    // relies on; the final "-" sends the text to standard output.
    text.start(vatTool("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    text.waitForFinished(60000);
    return QString::fromUtf8(text.readAllStandardOutput());
}

// The installed services hold a pointer to this object, so it has to outlive the exports that use
// them. Build it first in a slot; its destructor withdraws them.
struct VatFixture
{
    QTemporaryDir desktop;
    QTemporaryDir files;
    ZVNData data;
    // Shares its payment objects with the binder, so a status the export sets can be read here
    // through payment().
    PaymentList payments;
    // What the accounting writer was handed, and what it wrote.
    PaymentList booked;
    QString plugin;
    // This list and the two below are what the services hand out. They are empty until
    // fillEverything() and are read at the time of the call, so a test may change them after
    // construction.
    QStringList eDocuments;
    QStringList statements;
    QList<ZVNBankEntryPtr> entries;

    VatFixture()
    {
        const char* names[] = {"Main", "Savings"};
        const QString ibans[] = {vatIban, vatOtherIban};
        for (int i = 0; i < 2; ++i) {
            auto account = MyAccount::create();
            account->setMyAccountName(QString::fromLatin1(names[i]));
            account->setMyIBAN(ibans[i]);
            account->setMyName(QStringLiteral("Muster AG"));
            data.allMyAccounts().append(account);
        }
        // Runs after the loop because it indexes the finished list.
        data.indexMyAccounts(data.allMyAccounts());
        for (const auto& row : vatRows) {
            auto payment = Entry::create<PaymentQRMANUAL>();
            payment->setBeneficiary(QString::fromLatin1(row.name));
            payment->setBenName(QString::fromLatin1(row.name));
            // All payments carry the same number, so only their dates can split them into the
            // daily prints.
            payment->setOrderNumber(7);
            payment->setDate(QDateTime(QDate::fromString(QString::fromLatin1(row.date), Qt::ISODate), QTime(12, 0)));
            // Noon leaves room for the hour taken off: the order date stays on the payment's day.
            // From midnight, the payment of 1 April would get an order date of 31 March, in the
            // other quarter.
            payment->setOrderDate(payment->date().addSecs(-3600));
            payment->setAmount(Decimal::fromString(QString::fromLatin1(row.amount)).value());
            payment->setCurrency(QStringLiteral("CHF"));
            payment->setMyCurrency(QStringLiteral("CHF"));
            payment->setMyAccountName(QString::fromLatin1(row.account));
            // 12 is a payment done and 14 a refused one; booking raises them to 13 and 15, as
            // accountingFileOfTheQuarter checks.
            payment->setStatus(row.refused ? 14 : 12);
            payments << payment;
        }
        data.setAllPayments(payments);
        data.docPrefs()->setAccountingApp(QStringLiteral("Standard"));

        ZVNVatExporter::Services services;
        services.desktopPath = desktop.path();
        // Takes the place of the accounting writer: it keeps the list and program name it was
        // given and writes a real file, whose full name goes back through `written` because the
        // ending is added here.
        services.accounting = [this](const PaymentList& list, const QString& name, const QString& path,
                                     QString* written, ZVNError*) {
            booked = list;
            plugin = name;
            *written = path + QStringLiteral(".txt");
            QFile file(*written);
            return file.open(QIODevice::WriteOnly) && file.write("booked\n") > 0;
        };
        services.eDocuments = [this](const QString&, const QString& iban, const QString& year,
                                     const QString& quarter, ZVNVatExporter::EDocumentKind kind) {
            // Answers only for this account and period, so an exporter that asks with a wrong
            // IBAN, year or quarter gets nothing and the accountFolder slot fails.
            if (iban != vatIban || year != QLatin1String("2024") || quarter != QLatin1String("Q1"))
                return QStringList();
            return kind == ZVNVatExporter::EDocumentKind::All ? eDocuments : statements;
        };
        // The arguments come in another order than for the e-documents: year and quarter first,
        // the IBAN last. All three are strings, so the compiler would not notice a swap.
        services.bankEntries = [this](const QString& year, const QString& quarter, const QString& iban) {
            return iban == vatIban && year == QLatin1String("2024") && quarter == QLatin1String("Q1")
                       ? entries
                       : QList<ZVNBankEntryPtr>();
        };
        ZVNVatExporter::installServices(services);
    }
    // Without this the exporter class would keep functions that point to a destroyed fixture, and
    // a later slot could call them.
    ~VatFixture() { ZVNVatExporter::installServices(ZVNVatExporter::defaultServices()); }

    // Returns null for an unknown name; the callers dereference the result at once, so they may
    // only ask for names in vatRows.
    std::shared_ptr<Payment> payment(const char* name) const
    {
        for (const auto& p : payments)
            if (p->beneficiary() == QLatin1String(name))
                return p;
        return nullptr;
    }

    // Bills for Rent (2 pages), Garage (1) and Refused (1, never exported); e-documents of 1 and 2 pages
    // and a file that is no PDF; a statement as e-document; two statement entries.
    bool fillEverything()
    {
        // The application's bills folder, not one of the fixture's temporary ones: each call
        // writes the same three file names there again.
        const QString bills = billsPDFFolderPath();
        // The page counts give a mistake away: Rent and Garage make 3 pages, with the refused bill
        // it would be 4.
        const std::pair<const char*, int> billed[] = {{"Rent", 2}, {"Garage", 1}, {"Refused", 1}};
        for (const auto& [name, pages] : billed) {
            const QString file = QStringLiteral("%1.pdf").arg(QString::fromLatin1(name));
            if (!vatWritePdf(QDir(bills).filePath(file), pages, QString::fromLatin1(name)))
                return false;
            // The index gets the bare file name; the folder is not part of it.
            data.pdfOcrManager()->indexPaymentWithPdfFileName(*payment(name), file);
        }
        const QString first = files.filePath(QStringLiteral("advice.pdf"));
        const QString second = files.filePath(QStringLiteral("notice.pdf"));
        const QString broken = files.filePath(QStringLiteral("broken.pdf"));
        const QString extract = files.filePath(QStringLiteral("extract.pdf"));
        // Closed when the function returns, so its text is on disk before an export reads it.
        QFile junk(broken);
        if (!vatWritePdf(first, 1, QStringLiteral("advice")) || !vatWritePdf(second, 2, QStringLiteral("notice")) ||
            !vatWritePdf(extract, 3, QStringLiteral("extract")) || !junk.open(QIODevice::WriteOnly) ||
            junk.write("not a PDF") < 0)
            return false;
        // The unreadable file stands in the middle, so the join has to carry on after it to reach
        // 1 + 2 = 3 pages.
        eDocuments = {first, broken, second};
        statements = {extract};
        // Debits carry a minus sign, which has to show up in the printed statement.
        for (const char* amount : {"-1200.05", "-333.33"}) {
            auto entry = std::make_shared<ZVNBankEntry>();
            entry->setAccount(vatIban);
            entry->setDate(QDateTime(QDate(2024, 2, 1), QTime(0, 0)));
            entry->setDateValue(QDateTime(QDate(2024, 2, 1), QTime(0, 0)));
            entry->setAmount(Decimal::fromString(QString::fromLatin1(amount)));
            entry->setDetailedText(QStringLiteral("Debit %1").arg(QString::fromLatin1(amount)));
            entries << entry;
        }
        return true;
    }
};

} // namespace

// Slots that export build a VatFixture each, so the folders written and the statuses changed by
// one do not reach the next.
class Vat : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { zvtest::isolatedRoot(); }

    void menuPeriods_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QStringList>("periods"); // "Qn yyyy", the latest first
        // The running quarter is not offered: on 2 January 2025 the list starts with the last
        // quarter of 2024.
        QTest::newRow("January") << QDate(2025, 1, 2) << QStringList{"Q4 2024", "Q3 2024", "Q2 2024", "Q1 2024"};
        QTest::newRow("May") << QDate(2024, 5, 15) << QStringList{"Q1 2024", "Q4 2023", "Q3 2023", "Q2 2023"};
        // Even on its last day the fourth quarter still counts as running, so Q3 comes first.
        QTest::newRow("December") << QDate(2024, 12, 31)
                                  << QStringList{"Q3 2024", "Q2 2024", "Q1 2024", "Q4 2023"};
    }
    void menuPeriods()
    {
        QFETCH(QDate, today);
        QFETCH(QStringList, periods);
        const auto entries = ZVNVatExporter::vatExportMenuTitles(today);
        QCOMPARE(entries.size(), 4);
        // Tags count from 1 and the list from 0, so tag 1 is the latest period. The look-ups by
        // tag have to agree with the list for the same day.
        for (int tag = 1; tag <= 4; ++tag) {
            const auto& entry = entries.at(tag - 1);
            QCOMPARE(entry.quarter + QLatin1Char(' ') + entry.year, periods.at(tag - 1));
            QCOMPARE(ZVNVatExporter::quarterForTag(tag, today), entry.quarter);
            QCOMPARE(ZVNVatExporter::yearForTag(tag, today), entry.year);
            QVERIFY(entry.title.contains(entry.year));
            QCOMPARE(ZVNVatExporter::vatMenuTitleForTag(tag, today), entry.title);
        }
        // Tags outside 1 to 4 give an empty string, just below the range as well as just above it.
        QCOMPARE(ZVNVatExporter::quarterForTag(0, today), QString());
        QCOMPARE(ZVNVatExporter::yearForTag(5, today), QString());
    }

    void periodsAndNames_data()
    {
        QTest::addColumn<QString>("quarter");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QString>("range");
        QTest::newRow("Q1 of a leap year") << "Q1" << QDate(2024, 1, 1) << QDate(2024, 3, 31)
                                           << QString::fromUtf8("01.01 \u2026 31.03 2024");
        QTest::newRow("Q2") << "Q2" << QDate(2024, 4, 1) << QDate(2024, 6, 30)
                            << QString::fromUtf8("01.04 \u2026 30.06 2024");
        QTest::newRow("Q3") << "Q3" << QDate(2024, 7, 1) << QDate(2024, 9, 30)
                            << QString::fromUtf8("01.07 \u2026 30.09 2024");
        QTest::newRow("Q4") << "Q4" << QDate(2024, 10, 1) << QDate(2024, 12, 31)
                            << QString::fromUtf8("01.10 \u2026 31.12 2024");
        // An unknown quarter gives today for both days and no range text, so callers cannot
        // recognise it by an invalid date.
        QTest::newRow("no quarter") << "Q5" << QDate::currentDate() << QDate::currentDate() << QString();
    }
    void periodsAndNames()
    {
        QFETCH(QString, quarter);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QString, range);
        QCOMPARE(ZVNVatExporter::firstDayOfQuarter(QStringLiteral("2024"), quarter), from);
        QCOMPARE(ZVNVatExporter::lastDayOfQuarter(QStringLiteral("2024"), quarter), to);
        QCOMPARE(ZVNVatExporter::rangeTextForQuarter(QStringLiteral("2024"), quarter), range);
    }

    // A binder's name never leads the folder elsewhere: one plain name, whatever it holds.
    void binderNameIsOneFileName_data()
    {
        QTest::addColumn<QString>("binder");
        QTest::addColumn<QString>("safe");
        QTest::newRow("plain") << "Muster AG"
                               << "Muster AG";
        QTest::newRow("separators") << "A/B\\C:D"
                                    << "A-B-C-D";
        // The slashes become hyphens and the dots in front go. The inner dots may stay, since
        // without a separator they name no parent folder.
        QTest::newRow("climbing") << "../../etc"
                                  << "-..-etc";
        // Nothing usable is left of this name, so a hyphen stands for it instead of an empty name.
        QTest::newRow("dots only") << ".."
                                   << "-";
        QTest::newRow("control") << QStringLiteral("a\nb")
                                 << "a-b";
    }
    void binderNameIsOneFileName()
    {
        QFETCH(QString, binder);
        QFETCH(QString, safe);
        QCOMPARE(ZVNVatExporter::safeFileName(binder), safe);
        const QString folder = ZVNVatExporter::vatDirectoryFor(QStringLiteral("/desk"), binder, "2024", "Q1");
        // The parent has to be the desktop folder itself: a separator left in the name would add a
        // level, and climbing would change the parent.
        QCOMPARE(QFileInfo(folder).path(), QStringLiteral("/desk"));
        QVERIFY(QFileInfo(folder).fileName().contains(safe));
    }

    // The whole folder of one account, read back by poppler.
    void accountFolder()
    {
        if (vatTool("pdfinfo").isEmpty() || vatTool("pdftotext").isEmpty())
            QSKIP("poppler-utils (pdfinfo, pdftotext) are needed to read the PDFs back");
        VatFixture fixture;
        QVERIFY(fixture.fillEverything());
        ZVNVatExporter exporter(fixture.data, QStringLiteral("Muster"), vatIban, QStringLiteral("2024"),
                                QStringLiteral("Q1"));
        ZVNError error;
        // Succeeds although broken.pdf cannot be read: one bad e-document is no failed step as
        // long as others can be joined.
        QVERIFY2(exporter.exportFilesGetError(&error), qPrintable(error.localizedDescription()));
        // The accounting file and five PDFs: payments, bills, statements, e-documents and the
        // statements among the e-documents.
        QCOMPARE(exporter.writtenFiles().size(), 6);
        for (const QString& path : exporter.writtenFiles()) {
            QCOMPARE(QFileInfo(path).path(), exporter.IBANPath());
            QVERIFY(QFileInfo(path).fileName().contains(exporter.dateRange()));
        }
        QCOMPARE(QFileInfo(exporter.IBANPath()).fileName(), vatIban);

        // Booked: every payment of the account and quarter, the refused one too; nothing else.
        QStringList booked;
        for (const auto& p : fixture.booked)
            booked << p->beneficiary();
        // Sorted because only the set of payments matters here, not the order in which they are
        // handed over.
        booked.sort();
        QCOMPARE(booked, (QStringList{"Garage", "Power", "Refused", "Rent", "Shop"}));
        QCOMPARE(fixture.plugin, QStringLiteral("Standard"));

        const QDir folder(exporter.IBANPath());
        // fileNameForKey() gives the name without its ending, so the ending is added here.
        const auto pdf = [&](const char* key) {
            return folder.filePath(exporter.fileNameForKey(QString::fromLatin1(key)) + QStringLiteral(".pdf"));
        };
        // Payments: one print per day (15.01, 29.02, 31.03), the refused payment on none; each day's total
        // read from the pages, and together the quarter's payments to the cent.
        const QString paymentsText = vatPdfText(pdf("vatPaymentsPDFFileName"));
        QVERIFY(!paymentsText.contains(QStringLiteral("Refused")));
        int printedPages = 0;
        for (const char* day : {"15.01.2024", "29.02.2024", "31.03.2024"})
            QVERIFY2(paymentsText.contains(QString::fromLatin1(day)), day);
        Decimal printed = *Decimal::fromString(QStringLiteral("0"));
        // Finds an amount at the end of a line after CHF, such as 1'200.15, with either kind of
        // apostrophe between the thousands.
        const QRegularExpression total(QStringLiteral("CHF\\s+([0-9'’]+\\.\\d\\d)\\s*$"),
                                       QRegularExpression::MultilineOption);
        // pdftotext ends each page with a form feed; skipping empty parts drops the piece after
        // the last one.
        for (const QString& page : paymentsText.split(QLatin1Char('\f'), Qt::SkipEmptyParts)) {
            const auto match = total.match(page);
            if (!match.hasMatch())
                continue;
            ++printedPages;
            QString amount = match.captured(1);
            // The apostrophes go before parsing, so that Decimal gets plain digits.
            amount.remove(QLatin1Char('\'')).remove(QChar(0x2019));
            printed = printed + *Decimal::fromString(amount);
        }
        QCOMPARE(printedPages, 3);
        // The days give 1200.05 + 0.10 = 1200.15, then 333.33 and 98.52, together 1632.00. With
        // the refused payment it would be 1682.00.
        QVERIFY2(printed.toString(2, Decimal::RoundingMode::Bankers) == QLatin1String("1632.00"),
                 qPrintable(paymentsText));
        QCOMPARE(vatPdfPages(pdf("vatPaymentsPDFFileName")), 3);

        // Bills: Rent's two pages, then Garage's; the refused payment's bill is not there.
        QCOMPARE(vatPdfPages(pdf("vatPaymentsBillsPDFFileName")), 3);
        const QString billsText = vatPdfText(pdf("vatPaymentsBillsPDFFileName"));
        // "Rent 2" is on the last page of that bill, so finding it before "Garage 1" shows that
        // the bills are joined whole and in payment order.
        QVERIFY(billsText.indexOf(QStringLiteral("Rent 2")) < billsText.indexOf(QStringLiteral("Garage 1")));
        QVERIFY(!billsText.contains(QStringLiteral("Refused")));

        // Statements printed; e-documents joined, the unreadable file passed over.
        QVERIFY(vatPdfText(pdf("vatAbstractsPDFFileName")).contains(QStringLiteral("Debit -333.33")));
        QCOMPARE(vatPdfPages(pdf("vatEDocumentsPDFFileName")), 3);
        // These three pages come from extract.pdf, which the service returns for the other kind of
        // e-document.
        QCOMPARE(vatPdfPages(pdf("vatEDocumentsAbstractsPDFFileName")), 3);
    }

    // With the application's own accounting exporter and its "Standard" description: the file's amounts
    // add up to the quarter's payments of the account to the cent, the refused one included, and every one
    // of them is booked afterwards (13, the refused one 15); other quarters and accounts stay as they were.
    void accountingFileOfTheQuarter()
    {
        VatFixture fixture;
        ZVNVatExporter::Services services;
        services.desktopPath = fixture.desktop.path();
        // Replaces the fixture's services, whose accounting function would only write a fixed word
        // and leave the statuses alone.
        ZVNVatExporter::installServices(services);
        ZVNVatExporter exporter(fixture.data, QStringLiteral("Muster"), vatIban, "2024", "Q1");
        ZVNError error;
        // The accounting step is called by itself here, so its folder has to be made first.
        QVERIFY(exporter.createDirectoriesGetError(&error));
        QVERIFY2(exporter.exportForAccountingGetError(&error), qPrintable(error.localizedDescription()));
        QCOMPARE(exporter.writtenFiles().size(), 1);
        const QString path = exporter.writtenFiles().first();
        QCOMPARE(QFileInfo(path).fileName(), exporter.accountingFileBaseName() + QStringLiteral(".txt"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        Decimal written = *Decimal::fromString(QStringLiteral("0"));
        int lines = 0;
        for (const QString& line : QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
            const QStringList fields = line.split(QLatin1Char('\t'));
            QVERIFY2(fields.size() > 4, qPrintable(line));
            // The amount is the fifth of the tab-separated fields.
            const auto amount = Decimal::fromString(fields.at(4));
            QVERIFY2(amount, qPrintable(line));
            written = written + *amount;
            ++lines;
        }
        Decimal expected = *Decimal::fromString(QStringLiteral("0"));
        int count = 0;
        for (const auto& row : vatRows) {
            const QDate day = QDate::fromString(QString::fromLatin1(row.date), Qt::ISODate);
            // The condition is written out instead of asking the exporter, so the expected sum
            // does not depend on the code under test: five rows, 1682.00 in all.
            if (QLatin1String(row.account) == QLatin1String("Main") && day.year() == 2024 && day.month() <= 3) {
                expected = expected + *Decimal::fromString(QString::fromLatin1(row.amount));
                ++count;
            }
        }
        QCOMPARE(lines, count);
        QCOMPARE(written.toString(2, Decimal::RoundingMode::Bankers), expected.toString(2, Decimal::RoundingMode::Bankers));
        QCOMPARE(fixture.payment("Rent")->status().value_or(0), 13);
        QCOMPARE(fixture.payment("Refused")->status().value_or(0), 15);
        QCOMPARE(fixture.payment("April")->status().value_or(0), 12);
        QCOMPARE(fixture.payment("Other")->status().value_or(0), 12);
    }

    // Empty sections fail and are told, the others are written all the same; the self-booking program gets
    // no accounting file.
    void failuresAreTold_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("iban");
        QTest::addColumn<int>("written");
        QTest::addColumn<QList<int>>("codes");
        // The codes stand in the order of the steps: 104 for the statements, then 105 twice, for
        // the e-documents and for the statements among them. Accounting file, payments and bills
        // make the three files written.
        QTest::newRow("no entries, no e-documents") << "Standard" << vatIban << 3 << QList<int>{104, 105, 105};
        // One file fewer but the same codes: leaving out the accounting file is not told as a
        // failure.
        QTest::newRow("self-booking program") << "MacCompta Pro" << vatIban << 2 << QList<int>{104, 105, 105};
        // Here all six steps fail, so accounting (100), payments (102) and bills (103) are told as
        // well.
        QTest::newRow("account without payments")
            << "Standard" << QStringLiteral("CH0000000000000000000") << 0 << QList<int>{100, 102, 103, 104, 105, 105};
    }
    void failuresAreTold()
    {
        QFETCH(QString, program);
        QFETCH(QString, iban);
        QFETCH(int, written);
        QFETCH(QList<int>, codes);
        VatFixture fixture;
        fixture.data.docPrefs()->setAccountingApp(program);
        QVERIFY(fixture.fillEverything());
        // Emptied after filling, so the bills stay in place and only the statement and e-document
        // steps have nothing to work on.
        fixture.entries.clear();
        fixture.eDocuments.clear();
        fixture.statements.clear();
        ZVNVatExporter::Services services;
        services.desktopPath = fixture.desktop.path();
        services.accounting = [&fixture](const PaymentList& list, const QString&, const QString& path,
                                         QString* out, ZVNError* error) {
            // Recorded before the check for an empty list, so the end of the test can see what was
            // handed over even when this function fails.
            fixture.booked = list;
            if (list.isEmpty()) {
                *error = localizedErrorWithCode(100);
                return false;
            }
            *out = path + QStringLiteral(".txt");
            QFile file(*out);
            return file.open(QIODevice::WriteOnly) && file.write("x") == 1;
        };
        services.bankEntries = [](const QString&, const QString&, const QString&) { return QList<ZVNBankEntryPtr>(); };
        services.eDocuments = [](const QString&, const QString&, const QString&, const QString&,
                                 ZVNVatExporter::EDocumentKind) { return QStringList(); };
        ZVNVatExporter::installServices(services);

        ZVNVatExporter exporter(fixture.data, QStringLiteral("Muster"), iban, "2024", "Q1");
        QCOMPARE(exporter.shouldBeExportedForAccounting(), program != QLatin1String("MacCompta Pro"));
        ZVNError error;
        QVERIFY(!exporter.exportFilesGetError(&error));
        // One code stands for the whole export; the single failures can only be told apart in the
        // description, one line each in the order of the steps.
        QCOMPARE(error.code(), 2);
        QCOMPARE(exporter.writtenFiles().size(), written);
        QString expected;
        for (int code : codes)
            expected += localizedErrorWithCode(code).localizedDescription() + QLatin1Char('\n');
        QCOMPARE(error.localizedDescription(), expected);
        // An IBAN the binder does not know never gathers another account's payments.
        if (written == 0)
            QVERIFY(fixture.booked.isEmpty());
    }

    // A second export of the period takes away what the first wrote and writes afresh; the user's own
    // files, in the export folder and in an account folder, stay; folders left empty go.
    void clearingKeepsTheUsersFiles()
    {
        VatFixture fixture;
        QVERIFY(fixture.fillEverything());
        ZVNVatExporter first(fixture.data, QStringLiteral("Muster"), vatIban, "2024", "Q1");
        first.exportFilesGetError();
        ZVNVatExporter other(fixture.data, QStringLiteral("Muster"), vatOtherIban, "2024", "Q1");
        // The result is not checked: the fixture's services have no entries or e-documents for
        // this account, so some steps fail. It is enough that files were written.
        other.exportFilesGetError();
        QCOMPARE(first.writtenFiles().size(), 6);
        QVERIFY(!other.writtenFiles().isEmpty());

        const QString mine = QDir(first.IBANPath()).filePath(QStringLiteral("my notes.txt"));
        // One level higher, beside the account folders, so both levels of the clearing are tested.
        const QString mineAbove = QDir(first.vatDirectory()).filePath(QStringLiteral("receipt.pdf"));
        for (const QString& path : {mine, mineAbove}) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("the user's");
        }
        // Gets the binder's name and the period but no IBAN, so one call has to clear the folders
        // of both accounts.
        ZVNVatExporter::clearPreviousExportForYear(QStringLiteral("Muster"), "2024", "Q1");
        QVERIFY(QFile::exists(mine));
        QVERIFY(QFile::exists(mineAbove));
        for (const QString& path : first.writtenFiles() + other.writtenFiles())
            QVERIFY2(!QFile::exists(path), qPrintable(path));
        // Nothing of the user was in this account's folder, so the folder goes along with its
        // files.
        QVERIFY(!QFileInfo::exists(other.IBANPath()));
        QCOMPARE(QDir(first.IBANPath()).entryList(QDir::Files), QStringList{"my notes.txt"});

        // Another period's folder is not touched; with nothing of the user the whole folder goes.
        ZVNVatExporter again(fixture.data, QStringLiteral("Muster"), vatIban, "2024", "Q1");
        QVERIFY(again.exportFilesGetError());
        QCOMPARE(again.writtenFiles().size(), 6);
        QVERIFY(QFile::remove(mine));
        QVERIFY(QFile::remove(mineAbove));
        // Clearing the next quarter has to leave the files of the first quarter alone, although
        // the binder and year are the same.
        ZVNVatExporter::clearPreviousExportForYear(QStringLiteral("Muster"), "2024", "Q2");
        QVERIFY(QFileInfo::exists(again.writtenFiles().first()));
        ZVNVatExporter::clearPreviousExportForYear(QStringLiteral("Muster"), "2024", "Q1");
        QVERIFY(!QFileInfo::exists(again.vatDirectory()));
        // Removing empty folders has to stop below the desktop, even when the export folder was
        // the only thing on it.
        QVERIFY(QFileInfo(fixture.desktop.path()).isDir());
    }
};

ZV_TEST_CLASS(Vat)
#include "tst_Vat.moc"
