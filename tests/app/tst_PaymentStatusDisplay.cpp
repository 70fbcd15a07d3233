/*
 * Checks the functions that turn a payment's numeric status into a list label, an icon and its
 * e-bill and recurring counterparts. The status table feeds literal expectations to one test,
 * which compares the mapping functions row by row. Further tests read the labels under four
 * languages, combine a status with the recurring and e-bill flags or a bank report code, and draw
 * the icons at two sizes. The language is switched through an environment variable, which is state
 * of the whole process, so it is changed only inside a scope object that puts the old value back.
 */
#include "TestMain.h"
#include "foundation/Localization.h"
#include "preferences/PaymentStatusDisplay.h"

#include <QTest>

using namespace PaymentStatusDisplay;

namespace {

// Holds ZOLVAN_LANGUAGE at one value for the life of the object. Scopes may nest, because each
// keeps the value it found and destruction runs in reverse order; labelsInEveryLanguage relies on
// that when it reads an English label inside another language's scope.
class LanguageScope
{
public:
    // The old value is read in the initializer list, before the body overwrites the variable.
    explicit LanguageScope(const QString& code) : old_(qgetenv("ZOLVAN_LANGUAGE"))
    {
        qputenv("ZOLVAN_LANGUAGE", code.toLatin1());
    }
    ~LanguageScope() { qputenv("ZOLVAN_LANGUAGE", old_); }

private:
    QByteArray old_;
};

} // namespace

class TestPaymentStatusDisplay : public QObject
{
    Q_OBJECT
private slots:
    // The columns hold the expected result of each mapping for one status. Wherever a status has
    // counterparts, the recurring one is the e-bill one plus 5: 17 to 21 run from incomplete to
    // account exported for e-bills, 22 to 26 do the same for recurring payments.
    void statusTable_data()
    {
        QTest::addColumn<qint64>("status");
        QTest::addColumn<QString>("labelKey");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QString>("recurringIcon");
        QTest::addColumn<qint64>("eBill");
        QTest::addColumn<qint64>("recurring");
        // A nullptr stands for "no label" or "no icon" and becomes a null QString, which
        // statusTable tells apart from an empty one. The status itself is the row's name, so a
        // failure says which status broke.
        const auto row = [](qint64 status, const char* label, const char* icon, const char* recurringIcon,
                            qint64 eBill, qint64 recurring) {
            QTest::addRow("%lld", status)
                << status << (label ? QString::fromLatin1(label) : QString())
                << (icon ? QString::fromLatin1(icon) : QString())
                << (recurringIcon ? QString::fromLatin1(recurringIcon) : QString()) << eBill << recurring;
        };
        row(0, "listLabelIncomplete", "ListIconManualIncomplete", "ListIconManualIncompleteRecurring", 17,
            22);
        row(1, "listLabelComplete", "ListIconManualComplete", "ListIconManualCompleteRecurring", 18, 23);
        row(2, "listLabelExportable", "ListIconManualExportable", "ListIconManualExportableRecurring", 19,
            24);
        // From 3 to 16 the recurring icon equals the ordinary one; 0 to 2, 17 to 19 and 22 to 26
        // are the statuses with a separate recurring picture.
        row(3, "listLabelOpticalIncomplete", "ListIconOpticalIncomplete", "ListIconOpticalIncomplete", 17,
            22);
        row(4, "listLabelOpticalComplete", "ListIconOpticalComplete", "ListIconOpticalComplete", 18, 23);
        row(5, "listLabelOpticalExportable", "ListIconOpticalExportable", "ListIconOpticalExportable", 19,
            24);
        row(6, "listLabelSalaryIncomplete", "ListIconManualIncomplete", "ListIconManualIncomplete", 17, 22);
        row(7, "listLabelSalaryComplete", "ListIconManualComplete", "ListIconManualComplete", 18, 23);
        row(8, "listLabelSalaryExportable", "ListIconManualExportable", "ListIconManualExportable", 19, 24);
        // The optical salary statuses 9 to 11 use the manual icons, unlike the optical statuses 3
        // to 5.
        row(9, "listLabelSalaryOpticalIncomplete", "ListIconManualIncomplete", "ListIconManualIncomplete", 17,
            22);
        row(10, "listLabelSalaryOpticalComplete", "ListIconManualComplete", "ListIconManualComplete", 18, 23);
        row(11, "listLabelSalaryOpticalExportable", "ListIconManualExportable", "ListIconManualExportable",
            19, 24);
        row(12, "listLabelDTAExported", "ListIconDtaEzagExported", "ListIconDtaEzagExported", 20, 25);
        row(13, "listLabelAccExported", "ListIconAccExported", "ListIconAccExported", 21, 26);
        // 14 and 15 differ in their icon alone: they share the label, and both lead to the
        // exported variants 20 and 25.
        row(14, "listLabelBarred", "ListIconRejected", "ListIconRejected", 20, 25);
        row(15, "listLabelBarred", "ListIconRejectedAccExported", "ListIconRejectedAccExported", 20, 25);
        // A deprecated payment gets 0 from both variant functions, the same answer as the unknown
        // statuses at the end of the table.
        row(16, "listLabelDeprecated", "ListIconDeprecated", "ListIconDeprecated", 0, 0);
        row(17, "listLabelEBillIncomplete", "ListIconManualIncomplete", "ListIconManualIncompleteRecurring",
            17, 22);
        row(18, "listLabelEBillComplete", "ListIconManualComplete", "ListIconManualCompleteRecurring", 18,
            23);
        row(19, "listLabelEBillExportable", "ListIconManualExportable", "ListIconManualExportableRecurring",
            19, 24);
        row(20, "listLabelEBillExported", "ListIconDtaEzagExported", "ListIconDtaEzagExported", 20, 25);
        row(21, "listLabelEBillAccExported", "ListIconAccExported", "ListIconAccExported", 21, 26);
        // The recurring statuses differ in label but share the incomplete icons, whatever their
        // stage. Status 24, for example, takes labels[2], has 19 as its e-bill counterpart and is
        // its own recurring counterpart.
        for (qint64 status = 22; status <= 26; ++status) {
            static const char* labels[] = {"listLabelRecurringIncomplete", "listLabelRecurringComplete",
                                           "listLabelRecurringExportable", "listLabelRecurringExported",
                                           "listLabelRecurringAccExported"};
            row(status, labels[status - 22], "ListIconManualIncomplete", "ListIconManualIncompleteRecurring",
                17 + (status - 22), status);
        }
        row(27, "listLabelQRError", "ListIconQRError", "ListIconQRError", 17, 22);
        // -1 means no status and gives neither text nor icon. Other values outside 0 to 27, here
        // 28 and -5, borrow the label and icons of status 0 but not its counterparts: they get 0
        // where status 0 gets 17 and 22.
        row(-1, nullptr, nullptr, nullptr, 0, 0);
        row(28, "listLabelIncomplete", "ListIconManualIncomplete", "ListIconManualIncompleteRecurring", 0, 0);
        row(-5, "listLabelIncomplete", "ListIconManualIncomplete", "ListIconManualIncompleteRecurring", 0, 0);
    }
    void statusTable()
    {
        QFETCH(qint64, status);
        QFETCH(QString, labelKey);
        QFETCH(QString, icon);
        QFETCH(QString, recurringIcon);
        QFETCH(qint64, eBill);
        QFETCH(qint64, recurring);
        QCOMPARE(labelKeyForStatus(status), labelKey);
        QCOMPARE(iconNameForStatus(status), icon);
        QCOMPARE(iconNameForStatusRecurring(status), recurringIcon);
        QCOMPARE(eBillStatusForStatus(status), eBill);
        QCOMPARE(recurringStatusForStatus(status), recurring);
        // A null QString compares equal to an empty one, so the comparisons above could not tell
        // them apart. These two lines pin that a status without a key has a null label, and one
        // without an icon name a null image.
        QCOMPARE(labelForStatus(status).isNull(), labelKey.isNull());
        QCOMPARE(imageForStatus(status).isNull(), icon.isNull());
    }

    // Every label has its own text in every language, shown after one blank.
    void labelsInEveryLanguage_data()
    {
        QTest::addColumn<QString>("language");
        for (const char* language : {"en", "de", "fr", "it"})
            QTest::newRow(language) << QString::fromLatin1(language);
    }
    void labelsInEveryLanguage()
    {
        QFETCH(QString, language);
        const LanguageScope scope(language);
        QSet<QString> texts;
        for (qint64 status = 0; status <= 27; ++status) {
            const QString key = labelKeyForStatus(status);
            const QString label = labelForStatus(status);
            QVERIFY2(label.startsWith(QLatin1Char(' ')) && !label.startsWith(QStringLiteral("  ")),
                     qPrintable(label));
            // The label without its leading blank must differ from the key, so a lookup that hands
            // back the key itself counts as a missing text.
            QVERIFY2(label.mid(1) != key, qPrintable(key + QStringLiteral(" has no text in ") + language));
            texts.insert(label);
        }
        // The loop covers 28 statuses, so 27 different texts also means that no two other keys
        // translate to the same words.
        QCOMPARE(texts.size(), 27); // 14 and 15 share "listLabelBarred"
        if (language != QLatin1String("en")) {
            const QString own = labelForStatus(2);
            // The inner scope switches to English after the label was read in the row's language;
            // equal texts would mean that the language had no effect on the lookup.
            const LanguageScope english(QStringLiteral("en"));
            QVERIFY(own != labelForStatus(2));
        }
    }

    // labelOf names the status whose plain label the variant must show. A recurring 2 shows the
    // label of 24, as in the status table, while the e-bill status 19 stays 19 although it is
    // recurring as well.
    void labelOfRecurringAndEBillVariants_data()
    {
        QTest::addColumn<qint64>("status");
        QTest::addColumn<bool>("recurring");
        QTest::addColumn<bool>("eBill");
        QTest::addColumn<qint64>("labelOf");
        QTest::newRow("recurring exportable") << qint64(2) << true << false << qint64(24);
        QTest::newRow("recurring e-bill keeps its own") << qint64(19) << true << true << qint64(19);
        QTest::newRow("recurring status stays itself") << qint64(25) << true << false << qint64(25);
        QTest::newRow("plain") << qint64(12) << false << false << qint64(12);
        QTest::newRow("none") << qint64(-1) << false << false << qint64(-1);
    }
    void labelOfRecurringAndEBillVariants()
    {
        QFETCH(qint64, status);
        QFETCH(bool, recurring);
        QFETCH(bool, eBill);
        QFETCH(qint64, labelOf);
        // The bank's code is fixed at 4, which turns the icons of 12 and 13 into rejected ones in
        // the next test; the label still follows the payment status.
        QCOMPARE(labelForIsoStatusPaymentStatusIsRecurringIsEBill(4, status, recurring, eBill),
                 labelForStatus(labelOf));
    }

    void archivedPaymentIconByBankReport_data()
    {
        QTest::addColumn<qint64>("isoStatus");
        QTest::addColumn<qint64>("status");
        QTest::addColumn<bool>("recurring");
        QTest::addColumn<QString>("icon");
        QTest::newRow("unknown, acc exported") << qint64(-1) << qint64(13) << false << "ListIconAccExported";
        // With -2 an exportable payment shows the exported icon, whereas code 1 below leaves the
        // same status 2 with its own exportable icon.
        QTest::newRow("no report, exported") << qint64(-2) << qint64(2) << false << "ListIconDtaEzagExported";
        QTest::newRow("none, rejected") << qint64(0) << qint64(14) << false << "ListIconRejected";
        QTest::newRow("none, rejected acc")
            << qint64(0) << qint64(15) << false << "ListIconRejectedAccExported";
        QTest::newRow("none, exported") << qint64(0) << qint64(12) << false << "ListIconDtaEzagExported";
        QTest::newRow("accepted, exported") << qint64(1) << qint64(12) << false << "ListIconDtaEzagExported";
        QTest::newRow("accepted, acc") << qint64(1) << qint64(13) << false << "ListIconAccExported";
        QTest::newRow("accepted, exportable")
            << qint64(1) << qint64(2) << false << "ListIconManualExportable";
        // Code 4 overrides the icon but keeps the way of export visible: 13 becomes the rejected
        // account icon, 12 the plain rejected one.
        QTest::newRow("rejected, acc") << qint64(4) << qint64(13) << false << "ListIconRejectedAccExported";
        QTest::newRow("rejected") << qint64(4) << qint64(12) << false << "ListIconRejected";
        QTest::newRow("partly, recurring")
            << qint64(2) << qint64(1) << true << "ListIconManualCompleteRecurring";
        // Recurring changes nothing here, because the status table gives 10 the same icon for both
        // cases.
        QTest::newRow("technically, recurring 10")
            << qint64(5) << qint64(10) << true << "ListIconManualComplete";
        QTest::newRow("other code") << qint64(9) << qint64(27) << false << "ListIconQRError";
    }
    void archivedPaymentIconByBankReport()
    {
        QFETCH(qint64, isoStatus);
        QFETCH(qint64, status);
        QFETCH(bool, recurring);
        QFETCH(QString, icon);
        QCOMPARE(iconNameForIsoStatusPaymentStatusIsRecurring(isoStatus, status, recurring), icon);
    }

    // Every icon the table names is a resource that draws something at the list's size and larger.
    void everyIconDraws()
    {
        const QStringList names = iconNames();
        // The 15 are the distinct names of the status table: six manual, three optical, two
        // exported, two rejected, one deprecated and one for the QR error. A new icon there
        // changes this count.
        QCOMPARE(names.size(), 15);
        for (const QString& name : names) {
            for (int size : {16, 32}) {
                const QImage image = imageNamed(name, size);
                QVERIFY2(!image.isNull(), qPrintable(name));
                QCOMPARE(image.size(), QSize(size, size));
                // A painted centre and a fully transparent corner show that something was drawn
                // and that the background was left clear; an image filled with one colour would
                // fail one of the two checks.
                QVERIFY2(qAlpha(image.pixel(size / 2, size / 2)) > 0, qPrintable(name));
                QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
            }
        }
        QVERIFY(imageNamed(QStringLiteral("NoSuchIcon")).isNull());
    }
};

ZV_TEST_CLASS(TestPaymentStatusDisplay)
#include "tst_PaymentStatusDisplay.moc"
