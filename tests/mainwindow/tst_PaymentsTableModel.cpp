/*
 * Checks the payments table model through its public calls: what a cell shows, how it is styled,
 * how rows are summed, sorted and deleted, and how stored settings are read back. Small builders
 * make payments dated relative to one fixed instant, and the tests hand them to a locally built
 * model as its data source, after the columns where columns matter. Results are then read through
 * the model's own methods or through Qt's item roles. Expected words come partly from the
 * localization functions and partly as literals, so the language variable has to be set before the
 * rows are built.
 */
#include "TestMain.h"
#include "foundation/Localization.h"
#include "foundation/ZVNColors.h"
#include "foundation/ZVNFonts.h"
#include "mainwindow/PaymentsTableModel.h"
#include "model/PaymentCompleteness.h"
#include "model/kinds/PaymentBP.h"
#include "model/kinds/PaymentQR.h"
#include "model/kinds/PaymentSEPA.h"
#include "model/kinds/PaymentVB.h"
#include "model/kinds/PaymentVP.h"
#include "preferences/PaymentStatusDisplay.h"

#include <QColor>
#include <QFont>
#include <QTest>

namespace {

// Creation and due dates are offsets from this noon, and tests whose result depends on elapsed
// time pass it to the model with setFixedNow, so they give the same result on whatever day they
// run.
const QDateTime tableModelNow(QDate(2024, 6, 10), QTime(12, 0));

// The parse result is dereferenced without a check, so the text must be a valid decimal with a
// point, such as "1234.5".
Decimal tableModelAmount(const char* text)
{
    return *Decimal::fromString(QString::fromLatin1(text));
}

// Builds a payment with the least a table row needs. The creation date lies ten days before the
// fixed instant, far outside the two-hour window that makes a row bold, so a payment is not bold
// for being recent unless a test moves that date.
template <class Kind>
std::shared_ptr<Kind> tableModelPayment(qint64 serial, const char* amount, const char* currency)
{
    auto made = Entry::create<Kind>();
    made->setSerial(serial);
    made->setCreationDate(tableModelNow.addDays(-10));
    // A null pointer leaves the amount as the entry was created, which is different from passing
    // "0".
    if (amount)
        made->setAmount(tableModelAmount(amount));
    // A null currency becomes a null QString; the summary tests rely on this for payments without
    // currency.
    made->setCurrency(currency ? QString::fromLatin1(currency) : QString());
    made->setStatus(1);
    return made;
}

// The payments the cell table below reads, by name.
std::shared_ptr<Payment> tableModelFixture(const QString& name)
{
    // An unknown name falls through to a null pointer at the end, which cellTexts catches with
    // QVERIFY before it touches the payment.
    if (name == "postal") {
        auto vp = tableModelPayment<PaymentVP>(1, "1234.5", "CHF");
        vp->setBeneficiary("Stadtwerke Bern");
        vp->setMemo("June invoice");
        vp->setDate(QDateTime(QDate(2024, 7, 1), QTime(0, 0)));
        // The stored bank name is there to be ignored: the expected cell for a postal payment is
        // the localized word for "post", not "Some Bank".
        vp->setValueForKey("bankName", "Some Bank");
        vp->setMyAccountName("Household");
        vp->setMyName("Anna Muster");
        vp->setMyAccount("30-1234-5");
        vp->setBenName("Stadtwerke");
        vp->setBenAccount("30-999-9");
        vp->setBenCommunications("Contract 77");
        vp->setAccText("Energy");
        return vp;
    }
    if (name == "bank") {
        // With neither amount nor currency given, the amount cell must still read "0.00" while the
        // currency cell is empty.
        auto vb = tableModelPayment<PaymentVB>(2, nullptr, nullptr);
        vb->setValueForKey("bankName", "Zuger Kantonalbank");
        // Memo and benName are filled with the default texts of their form fields. The expected
        // cells are empty for both, so the model has to treat such a default as no content rather
        // than print it.
        vb->setMemo(localizedTFDefaultsStringForIdentifier("memo"));
        vb->setBenName(localizedTFDefaultsStringForIdentifier("benName"));
        return vb;
    }
    if (name == "orange") {
        auto bp = tableModelPayment<PaymentBP>(3, "20", "CHF");
        // 27 digits with leading zeros. The cell must keep the zeros and group by fives from the
        // right, which leaves two digits in front: "00 00000 00000 12000 00001 23456".
        bp->setBenReference("000000000000120000000123456");
        return bp;
    }
    if (name == "qr") {
        auto qr = tableModelPayment<PaymentQR>(4, "99.95", "EUR");
        qr->setBenReference("210000000003139471430009017");
        qr->setSwico10("INV-17");
        qr->setSwico11(QDateTime(QDate(2024, 5, 31), QTime(0, 0)));
        qr->setSwico20("C-9");
        qr->setSwico30("CHE-123.456.789");
        // Only 31a is set and 31 stays unset, so the rows for "swico31" and "swico31a" show that
        // the two are read separately: one empty, the other "01.01.2024".
        qr->setSwico31a(QDateTime(QDate(2024, 1, 1), QTime(0, 0)));
        qr->setSwico32Flattened("7.7% on 99.95");
        qr->setSwico40Flattened("2% 10 days");
        return qr;
    }
    if (name == "sepa") {
        auto sepa = tableModelPayment<PaymentSEPA>(5, "1000000", "EUR");
        sepa->setBankName("DEUTDEFF");
        return sepa;
    }
    return nullptr;
}

} // namespace

// Qt Test runs the private slots in order of declaration. A slot ending in _data fills the rows
// for the slot of the same name, which then runs once per row and fetches its values with QFETCH
// by column name, so the names and types in both must match.
class TestPaymentsTableModel : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the tests and their data slots. Expected texts such as "0 payments" are
    // English literals, and localized ones are looked up while the rows are built, so the language
    // has to be fixed this early.
    void initTestCase() { qputenv("ZOLVAN_LANGUAGE", "en"); }

    // The text of cells of every column, for kinds that answer them differently.
    void cellTexts_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("identifier");
        QTest::addColumn<QString>("text"); // a null text: the kind has no such attribute, the cell no value

        // Taking the text as a QString keeps two cases apart: "" converts to an empty but non-null
        // string, while QString() stays null. The row name joins the first two arguments, for
        // example "postal amount".
        const auto row = [](const char* fixture, const char* identifier, const QString& text) {
            QTest::addRow("%s %s", fixture, identifier) << QString(fixture) << QString(identifier) << text;
        };
        // The postal order slip is no longer supported: its status shows as 16 among the current payments.
        row("postal", "status", PaymentStatusDisplay::labelForStatus(16));
        // "1234.5" is shown with an apostrophe between thousands and always two decimals.
        row("postal", "amount", "1'234.50");
        row("postal", "myAccountName", "Household");
        row("postal", "beneficiary", "Stadtwerke Bern");
        row("postal", "date", "01.07.2024");
        row("postal", "myName", "Anna Muster");
        row("postal", "myAccount", "30-1234-5");
        row("postal", "benName", "Stadtwerke");
        row("postal", "benAccount", "30-999-9");
        row("postal", "bankName", localizedMiscString("post"));
        row("postal", "benCommunications", "Contract 77");
        row("postal", "memo", "June invoice");
        row("postal", "currency", "CHF");
        row("postal", "accText", "Energy");
        // Empty but not null: the postal payment has this attribute without a value. The swico
        // rows below are null because the kind has no such attribute, and the cell must then give
        // an invalid QVariant.
        row("postal", "accMyAccountNumber", "");
        row("postal", "swico10", QString());
        row("postal", "swico32", QString());
        row("bank", "amount", "0.00");
        row("bank", "currency", "");
        row("bank", "bankName", "Zuger Kantonalbank");
        row("bank", "memo", "");
        row("bank", "benName", "");
        row("bank", "date", "");
        row("orange", "amount", "20.00");
        row("orange", "benReference", "00 00000 00000 12000 00001 23456");
        row("qr", "amount", "99.95");
        row("qr", "benReference", "21 00000 00003 13947 14300 09017");
        row("qr", "swico10", "INV-17");
        row("qr", "swico11", "31.05.2024");
        row("qr", "swico20", "C-9");
        row("qr", "swico30", "CHE-123.456.789");
        row("qr", "swico31", "");
        row("qr", "swico31a", "01.01.2024");
        row("qr", "swico32", "7.7% on 99.95");
        row("qr", "swico33", "");
        row("qr", "swico40", "2% 10 days");
        row("sepa", "amount", "1'000'000.00");
        row("sepa", "bankName", "DEUTDEFF");
    }
    void cellTexts()
    {
        QFETCH(QString, fixture);
        QFETCH(QString, identifier);
        QFETCH(QString, text);
        const auto paid = tableModelFixture(fixture);
        QVERIFY(paid);
        PaymentsTableModel model(PaymentsTableModel::Kind::CurrentPayments);
        model.setFixedNow(tableModelNow);
        // The configuration is looked up and dereferenced, so each identifier in the data rows
        // must be a known column. With a single column set, the cell under test is at column 0.
        model.setColumns({*PaymentColumns::tableColumnConfigurationDictionaryForIdentifier(identifier)});
        model.setPaymentsDatasourceArray({paid});
        // QString comparison treats null and empty as equal, so this line alone cannot tell a
        // missing attribute from an empty one; the isValid check below does.
        QCOMPARE(model.cellText(0, identifier), text);
        const QVariant shown = model.data(model.index(0, 0), Qt::DisplayRole);
        QCOMPARE(shown.isValid(), !text.isNull());
        QCOMPARE(shown.toString(), text.isNull() ? QString() : text);
        // A second read answers the kept value, also after the payment changed until the row is reloaded.
        paid->setCurrency("JPY");
        // The rows about "currency" show this best: the payment now holds JPY, yet the postal cell
        // must still say "CHF" and the bank cell must still be empty, because the text was kept at
        // the first read.
        QCOMPARE(model.cellText(0, identifier), text);
    }

    void amountCellIsRightAlignedAndReloads()
    {
        auto vp = tableModelPayment<PaymentVP>(1, "5", "CHF");
        PaymentsTableModel model(PaymentsTableModel::Kind::CurrentPayments);
        // The fixed indexes below depend on the order of the default columns, where amount is
        // column 1. Reordering the defaults breaks this test even if alignment still works.
        model.setColumns(PaymentColumns::defaultTableColumns());
        model.setPaymentsDatasourceArray({vp});
        QCOMPARE(model.data(model.index(0, 1), Qt::TextAlignmentRole).toInt(),
                 int(Qt::AlignRight | Qt::AlignVCenter));
        QCOMPARE(model.data(model.index(0, 3), Qt::TextAlignmentRole).toInt(),
                 int(Qt::AlignLeft | Qt::AlignVCenter));
        // This read also makes the model keep "5.00", so the later "7.00" proves that
        // reloadPayment drops the kept text and not merely that the amount was formatted.
        QCOMPARE(model.data(model.index(0, 1)).toString(), QStringLiteral("5.00"));
        vp->setAmount(tableModelAmount("7"));
        model.reloadPayment(vp.get());
        QCOMPARE(model.data(model.index(0, 1)).toString(), QStringLiteral("7.00"));
        QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), localizedColumnTitle("amount"));
        QCOMPARE(model.headerData(1, Qt::Horizontal, PaymentsTableModel::IdentifierRole).toString(),
                 QStringLiteral("amount"));
    }

    // Bold rows (unseen or made within two hours), the due colour only in the date cell, replacing bold.
    void fontsAndDueColour_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("unseen");
        QTest::addColumn<int>("createdMinutesAgo");
        // The -1 is a marker, so a payment due one hour ago cannot be expressed here; the past
        // case uses -100 instead.
        QTest::addColumn<int>("dueInHours"); // -1: no date
        QTest::addColumn<bool>("bold");
        QTest::addColumn<bool>("due");
        const int current = int(PaymentsTableModel::Kind::CurrentPayments);
        const int archived = int(PaymentsTableModel::Kind::ArchivedPayments);
        // 600 minutes is ten hours, outside the two-hour window, and 24 * 10 hours is ten days
        // ahead, too far off to count as due. The other rows change one or two of these values.
        QTest::newRow("plain") << current << false << 600 << 24 * 10 << false << false;
        QTest::newRow("unseen") << current << true << 600 << 24 * 10 << true << false;
        QTest::newRow("recent") << current << false << 30 << 24 * 10 << true << false;
        // Both flags are true: the row stays bold as a whole while its date cell switches to the
        // due colour and the standard font.
        QTest::newRow("due tomorrow and unseen") << current << true << 600 << 24 << true << true;
        QTest::newRow("past date") << current << false << 600 << -100 << false << true;
        QTest::newRow("no date") << current << false << 600 << -1 << false << false;
        // The same 30 minutes and 24 hours would make a current payment bold and due; in the
        // archive only the unseen flag makes a row bold, as the next row shows.
        QTest::newRow("archived never due nor recent") << archived << false << 30 << 24 << false << false;
        QTest::newRow("archived unseen") << archived << true << 600 << 24 << true << false;
    }
    void fontsAndDueColour()
    {
        QFETCH(int, kind);
        QFETCH(bool, unseen);
        QFETCH(int, createdMinutesAgo);
        QFETCH(int, dueInHours);
        QFETCH(bool, bold);
        QFETCH(bool, due);
        auto vp = tableModelPayment<PaymentVP>(1, "5", "CHF");
        vp->setIsUnseen(unseen);
        // Replaces the builder's ten days. For 30 minutes this gives 11:30 on the fixed day,
        // within two hours of the model's noon.
        vp->setCreationDate(tableModelNow.addSecs(-60 * createdMinutesAgo));
        if (dueInHours != -1)
            vp->setDate(tableModelNow.addSecs(3600 * dueInHours));
        PaymentsTableModel model{PaymentsTableModel::Kind(kind)};
        // Without the fixed instant the model could not be compared with dates built from
        // tableModelNow, and the recent and due rows would depend on the day of the run.
        model.setFixedNow(tableModelNow);
        model.setColumns(PaymentColumns::defaultTableColumns());
        model.setPaymentsDatasourceArray({vp});
        const int dateColumn = model.columnOfIdentifier("date");
        const int amountColumn = model.columnOfIdentifier("amount");
        QCOMPARE(model.isRowBold(0), bold);
        QCOMPARE(model.isCellDue(0, "date"), due);
        // The expectation is combined with what the bold list font itself reports, so the check
        // also holds where that font does not come out as bold.
        QCOMPARE(model.data(model.index(0, amountColumn), Qt::FontRole).value<QFont>().bold(),
                 ZVNFonts::zolVanListFontBold().bold() && bold);
        const QVariant dateColour = model.data(model.index(0, dateColumn), Qt::ForegroundRole);
        QCOMPARE(dateColour.isValid(), due);
        if (due) {
            QCOMPARE(dateColour.value<QColor>(), ZVNColors::zvnDueColor());
            // Being due takes precedence over bold: the font must be the standard one even in the
            // row where isRowBold is true.
            QCOMPARE(model.data(model.index(0, dateColumn), Qt::FontRole).value<QFont>(),
                     ZVNFonts::zolVanListFontStandard());
        }
        // Due colouring must stay in the date cell, so the amount cell has no foreground and the
        // status column is not due, even for a payment whose date is due.
        QVERIFY(!model.data(model.index(0, amountColumn), Qt::ForegroundRole).isValid());
        QVERIFY(!model.paymentIsDueWithIdentifier(*vp, "status"));
    }

    void statusCells()
    {
        auto vp = tableModelPayment<PaymentQR>(1, "5", "CHF");
        vp->setStatus(12);
        vp->setIsoStatus(4);
        PaymentsTableModel current(PaymentsTableModel::Kind::CurrentPayments);
        PaymentsTableModel archived(PaymentsTableModel::Kind::ArchivedPayments);
        // Both models hold the same payment object, so differences in the checks below come from
        // the kind of the model: the current one reads status 12 alone, the archived one combines
        // it with ISO status 4.
        for (PaymentsTableModel* model : {&current, &archived}) {
            model->setColumns(PaymentColumns::defaultTableColumns());
            model->setPaymentsDatasourceArray({vp});
        }
        QCOMPARE(current.cellText(0, "status"), PaymentStatusDisplay::labelForStatus(12));
        QCOMPARE(current.statusImageNameForPayment(*vp), PaymentStatusDisplay::iconNameForStatus(12));
        QCOMPARE(archived.cellText(0, "status"),
                 PaymentStatusDisplay::labelForIsoStatusPaymentStatusIsRecurringIsEBill(4, 12, false, false));
        QCOMPARE(archived.statusImageNameForPayment(*vp),
                 PaymentStatusDisplay::iconNameForIsoStatusPaymentStatusIsRecurring(4, 12, false));
        QVERIFY(
            !current.data(current.index(0, 0), PaymentsTableModel::StatusImageRole).value<QImage>().isNull());
        // Only the status column, at index 0 of the defaults, carries a decoration; the amount
        // cell next to it must return none.
        QVERIFY(current.data(current.index(0, 0), Qt::DecorationRole).isValid());
        QVERIFY(!current.data(current.index(0, 1), Qt::DecorationRole).isValid());
        QCOMPARE(current.data(current.index(0, 0), Qt::ToolTipRole).toString(),
                 PaymentStatusDisplay::labelForStatus(12));

        // An e-bill shows its e-bill status in the current payments.
        vp->setStatus(1);
        vp->setEBillTransactionID("TX-1");
        // The status text was already read and kept above, so without a reload the cell would
        // still show the label for 12.
        current.reloadAll();
        QCOMPARE(current.cellText(0, "status"),
                 PaymentStatusDisplay::labelForStatus(PaymentStatusDisplay::eBillStatusForStatus(1)));

        // A kind no longer supported counts as status 16 among the current payments only.
        auto deprecated = tableModelPayment<PaymentVP>(2, "5", "CHF");
        deprecated->setStatus(12);
        // This payment was never put into either model: the number is worked out from the argument
        // and the model's kind, giving 16 for current and the stored 12 for archived.
        QCOMPARE(current.statusNumberForPayment(*deprecated), 16);
        QCOMPARE(archived.statusNumberForPayment(*deprecated), 12);
    }

    // The status tooltip of a current payment that cannot be exported yet adds why, in the words of the
    // form and the export; a payment already in an order, and every archived one, shows the label alone.
    void statusTooltipSaysWhyAPaymentIsIncomplete_data()
    {
        QTest::addColumn<bool>("current");
        QTest::addColumn<qint64>("orderNumber");
        QTest::addColumn<bool>("reasonShown");
        QTest::newRow("current, incomplete") << true << qint64(0) << true;
        QTest::newRow("current, in an order") << true << qint64(3) << false;
        // Order number 0 means the payment does have a reason for being incomplete, as the test
        // itself checks; it is the archive that keeps it out of the tooltip.
        QTest::newRow("archived") << false << qint64(0) << false;
    }
    void statusTooltipSaysWhyAPaymentIsIncomplete()
    {
        QFETCH(bool, current);
        QFETCH(qint64, orderNumber);
        QFETCH(bool, reasonShown);
        auto qr = tableModelPayment<PaymentQR>(1, "5", "CHF"); // no beneficiary: not exportable
        qr->setOrderNumber(orderNumber);
        PaymentsTableModel model(current ? PaymentsTableModel::Kind::CurrentPayments
                                         : PaymentsTableModel::Kind::ArchivedPayments);
        model.setColumns(PaymentColumns::defaultTableColumns());
        model.setPaymentsDatasourceArray({qr});
        const QString label = model.cellText(0, "status");
        QVERIFY(!label.isEmpty());
        const QString reason = PaymentCompleteness::incompleteReason(*qr);
        // Holds in all three rows: without an order the missing beneficiary gives a reason, while
        // with order 3 the reason is empty.
        QCOMPARE(reason.isEmpty(), orderNumber != 0);
        QCOMPARE(model.data(model.index(0, 0), Qt::ToolTipRole).toString(),
                 reasonShown ? label + QLatin1Char('\n') + reason : label);
        // The other cells keep no tooltip of their own.
        QVERIFY(!model.data(model.index(0, 1), Qt::ToolTipRole).isValid());
    }

    // Part of the summary: the example of three payments, refused ones, payments without currency.
    void summaryLines_data()
    {
        // Each entry is split at spaces. A "-" as currency means none, and a third word marks the
        // payment as refused.
        QTest::addColumn<QStringList>("amounts"); // "amount currency [refused]"
        QTest::addColumn<QList<int>>("selectedRows");
        QTest::addColumn<QString>("line");
        const QString payments = localizedMiscString("severalPayments");
        // The two CHF payments merge into one total of 2'000.00 while the count stays at three
        // payments.
        QTest::newRow("example") << QStringList{"1000 CHF", "20 EUR", "1000 CHF"} << QList<int>{}
                                 << QStringLiteral("3 %1 CHF 2'000.00, EUR 20.00").arg(payments);
        // English counts none as several.
        QTest::newRow("empty") << QStringList{} << QList<int>{} << QStringLiteral("0 payments CHF 0.00");
        // Selected rows count from zero, so row 3 is the payment of 4 CHF; the word also changes
        // to the form for one selected payment.
        QTest::newRow("one of five selected")
            << QStringList{"1 CHF", "2 CHF", "3 CHF", "4 CHF", "5 CHF"} << QList<int>{3}
            << QStringLiteral("1 %1 CHF 4.00").arg(localizedMiscString("oneSelectedPayment"));
        QTest::newRow("two selected")
            << QStringList{"1 CHF", "2.5 USD", "3 CHF"} << QList<int>{0, 1}
            << QStringLiteral("2 %1 CHF 1.00, USD 2.50").arg(localizedMiscString("severalSelectedPayments"));
        // The refused 100 CHF is part of the count of two but not of the total, which stays at
        // 50.00.
        QTest::newRow("refused counts but adds nothing")
            << QStringList{"100 CHF refused", "50 CHF"} << QList<int>{}
            << QStringLiteral("2 %1 CHF 50.00").arg(payments);
        // Amounts without a currency are added up under "?": 10 + 5.55 = 15.55.
        QTest::newRow("without currency") << QStringList{"10 -", "5.55 -", "1 CHF"} << QList<int>{}
                                          << QStringLiteral("3 %1 ? 15.55, CHF 1.00").arg(payments);
        // A payment without currency and without amount (a new one) is counted and adds no "? 0.00".
        QTest::newRow("without currency nor amount")
            << QStringList{"0 -", "1 CHF"} << QList<int>{} << QStringLiteral("2 %1 CHF 1.00").arg(payments);
        // When no currency has anything to show, the line falls back to "CHF 0.00", as it does for
        // an empty list.
        QTest::newRow("only without currency nor amount")
            << QStringList{"0 -"} << QList<int>{}
            << QStringLiteral("1 %1 CHF 0.00").arg(localizedMiscString("onePayment"));
        QTest::newRow("selected without currency nor amount")
            << QStringList{"0 -", "2 EUR"} << QList<int>{0}
            << QStringLiteral("1 %1 CHF 0.00").arg(localizedMiscString("oneSelectedPayment"));
        // Row 7 does not exist and is dropped. Nothing valid is left selected, so the line covers
        // the whole list and uses the word for unselected payments.
        QTest::newRow("selection past the end")
            << QStringList{"1 CHF"} << QList<int>{7}
            << QStringLiteral("1 %1 CHF 1.00").arg(localizedMiscString("onePayment"));
    }
    void summaryLines()
    {
        QFETCH(QStringList, amounts);
        QFETCH(QList<int>, selectedRows);
        QFETCH(QString, line);
        PaymentList payments;
        qint64 serial = 0;
        for (const QString& spec : amounts) {
            const QStringList parts = spec.split(' ');
            // The serial rises with each entry, and the temporary behind qPrintable lives until
            // the call returns, which is long enough because the builder parses the text at once.
            auto made = tableModelPayment<PaymentVP>(++serial, qPrintable(parts[0]), nullptr);
            made->setCurrency(parts[1] == "-" ? QString() : parts[1]);
            // Status 14 is what keeps an amount out of the total in the refused case; the payment
            // itself still goes into the list.
            if (parts.size() > 2)
                made->setStatus(14);
            payments.append(made);
        }
        PaymentsTableModel model(PaymentsTableModel::Kind::CurrentPayments);
        model.setColumns(PaymentColumns::defaultTableColumns());
        model.setPaymentsDatasourceArray(payments);
        QCOMPARE(model.summaryString(selectedRows), line);
    }

    // The count's word follows the language's plural rule: French counts none as one, the others as
    // several.
    void summaryWordsFollowThePluralRule_data()
    {
        QTest::addColumn<QByteArray>("language");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("line");
        QTest::newRow("en none") << QByteArray("en") << 0 << "0 payments CHF 0.00";
        QTest::newRow("en one") << QByteArray("en") << 1 << "1 payment CHF 1.00";
        QTest::newRow("de none") << QByteArray("de") << 0 << "0 Zahlungen CHF 0.00";
        QTest::newRow("it none") << QByteArray("it") << 0 << "0 pagamenti CHF 0.00";
        QTest::newRow("fr none") << QByteArray("fr") << 0 << "0 paiement CHF 0.00";
        QTest::newRow("fr one") << QByteArray("fr") << 1 << "1 paiement CHF 1.00";
        QTest::newRow("fr two") << QByteArray("fr") << 2 << "2 paiements CHF 2.00";
    }
    void summaryWordsFollowThePluralRule()
    {
        QFETCH(QByteArray, language);
        QFETCH(int, count);
        QFETCH(QString, line);
        // The language belongs to the whole process, so the old value is saved here and put back
        // after the summary is built.
        const QByteArray before = qgetenv("ZOLVAN_LANGUAGE");
        qputenv("ZOLVAN_LANGUAGE", language);
        PaymentList payments;
        // Each payment is worth 1 CHF, so the total equals the count: two payments give "CHF
        // 2.00".
        for (int i = 0; i < count; ++i)
            payments.append(tableModelPayment<PaymentVP>(i + 1, "1", "CHF"));
        PaymentsTableModel model(PaymentsTableModel::Kind::CurrentPayments);
        model.setColumns(PaymentColumns::defaultTableColumns());
        model.setPaymentsDatasourceArray(payments);
        const QString summary = model.summaryString({});
        // Restored before the comparison on purpose: a failing QCOMPARE returns from the function
        // at once, and the tests after it would then run in the wrong language.
        qputenv("ZOLVAN_LANGUAGE", before);
        QCOMPARE(summary, line);
    }

    // Sorting: ties keep creation order ascending and come reversed descending; a column that is not shown
    // sorts by serial; persistent indexes follow their payments.
    void sorting()
    {
        // Serials deliberately out of list order.
        auto a = tableModelPayment<PaymentVP>(30, "10", "CHF");
        auto b = tableModelPayment<PaymentVP>(10, "5", "CHF");
        auto c = tableModelPayment<PaymentVP>(20, "10", "CHF");
        auto d = tableModelPayment<PaymentVP>(40, "1", "CHF");
        auto e = tableModelPayment<PaymentVP>(5, "10", "CHF");
        a->setBeneficiary("beta");
        b->setBeneficiary("Alpha");
        c->setBeneficiary("alpha");
        d->setBeneficiary("Gamma");
        e->setBeneficiary(QString());
        PaymentsTableModel model(PaymentsTableModel::Kind::CurrentPayments);
        model.setColumns(PaymentColumns::defaultTableColumns());
        model.setPaymentsDatasourceArray({a, b, c, d, e});
        // Reads the serials in the model's present order, so each call shows the effect of the
        // latest sort.
        const auto order = [&] {
            QList<qint64> serials;
            for (const auto& shown : model.paymentsDatasourceArray())
                serials.append(shown->serial());
            return serials;
        };
        QPersistentModelIndex followed(model.index(0, 1)); // payment a

        // Changing the descriptor does not move rows by itself; sortPayments applies it.
        model.sortDescriptor()->identifier = "amount";
        model.sortDescriptor()->isDescendingSort = false;
        model.sortPayments();
        // The amounts 1 and 5 come first, then the three payments of 10 ordered by serial 5, 20,
        // 30, although they were handed over as 30, 20, 5.
        QCOMPARE(order(), (QList<qint64>{40, 10, 5, 20, 30}));
        QCOMPARE(followed.row(), 4);

        model.didClickColumnWithIdentifier("amount"); // flips to descending
        QVERIFY(model.sortDescriptor()->isDescendingSort);
        // An exact reversal of the ascending order, ties included: the payments of 10 now run 30,
        // 20, 5. A stable descending sort that kept ties ascending would fail here.
        QCOMPARE(order(), (QList<qint64>{30, 20, 5, 10, 40}));
        QCOMPARE(followed.row(), 0);
        // The index follows payment a from row 4 to row 0 and still reads its amount, so both the
        // row and the column survive the sort.
        QCOMPARE(model.data(followed).toString(), QStringLiteral("10.00"));

        model.sortDescriptor()->identifier = "beneficiary";
        model.sortDescriptor()->isDescendingSort = false;
        model.sortPayments();
        // Case-blind, ties by serial, the payment without a name last.
        QCOMPARE(order(), (QList<qint64>{10, 20, 30, 40, 5}));

        model.sortDescriptor()->identifier = "currency"; // not shown: by serial
        model.sortPayments();
        QCOMPARE(model.effectiveSortIdentifier(), QStringLiteral("serial"));
        QCOMPARE(order(), (QList<qint64>{5, 10, 20, 30, 40}));
    }

    void sortDescriptorLoadsOnce_data()
    {
        QTest::addColumn<QVariantMap>("stored");
        QTest::addColumn<QString>("identifier");
        QTest::addColumn<bool>("descending");
        QTest::newRow("shown column")
            << QVariantMap{{"identifier", "amount"}, {"isDescendingSort", true}} << "amount" << true;
        // The identifier is not among the default columns, so the whole stored setting is dropped:
        // sorting goes back to status, and the stored descending flag is not carried over.
        QTest::newRow("column not shown")
            << QVariantMap{{"identifier", "swico40"}, {"isDescendingSort", true}} << "status" << false;
        QTest::newRow("nothing stored") << QVariantMap{} << "status" << false;
        // Types are checked, not converted. QVariant would turn the string "yes" into true, but a
        // direction that is not a real bool must count as ascending.
        QTest::newRow("damaged") << QVariantMap{{"identifier", 12}, {"isDescendingSort", "yes"}} << "status"
                                 << false;
        // Only the damaged part is replaced: the valid identifier "date" stays and the direction
        // falls back to ascending.
        QTest::newRow("direction damaged")
            << QVariantMap{{"identifier", "date"}, {"isDescendingSort", "yes"}} << "date" << false;
    }
    void sortDescriptorLoadsOnce()
    {
        QFETCH(QVariantMap, stored);
        QFETCH(QString, identifier);
        QFETCH(bool, descending);
        PaymentsTableModel current(PaymentsTableModel::Kind::CurrentPayments);
        PaymentsTableModel archived(PaymentsTableModel::Kind::ArchivedPayments);
        // Both models now work on one descriptor, so what the current model loads is also what the
        // archived one sorts by.
        archived.setSortDescriptor(current.sortDescriptor());
        // Columns are set before loading, because a stored identifier is accepted only if its
        // column is shown.
        current.setColumns(PaymentColumns::defaultTableColumns());
        archived.setColumns(PaymentColumns::defaultTableColumns());
        current.loadSortDescriptor(stored);
        // The second load must change nothing. This also covers the row with nothing stored, where
        // "status" has to stay: an empty first load counts as loaded too.
        archived.loadSortDescriptor({{"identifier", "memo"}}); // shared and loaded already
        QCOMPARE(archived.sortDescriptor()->identifier, identifier);
        QCOMPARE(archived.sortDescriptor()->isDescendingSort, descending);
        QCOMPARE(current.sortDescriptorForPreferences().value("identifier").toString(), identifier);
    }

    void deleteGoesThroughTheHandler()
    {
        auto a = tableModelPayment<PaymentVP>(1, "1", "CHF");
        auto b = tableModelPayment<PaymentVP>(2, "2", "CHF");
        PaymentsTableModel model(PaymentsTableModel::Kind::CurrentPayments);
        model.setPaymentsDatasourceArray({a, b});
        QVERIFY(!model.canDeleteRows());
        model.deleteSelectedRows({0}); // no handler: nothing happens
        PaymentList asked;
        // The handler only records what it is given, which lets the test see the request apart
        // from the removal done by removePayments further down.
        model.setDeleteHandler([&](const PaymentList& payments) { asked = payments; });
        // Row 5 lies past the two payments, so no payment may reach the handler and the list stays
        // empty.
        model.deleteSelectedRows({5});
        QVERIFY(asked.isEmpty());
        model.deleteSelectedRows({1});
        QCOMPARE(asked, PaymentList{b});
        model.removePayments(asked);
        QCOMPARE(model.paymentsDatasourceArray(), PaymentList{a});
    }

    // A stored due-date range outside its four buttons falls back to "all".
    void dueDateRanges_data()
    {
        QTest::addColumn<qint64>("stored");
        QTest::addColumn<int>("range");
        QTest::newRow("all") << qint64(0) << 0;
        QTest::newRow("90 days") << qint64(3) << 3;
        QTest::newRow("too large") << qint64(4) << 0;
        QTest::newRow("negative") << qint64(-1) << 0;
        QTest::newRow("30 days") << qint64(1) << 1;
    }
    void dueDateRanges()
    {
        QFETCH(qint64, stored);
        QFETCH(int, range);
        QCOMPARE(PaymentsTableModel::dueDateRangeForStoredValue(stored), range);
        // Converting a range to days and back must return the same range, so the two functions
        // have to be changed together.
        QCOMPARE(PaymentsTableModel::dateRangeForDays(PaymentsTableModel::daysForDateRange(range)), range);
        QCOMPARE(PaymentsTableModel::dueDateRangeForStoredValue(std::numeric_limits<qint64>::max()), 0);
        // NaN compares false with every number, so it must end in the default range 0 and not
        // match by accident.
        QCOMPARE(PaymentsTableModel::dateRangeForDays(qQNaN()), 0);
        // The fraction must not prevent the match: 5184000.9 still belongs to range 2.
        QCOMPARE(PaymentsTableModel::dateRangeForDays(5184000.9), 2);
    }
};

// The Q_OBJECT class is defined in a .cpp file, so its generated moc code has to be included here,
// after the full class definition, or the test slots would have no meta-object to be found
// through.
ZV_TEST_CLASS(TestPaymentsTableModel)
#include "tst_PaymentsTableModel.moc"
