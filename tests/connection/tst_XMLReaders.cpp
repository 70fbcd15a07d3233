#include "TestMain.h"
#include "connection/ZVNSAXParser.h"
#include "connection/ZVNXMLParser.h"

#include <QTest>

class TestXMLReaders : public QObject
{
    Q_OBJECT
private slots:
    void documentReader()
    {
        ZVNXMLParser empty(QByteArray{});
        QVERIFY(!empty.parse());
        QVERIFY(empty.xmlParserError().isNull());

        ZVNXMLParser parser("<a><Name>x</Name><b><Name></Name></b><Name>z</Name></a>");
        QVERIFY(parser.parse());
        QCOMPARE(parser.stringValuesForTag(QStringLiteral("Name")),
                 (QStringList{QStringLiteral("x"), QStringLiteral(""), QStringLiteral("z")}));
        QCOMPARE(parser.firstStringValueForTag(QStringLiteral("Name")), QStringLiteral("x"));
        QVERIFY(parser.firstStringValueForTag(QStringLiteral("Missing")).isNull());
        // A "tag" that is a query of its own reads nothing.
        QVERIFY(parser.nodesForTag(QStringLiteral("Name | //*")).isEmpty());

        ZVNXMLParser truncated("<a><Name>x</Name><Name>y");
        QVERIFY(truncated.parse()); // mended
        QCOMPARE(truncated.firstStringValueForTag(QStringLiteral("Name")), QStringLiteral("x"));
    }

    void streamReader_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<bool>("parsed");
        QTest::addColumn<QStringList>("ids"); // "ID|NAME" per record, "-" for an absent child
        QTest::newRow("two records") << QByteArray("<list><record><ID>1</ID><NAME>A</NAME><X>no</X></record>"
                                                   "<record><ID>2</ID><NAME>B</NAME></record></list>")
                                     << true << QStringList{"1|A", "2|B"};
        QTest::newRow("record without children")
            << QByteArray("<list><record><X>1</X></record></list>") << true << QStringList{"-|-"};
        QTest::newRow("nested root empties")
            << QByteArray("<list><record><ID>1</ID><record><NAME>N</NAME></record></record></list>") << true
            << QStringList{"-|N", "-|N"};
        // Broken after the first record: the mended second reading starts from an empty list, so the first
        // record is not there twice.
        QTest::newRow("mended once")
            << QByteArray("<list><record><ID>1</ID><NAME>A</NAME></record><record><ID>2</ID>"
                          "<NAME>B</NAME></record>")
            << true << QStringList{"1|A", "2|B"};
        QTest::newRow("no xml") << QByteArray("\x01\x02 not xml at all") << false << QStringList{};
    }
    void streamReader()
    {
        QFETCH(QByteArray, xml);
        QFETCH(bool, parsed);
        QFETCH(QStringList, ids);
        ZVNSAXParser parser(xml, QStringLiteral("record"), {QStringLiteral("ID"), QStringLiteral("NAME")});
        QCOMPARE(parser.parse(), parsed);
        QStringList got;
        for (const QVariantMap& record : parser.result()) {
            const auto value = [&](const char* key) {
                return record.contains(QLatin1String(key))
                           ? record.value(QLatin1String(key)).toString().trimmed()
                           : QStringLiteral("-");
            };
            got << value("ID") + QLatin1Char('|') + value("NAME");
        }
        QCOMPARE(got, ids);
        QCOMPARE(parser.parserError().isNull(), parsed);
    }
};

ZV_TEST_CLASS(TestXMLReaders)
#include "tst_XMLReaders.moc"
