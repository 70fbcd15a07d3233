// The field maps: both directions made from one file per form kind, every shipped map readable and naming
// attributes its payment kind really has, and a file that uses a tag or an identifier twice refused with an
// error that names it.
#include "TestMain.h"
#include "model/AllPayments.h"
#include "model/Payment.h"
#include "slips/SlipGenericController.h"
#include "slips/ZVNSlipFieldMaps.h"

#include <QTest>

namespace {

QByteArray slipMapsTestBase(const QString& suffix)
{
    if (suffix == QLatin1String("Base"))
        return R"({"fields": [[1, "amount"], [2, "memo"]]})";
    if (suffix == QLatin1String("Loop"))
        return R"({"extends": "Loop", "fields": []})";
    return QByteArray();
}

} // namespace

class TestSlipFieldMaps : public QObject
{
    Q_OBJECT

private slots:
    void bothDirectionsFromOneFile()
    {
        QString error;
        const auto maps = ZVNSlipFieldMaps::fromJson(
            R"({"extends": "Base", "fields": [[11, "benAccount"], [22, "benReference"]]})", &error,
            &slipMapsTestBase);
        QVERIFY2(maps, qPrintable(error));
        QCOMPARE(maps->tags(), (QList<int>{1, 2, 11, 22}));
        QCOMPARE(maps->identifiers(), (QStringList{"amount", "memo", "benAccount", "benReference"}));
        QCOMPARE(maps->identifierForTag(11), QStringLiteral("benAccount"));
        QCOMPARE(maps->tagForIdentifier(QStringLiteral("benReference")), 22);
        QCOMPARE(maps->tagForIdentifier(QStringLiteral("nothing")), 0);
        QVERIFY(maps->identifierForTag(99).isNull());
        QCOMPARE(maps->identifiersForTags().value(QStringLiteral("2")), QStringLiteral("memo"));
        QCOMPARE(maps->tagsForIdentifiers().value(QStringLiteral("amount")), 1);
    }

    void refusesBadFiles_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("errorPart");
        QTest::newRow("tag twice") << QByteArray(R"({"fields": [[4, "amount"], [4, "memo"]]})")
                                   << "tag 4 is used twice";
        QTest::newRow("identifier twice") << QByteArray(R"({"fields": [[4, "amount"], [5, "amount"]]})")
                                          << "identifier \"amount\" is used twice";
        QTest::newRow("tag of the base again")
            << QByteArray(R"({"extends": "Base", "fields": [[2, "benName"]]})") << "tag 2 is used twice";
        QTest::newRow("identifier of the base again")
            << QByteArray(R"({"extends": "Base", "fields": [[7, "memo"]]})") << "identifier \"memo\"";
        QTest::newRow("not JSON") << QByteArray("{\"fields\": [") << "not JSON";
        QTest::newRow("no object") << QByteArray("[[1, \"a\"]]") << "not a JSON object";
        QTest::newRow("no fields") << QByteArray("{}") << "\"fields\"";
        QTest::newRow("unknown key") << QByteArray(R"({"fields": [], "tags": []})") << "unknown key";
        QTest::newRow("tag zero") << QByteArray(R"({"fields": [[0, "amount"]]})") << "field 1";
        QTest::newRow("negative tag") << QByteArray(R"({"fields": [[-3, "amount"]]})") << "field 1";
        QTest::newRow("fraction") << QByteArray(R"({"fields": [[1.5, "amount"]]})") << "field 1";
        QTest::newRow("tag as text") << QByteArray(R"({"fields": [["4", "amount"]]})") << "field 1";
        QTest::newRow("empty identifier") << QByteArray(R"({"fields": [[4, ""]]})") << "field 1";
        QTest::newRow("spaces") << QByteArray(R"({"fields": [[4, " amount"]]})") << "field 1";
        QTest::newRow("three items") << QByteArray(R"({"fields": [[1, "a"], [4, "amount", 1]]})")
                                     << "field 2";
        QTest::newRow("unknown base") << QByteArray(R"({"extends": "Nope", "fields": []})") << "has no map";
        QTest::newRow("circular base") << QByteArray(R"({"extends": "Loop", "fields": []})") << "circle";
        QTest::newRow("base with a path")
            << QByteArray(R"({"extends": "../x", "fields": []})") << "names no kind";
    }
    void refusesBadFiles()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, errorPart);
        QString error;
        QVERIFY(!ZVNSlipFieldMaps::fromJson(json, &error, &slipMapsTestBase));
        QVERIFY2(error.contains(errorPart), qPrintable(error));
    }

    void resourceNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("suffix");
        QTest::newRow("ids") << "IdsForTagsQR"
                             << "QR";
        QTest::newRow("tags") << "TagsForIdsQRMANUAL"
                              << "QRMANUAL";
        QTest::newRow("base ids") << "IdentifiersForTagsEMPTY"
                                  << "EMPTY";
        QTest::newRow("base tags") << "TagsForIdentifiersEMPTY"
                                   << "EMPTY";
        QTest::newRow("other") << "IdentifiersForTags" << QString();
        QTest::newRow("path") << "IdsForTags../QR" << QString();
        QTest::newRow("empty suffix") << "IdsForTags" << QString();
    }
    void resourceNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, suffix);
        QCOMPARE(ZVNSlipFieldMaps::suffixForResourceName(name), suffix);
        QCOMPARE(ZVNSlipFieldMaps::suffixForResourceName(name).isNull(), suffix.isNull());
    }

    // Every shipped map reads, and each identifier of a kind's map is an attribute that kind's payment
    // answers by name (a typo would show nothing and commit nowhere). The composed displays of the
    // QR-bill forms are no attributes: their forms fill them themselves.
    void shippedMapsNameRealAttributes()
    {
        const QStringList suffixes = ZVNSlipFieldMaps::availableSuffixes();
        QVERIFY(suffixes.contains(QStringLiteral("QR")));
        const QStringList expected{"QR",  "QRMANUAL", "CH", "EBCH",   "EB", "EBSWIFT", "SEPA",
                                   "IPI", "ISO",      "VB", "EUROVB", "CC", "EMPTY"};
        for (const QString& kind : expected)
            QVERIFY2(suffixes.contains(kind), qPrintable(kind));
        const QStringList displays{"benNameAccRef", "additionalInformations", "dateDue", "qrCode",
                                   "benCountry"};
        for (const QString& suffix : suffixes) {
            QFile file(QStringLiteral(":/slipmaps/%1.json").arg(suffix));
            QVERIFY(file.open(QIODevice::ReadOnly));
            QString error;
            const auto maps = ZVNSlipFieldMaps::fromJson(file.readAll(), &error, [](const QString& base) {
                QFile baseFile(QStringLiteral(":/slipmaps/%1.json").arg(base));
                return baseFile.open(QIODevice::ReadOnly) ? baseFile.readAll() : QByteArray();
            });
            QVERIFY2(maps, qPrintable(suffix + QStringLiteral(": ") + error));
            QCOMPARE(ZVNSlipFieldMaps::mapsForSuffix(suffix).tags(), maps->tags());
            QCOMPARE(maps->isEmpty(), suffix == QLatin1String("EMPTY"));
            const QString className = QStringLiteral("Payment") + suffix;
            if (!AllPayments::allPaymentsClasses().contains(className))
                continue; // a map that forms extend
            // Its generic form has a title and a label for every field.
            const QString titleKey = QStringLiteral("slipKind") + suffix;
            QVERIFY2(SlipGenericController(suffix).slipSummaryTitle() != titleKey, qPrintable(titleKey));
            for (const QString& identifier : maps->identifiers())
                QVERIFY2(SlipGenericController::titleForIdentifier(identifier) != identifier,
                         qPrintable(identifier));
            const auto payment = AllPayments::newPaymentOfClass(className);
            QVERIFY2(payment, qPrintable(className));
            for (const QString& identifier : maps->identifiers())
                QVERIFY2(displays.contains(identifier) || payment->respondsToAttribute(identifier),
                         qPrintable(className + QStringLiteral(" lacks ") + identifier));
        }
    }

    void missingMapIsEmpty()
    {
        QVERIFY(ZVNSlipFieldMaps::mapsForSuffix(QStringLiteral("NoSuchKind")).isEmpty());
        QVERIFY(ZVNSlipFieldMaps::mapsForResourceName(QStringLiteral("IdentifiersForTagsEMPTY")).isEmpty());
        QVERIFY(!ZVNSlipFieldMaps::hasMapsForSuffix(QStringLiteral("../strings/LocalizedMiscs.en")));
    }
};

ZV_TEST_CLASS(TestSlipFieldMaps)
#include "tst_SlipFieldMaps.moc"
