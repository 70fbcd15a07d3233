// links: zv_paymentfiles zv_panes zv_database zv_binder zv_bills zv_model zv_rules zv_foundation zv_platform Qt6::Widgets
// The exports for the bookkeeper. BM_PaymentsWorkbook: 20,000 archived payments as a SpreadsheetML
// workbook written to disk (target ≤ 1 s). BM_VatQuarter: one account's VAT folder of a quarter with
// 1,000 payments on 60 days, 200 of them with a one-page bill, 500 statement entries and 50 one-page
// e-documents, the previous export cleared first as the menu does (target ≤ 10 s). The accounting file is
// written by a plain stand-in here, so the figure is that of the PDFs and the folder.
#include "BenchMain.h"
#include "binder/ZVNData.h"
#include "binder/ZVNDocPrefs.h"
#include "binder/ZVNPdfOcrManager.h"
#include "database/ZVNBankEntry.h"
#include "foundation/DataTreePaths.h"
#include "model/MyAccount.h"
#include "model/kinds/PaymentQRMANUAL.h"
#include "paymentfiles/ZVNExcelExport.h"
#include "paymentfiles/ZVNExcelExportPayments.h"
#include "paymentfiles/accounting/ZVNVatExporter.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

namespace {

// Both benchmarks take their payments from benchPayments(). The workbook one turns them into bytes
// and writes them, over and over to the same file. The VAT one first builds a binder, its bills,
// e-documents and statement entries, then installs services that answer from these local lists,
// and times only clearing and exporting. This IBAN ties the account, the entries and the exporter
// together, so it must be the same in all three.
const QString benchIban = QStringLiteral("CH9300762011623852957");

// Everything follows from the running number, so each run gets the same payments. With 60 days, i
// = 45 is dated 45 days after the first, belongs to order 3 (1 + 45 / 20) and has the amount
// 55.45. The days must be more than 0, as they divide.
PaymentList benchPayments(int count, const QDate& first, int days)
{
    PaymentList payments;
    payments.reserve(count);
    for (int i = 0; i < count; ++i) {
        auto payment = Entry::create<PaymentQRMANUAL>();
        payment->setBeneficiary(QStringLiteral("Beneficiary %1").arg(i % 300));
        payment->setBenName(QStringLiteral("Beneficiary %1").arg(i % 300));
        payment->setMemo(QStringLiteral("Invoice %1").arg(i));
        payment->setDate(QDateTime(first.addDays(i % days), QTime(12, 0)));
        payment->setOrderNumber(1 + i / 20);
        // The cents are padded to two digits: i = 7 gives "17.07", where "17.7" would be ten times
        // the cents. The text is a plain number for every i, which the dereferencing relies on.
        payment->setAmount(*Decimal::fromString(QStringLiteral("%1.%2").arg(10 + i % 5000).arg(i % 100, 2, 10, QLatin1Char('0'))));
        payment->setCurrency(QStringLiteral("CHF"));
        payment->setMyCurrency(QStringLiteral("CHF"));
        payment->setMyAccountName(QStringLiteral("Main"));
        payment->setStatus(12);
        payments << payment;
    }
    return payments;
}

bool benchOnePagePdf(const QString& path, const QString& text)
{
    QPdfWriter writer(path);
    QPainter painter(&writer);
    // A path that cannot be opened shows here, as the painter then does not start. The page is
    // complete only after end(), so its result is the function's.
    if (!painter.isActive())
        return false;
    // At the 1200 dpi QPdfWriter starts with, 300 units are a quarter of an inch.
    painter.drawText(QPointF(300, 300), text);
    return painter.end();
}

void BM_PaymentsWorkbook(benchmark::State& state)
{
    const PaymentList payments = benchPayments(20000, QDate(2024, 1, 1), 365);
    const QList<ZVNExcelExportColumn> columns = {
        {QStringLiteral("status"), QStringLiteral("Status"), 20}, {QStringLiteral("date"), QStringLiteral("Date"), 70},
        {QStringLiteral("benName"), QStringLiteral("Name"), 160},  {QStringLiteral("amount"), QStringLiteral("Amount"), 80},
        {QStringLiteral("memo"), QStringLiteral("Memo"), 200},     {QStringLiteral("accDate"), QStringLiteral("Booked"), 70}};
    QTemporaryDir folder;
    for (auto _ : state) {
        const QByteArray data = ZVNExcelExportPayments(columns, payments).excelData();
        if (!ZVNExcelExport::writeExcelData(data, folder.filePath(QStringLiteral("payments.xls"))))
            state.SkipWithError("the workbook was not written");
        // Here a MB is 1,000,000 bytes; the last round's value stays.
        state.counters["MB"] = double(data.size()) / 1e6;
    }
}
BENCHMARK(BM_PaymentsWorkbook)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_VatQuarter(benchmark::State& state)
{
    QTemporaryDir desktop;
    QTemporaryDir files;
    ZVNData data;
    auto account = MyAccount::create();
    account->setMyAccountName(QStringLiteral("Main"));
    account->setMyIBAN(benchIban);
    data.allMyAccounts().append(account);
    data.indexMyAccounts(data.allMyAccounts());
    // 60 days from 2 January 2024 end on 1 March, so every payment falls into the exported first
    // quarter. The entries below run over 85 days, to 26 March, for the same reason.
    const PaymentList payments = benchPayments(1000, QDate(2024, 1, 2), 60);
    data.setAllPayments(payments);
    data.docPrefs()->setAccountingApp(QStringLiteral("Standard"));
    const QString bills = billsPDFFolderPath();
    for (int i = 0; i < 200; ++i) {
        const QString name = QStringLiteral("bill-%1.pdf").arg(i);
        if (!benchOnePagePdf(QDir(bills).filePath(name), name)) {
            state.SkipWithError("the bills were not made");
            return;
        }
        // Every fifth payment gets a bill, from payment 0 to payment 995, so bills and payments
        // without one are mixed through the list.
        data.pdfOcrManager()->indexPaymentWithPdfFileName(*payments.at(i * 5), name);
    }
    QStringList eDocuments;
    for (int i = 0; i < 50; ++i) {
        eDocuments << files.filePath(QStringLiteral("edoc-%1.pdf").arg(i));
        benchOnePagePdf(eDocuments.last(), eDocuments.last());
    }
    QList<ZVNBankEntryPtr> entries;
    for (int i = 0; i < 500; ++i) {
        auto entry = std::make_shared<ZVNBankEntry>();
        entry->setAccount(benchIban);
        entry->setDate(QDateTime(QDate(2024, 1, 2).addDays(i % 85), QTime(0, 0)));
        entry->setDateValue(entry->date());
        entry->setAmount(Decimal::fromString(QStringLiteral("-%1.25").arg(i)));
        // The balance drops by 1 from entry to entry and is not the sum of the amounts: entry 3
        // has -3.25 and 99997.75.
        entry->setBalance(Decimal::fromString(QStringLiteral("%1.75").arg(100000 - i)));
        entry->setDetailedText(QStringLiteral("Payment order %1\nBeneficiary %2\nReference 21 00000 00003 13947 14300 09017").arg(i).arg(i % 300));
        entries << entry;
    }
    ZVNVatExporter::Services services;
    services.desktopPath = desktop.path();
    // Writes one line per payment with its amount, and tells the exporter through "written" which
    // file that is, as the ending is added here.
    services.accounting = [](const PaymentList& list, const QString&, const QString& path, QString* written,
                             ZVNError*) {
        QByteArray text;
        for (const auto& payment : list)
            text += payment->amount()->toString(2, Decimal::RoundingMode::Bankers).toUtf8() + '\n';
        *written = path + QStringLiteral(".txt");
        QFile file(*written);
        return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
    };
    // The kind All gets the 50 documents, any other kind the first 12.
    services.eDocuments = [&eDocuments](const QString&, const QString&, const QString&, const QString&,
                                        ZVNVatExporter::EDocumentKind kind) {
        return kind == ZVNVatExporter::EDocumentKind::All ? eDocuments : eDocuments.mid(0, 12);
    };
    // Gives the same 500 entries whatever is asked; the returned QList shares its data, so handing
    // it out costs next to nothing.
    services.bankEntries = [&entries](const QString&, const QString&, const QString&) { return entries; };
    ZVNVatExporter::installServices(services);
    for (auto _ : state) {
        // Bench, year and quarter must be the same as those of the exporter below, or the folder
        // of the round before would stay.
        ZVNVatExporter::clearPreviousExportForYear(QStringLiteral("Bench"), QStringLiteral("2024"), QStringLiteral("Q1"));
        ZVNVatExporter exporter(data, QStringLiteral("Bench"), benchIban, QStringLiteral("2024"), QStringLiteral("Q1"));
        ZVNError error;
        if (!exporter.exportFilesGetError(&error))
            state.SkipWithError(qPrintable(error.localizedDescription()));
    }
    // The installed services hold references to the local lists, so they have to be replaced
    // before this function returns.
    ZVNVatExporter::installServices(ZVNVatExporter::defaultServices());
}
BENCHMARK(BM_VatQuarter)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir root;
    qputenv("ZOLVAN_ROOT", QFile::encodeName(root.path()));
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Drawing text into the PDFs needs fonts, and those need a Qt GUI application; the platform
    // set above lets it start without a display.
    QApplication app(argc, argv);
    return runBenchmarksAsTheApplicationStarts(argc, argv);
}
