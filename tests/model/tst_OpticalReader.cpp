// The code-line reader: types by number of digits, the fields each type gives with their checks, the exact
// amount, the published code lines beside the repository and generated lines whose check digits
// python3-stdnum vouches for.
#include "TestMain.h"
#include "model/ZVNOpticalReader.h"
#include "rules/CheckSum.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

namespace {

std::optional<Decimal> opticalTestAmount(const QString& text)
{
    return text.isEmpty() ? std::nullopt : Decimal::fromString(text);
}

QString opticalTestAmountText(const std::optional<Decimal>& amount)
{
    return amount ? amount->toString(2, Decimal::RoundingMode::Bankers) : QStringLiteral("none");
}

} // namespace

class TestOpticalReader : public QObject
{
    Q_OBJECT

private slots:
    void splitsEachType_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("reference");
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("clearing");
        QTest::addColumn<QString>("bankPostAccount");

        QTest::newRow("49 digits with separators and blanks")
            << "0100000123454>210000000003139471430009017+ 010001628>" << 5 << "123.45"
            << "210000000003139471430009017"
            << "010001628"
            << ""
            << "";
        // Ten digits of cents beyond what a double holds exactly in its lowest place.
        QTest::newRow("largest amount exact")
            << "0199999999995>210000000003139471430009017+ 010001628>" << 5 << "99999999.99"
            << "210000000003139471430009017"
            << "010001628"
            << ""
            << "";
        QTest::newRow("zero amount is zero")
            << "0100000000005>210000000003139471430009017+ 010001628>" << 5 << "0.00"
            << "210000000003139471430009017"
            << "010001628"
            << ""
            << "";
        // An account for slips without reference is none here, and takes the reference with it.
        QTest::newRow("account not for slips with reference")
            << "0100000123454>210000000003139471430009017+ 800009393>" << 5 << "123.45"
            << ""
            << ""
            << ""
            << "";
        QTest::newRow("euro account") << "319>961116900000006600000009284+ 030001625>" << 6 << ""
                                      << "961116900000006600000009284"
                                      << "030001625"
                                      << ""
                                      << "";
        QTest::newRow("38 digits without check")
            << "0100003949753>3139471430009343+ 010001628>" << 3 << "3949.75"
            << "3139471430009343"
            << "010001628"
            << ""
            << "";
        QTest::newRow("38 digits, bad reference")
            << "0100003949753>3139471430009344+ 010001628>" << 3 << "3949.75"
            << ""
            << "010001628"
            << ""
            << "";
        QTest::newRow("39 digits, bad account") << "042>250000000000135678765455541+ 010001629>" << 6 << ""
                                                << ""
                                                << ""
                                                << ""
                                                << "";
        QTest::newRow("28 digits") << "042>3139471430009343+ 010001628>" << 4 << ""
                                   << "3139471430009343"
                                   << "010001628"
                                   << ""
                                   << "";
        QTest::newRow("28 digits failing modulo 10") << "042>3139471430009344+ 010001628>" << 0 << ""
                                                     << ""
                                                     << ""
                                                     << ""
                                                     << "";
        QTest::newRow("28 digits of zeros") << "042>0000000000000000+ 010001628>" << 0 << ""
                                            << ""
                                            << ""
                                            << ""
                                            << "";
        QTest::newRow("9 digits") << "800009393>" << 7 << ""
                                  << ""
                                  << "800009393"
                                  << ""
                                  << "800009393";
        QTest::newRow("9 digits, one changed") << "800009394>" << 0 << ""
                                               << ""
                                               << ""
                                               << ""
                                               << "";
        QTest::newRow("9 zeros") << "000000000>" << 0 << ""
                                 << ""
                                 << ""
                                 << ""
                                 << "";
        QTest::newRow("36 digits, clearing 788") << "000000000000001234567890128+ 070078854>" << 8 << ""
                                                 << ""
                                                 << "1234567890128"
                                                 << "788"
                                                 << "";
        QTest::newRow("36 digits, clearing zeros") << "000000000000001234567890128+ 070000054>" << 8 << ""
                                                   << ""
                                                   << "1234567890128"
                                                   << "0"
                                                   << "";
        QTest::newRow("nothing") << "" << 0 << ""
                                 << ""
                                 << ""
                                 << ""
                                 << "";
        QTest::newRow("37 digits") << "0100003949753>313947143000934+ 010001628>" << 0 << ""
                                   << ""
                                   << ""
                                   << ""
                                   << "";
    }
    void splitsEachType()
    {
        QFETCH(QString, line);
        QFETCH(int, type);
        QFETCH(QString, amount);
        QFETCH(QString, reference);
        QFETCH(QString, account);
        QFETCH(QString, clearing);
        QFETCH(QString, bankPostAccount);
        const ZVNOpticalReader reader = ZVNOpticalReader::withCodingLine(line);
        QCOMPARE(ZVNOpticalReader::isCodingLine(line), type);
        QCOMPARE(reader.codingLineType(), type);
        QCOMPARE(reader.codingLine(), QString(line).remove(QRegularExpression(QStringLiteral("[^0-9]"))));
        QCOMPARE(opticalTestAmountText(reader.amount()), opticalTestAmountText(opticalTestAmount(amount)));
        if (reader.amount())
            QVERIFY(!reader.amount()->isNegative());
        QCOMPARE(reader.benReference(), reference);
        QCOMPARE(reader.benAccount(), account);
        QCOMPARE(reader.benClearing(), clearing);
        QCOMPARE(reader.bankPostAccount(), bankPostAccount);
    }

    void clearingKeepsItsIntegerValue_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("stored");
        QTest::newRow("leading zeros") << "00788"
                                       << "788";
        QTest::newRow("no digits") << "abc"
                                   << "0";
        QTest::newRow("empty") << ""
                               << "0";
        QTest::newRow("past an int") << "99999999999"
                                     << "2147483647";
    }
    void clearingKeepsItsIntegerValue()
    {
        QFETCH(QString, text);
        QFETCH(QString, stored);
        ZVNOpticalReader reader;
        reader.setBenClearing(text);
        QCOMPARE(reader.benClearing(), stored);
    }

    // Every published code line gives the type its stated fields make, and those fields; a line whose
    // reference fails its check gives no reference.
    void readsPublishedCodeLines()
    {
        ZV_REQUIRE_SHARED(path, "data/samples/reference/esr/esr_codelines.tsv");
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList rows = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
        int checked = 0;
        for (const QString& row : rows.mid(1)) {
            const QStringList cells = row.split(u'\t');
            QVERIFY2(cells.size() >= 5, qPrintable(row));
            const QString& line = cells.at(0);
            const QString& description = cells.at(1);
            const QString& reference = cells.at(3);
            const QString& account = cells.at(4);
            const ZVNOpticalReader whole = ZVNOpticalReader::withCodingLine(line);
            if (description.contains(QLatin1String("not decomposed"))) {
                QCOMPARE(whole.codingLineType(), 0);
                QCOMPARE(whole.benAccount(), QString(""));
                ++checked;
                continue;
            }
            if (line.contains(u'|')) {
                // A red bank slip's two code lines: the bank account with its clearing, then the bank's
                // post account. Read together they are no code line.
                QCOMPARE(whole.codingLineType(), 0);
                const QStringList parts = line.split(u'|');
                const ZVNOpticalReader bank = ZVNOpticalReader::withCodingLine(parts.at(0));
                QCOMPARE(bank.codingLineType(), 8);
                QCOMPARE(bank.benAccount(),
                         QString(reference).remove(QRegularExpression(QStringLiteral("^0+"))));
                const ZVNOpticalReader post = ZVNOpticalReader::withCodingLine(parts.at(1));
                QCOMPARE(post.codingLineType(), 7);
                QCOMPARE(CheckSum::postAccountAsFormattedOnSlip(post.bankPostAccount()), account);
                ++checked;
                continue;
            }
            const bool withAmount = !cells.at(2).isEmpty();
            const int type = reference.size() == 16 ? (withAmount ? 3 : 4) : (withAmount ? 5 : 6);
            QVERIFY2(whole.codingLineType() == type, qPrintable(row));
            QCOMPARE(opticalTestAmountText(whole.amount()),
                     opticalTestAmountText(opticalTestAmount(cells.at(2))));
            QCOMPARE(CheckSum::postAccountAsFormattedOnSlip(whole.benAccount()), account);
            const bool badReference =
                description.contains(QLatin1String("reference check digit does not verify"));
            QCOMPARE(whole.benReference(), badReference ? QString("") : reference);
            ++checked;
        }
        QVERIFY(checked >= 20);
    }

    // Generated lines of every type, with and without good check digits: the reader keeps exactly the
    // fields whose check digits python3-stdnum accepts.
    void agreesWithStdnumOnGeneratedLines()
    {
        if (!QFile::exists(QStringLiteral("/usr/bin/python3")))
            QSKIP("no system python3");
        QProcess python;
        python.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral(ZV_TEST_DATA_DIR "/optical/esr_generated_lines.py")});
        QVERIFY(python.waitForFinished(60000));
        const QString answer = QString::fromUtf8(python.readAllStandardOutput());
        if (answer.trimmed() == QLatin1String("skip"))
            QSKIP("python3-stdnum is not installed");
        QCOMPARE(python.exitCode(), 0);
        const QStringList rows = answer.split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(rows.size(), 180);
        QSet<int> types;
        int refused = 0;
        for (const QString& row : rows) {
            const QStringList cells = row.split(u'\t');
            QCOMPARE(cells.size(), 6);
            const ZVNOpticalReader reader = ZVNOpticalReader::withCodingLine(cells.at(0));
            QVERIFY2(reader.codingLineType() == cells.at(1).toInt(), qPrintable(row));
            QVERIFY2(opticalTestAmountText(reader.amount()) ==
                         opticalTestAmountText(opticalTestAmount(cells.at(2))),
                     qPrintable(row));
            QVERIFY2(reader.benReference() == cells.at(3), qPrintable(row));
            QVERIFY2(reader.benAccount() == cells.at(4), qPrintable(row));
            if (!cells.at(5).isEmpty())
                QVERIFY2(reader.benClearing() == cells.at(5), qPrintable(row));
            types.insert(reader.codingLineType());
            refused += reader.codingLineType() == 0 || reader.benAccount().isEmpty() ||
                       (reader.codingLineType() != 7 && reader.codingLineType() != 8 &&
                        reader.benReference().isEmpty());
        }
        QCOMPARE(types, QSet<int>({0, 3, 4, 5, 6, 7, 8}));
        QVERIFY(refused > 20);
    }
};

ZV_TEST_CLASS(TestOpticalReader)
#include "tst_OpticalReader.moc"
