#include "TestMain.h"
#include "statements/iso20022/ZVNCamt053Parser.h"
#include "statements/iso20022/ZVNCamt054Parser.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

// The public camt.053 and camt.054 samples of ../shared/data/samples, checked against the results their
// source states (the JSON files beside the genkgo samples): opening and closing balances with currency and
// date, the number of entries, each entry's amount, currency and dates, all to the cent. Samples without
// stated results must read, and their entries must add up from the opening to the closing balance. The
// Swiss transaction codes of the samples get their texts.
class ISO20022SamplesTest : public QObject
{
    Q_OBJECT

    static QString samplesDir() { return QStringLiteral(ZV_SHARED_DIR "/data/samples"); }

    // A JSON money value ("getAmount": minor units as text) as a decimal of its currency.
    static Decimal isoSamplesMoney(const QJsonObject& money, QString* currency)
    {
        *currency = money.value("getCurrency").toObject().value("getCode").toString();
        const Decimal minor =
            Decimal::fromString(money.value("getAmount").toString()).value_or(Decimal::notANumber());
        // Minor units: JPY has none, the samples' other currencies two.
        const int digits = *currency == QLatin1String("JPY") ? 0 : 2;
        return Decimal::fromParts(minor.mantissa(), minor.exponent() - digits, minor.isNegative())
            .value_or(minor);
    }
    static QString isoSamplesDay(const QJsonValue& date)
    {
        return date.toObject().value("0").toString().left(10);
    }
    static QString isoSamplesDay(const QDateTime& date)
    {
        return date.isValid() ? date.date().toString(Qt::ISODate) : QString();
    }

private slots:
    void statementsAgainstStatedResults_data()
    {
        QTest::addColumn<QString>("name");
        const QDir dir(samplesDir() + "/camt053/genkgo");
        if (!dir.exists())
            QSKIP("../shared/data/samples is not present");
        for (const QString& json : dir.entryList({"*.json"}, QDir::Files, QDir::Name))
            QTest::newRow(qPrintable(json)) << json.chopped(5);
    }
    void statementsAgainstStatedResults()
    {
        QFETCH(QString, name);
        const QString base = samplesDir() + "/camt053/genkgo/" + name;
        QFile jsonFile(base + ".json");
        QVERIFY(jsonFile.open(QIODevice::ReadOnly));
        const QJsonObject message = QJsonDocument::fromJson(jsonFile.readAll()).object();

        ZVNCamt053Parser reader(ZVNISO20022Parser::Source::xmlFilePath(base + ".xml"));
        reader.setReportsToErrorLog(false);
        // A statement with entries but with neither opening nor closing balance cannot be read into running
        // balances: it is refused (with-account-name states only a closing available balance).
        const bool hasBalances = reader.stmtBalOPBDGetDateGetCurrency(nullptr, nullptr).has_value() ||
                                 reader.stmtBalCLBDGetDateGetCurrency(nullptr, nullptr).has_value();
        QCOMPARE(reader.parse(), hasBalances || reader.ntryCountGetError() == 0);
        if (!hasBalances && reader.ntryCountGetError() > 0)
            QVERIFY(name.contains("with-account-name"));
        const QString statementId = reader.stmtIdGetError();

        // The stated statement that we read (the first of the file): from its entries or, for a statement
        // without entries, from the records.
        QJsonObject statement;
        QJsonArray statedEntries;
        for (const QJsonValue& value : message.value("getEntries").toArray()) {
            const QJsonObject record = value.toObject().value("getRecord").toObject();
            if (record.value("getId").toString() != statementId)
                continue;
            statement = record;
            statedEntries.append(value);
        }
        for (const QJsonValue& value : message.value("getRecords").toArray()) {
            if (statement.isEmpty() && value.toObject().value("getId").toString() == statementId)
                statement = value.toObject();
        }
        if (statement.isEmpty()) {
            // The JSON holds only a later statement of the file (multi.statement): every statement is read,
            // the later one's entries after the first's.
            QVERIFY(name.contains("multi"));
            QCOMPARE(reader.bankEntries().size(), qsizetype(XmlDocument::parseFile(base + ".xml")
                                                                ->nodes("/Document/BkToCstmrStmt/Stmt/Ntry")
                                                                .size()));
            const QJsonArray later = message.value("getEntries").toArray();
            QVERIFY(!later.isEmpty());
            QString currency;
            QCOMPARE(*reader.bankEntries().constLast().amount,
                     isoSamplesMoney(later.last().toObject().value("getAmount").toObject(), &currency));
            QCOMPARE(reader.bankEntries().constLast().currency, currency);
            // The later statement is told with its own entries only, those the source states for it.
            QVERIFY(reader.statements().size() > 1);
            QCOMPARE(reader.statements().constLast().entries, later.size());
            QCOMPARE(reader.statements().constFirst().entries,
                     reader.bankEntries().size() - qsizetype(later.size()));
            return;
        }

        // Balances: the first opening and closing balance stated.
        for (const auto& [type, code] : {std::pair{"opening", "OPBD"}, std::pair{"closing", "CLBD"}}) {
            QDateTime date;
            QString currency;
            const std::optional<Decimal> amount =
                type == QLatin1String("opening") ? reader.stmtBalOPBDGetDateGetCurrency(&date, &currency)
                                                 : reader.stmtBalCLBDGetDateGetCurrency(&date, &currency);
            QJsonObject stated;
            for (const QJsonValue& balance : statement.value("getBalances").toArray()) {
                if (balance.toObject().value("getType").toString() == QLatin1String(type)) {
                    stated = balance.toObject();
                    break;
                }
            }
            if (stated.isEmpty()) {
                QVERIFY2(!amount, code);
                continue;
            }
            QVERIFY2(amount, code);
            QString statedCurrency;
            QCOMPARE(*amount, isoSamplesMoney(stated.value("getAmount").toObject(), &statedCurrency));
            QCOMPARE(currency, statedCurrency);
            QCOMPARE(isoSamplesDay(date), isoSamplesDay(stated.value("getDate")));
        }

        // Entries: count, then amount, currency and dates one by one (booking order, as we keep them).
        const BankEntryRecords& entries = reader.bankEntries();
        QCOMPARE(entries.size(), hasBalances ? statedEntries.size() : 0);
        QList<QJsonObject> stated;
        for (const QJsonValue& value : statedEntries)
            stated.append(value.toObject());
        std::stable_sort(stated.begin(), stated.end(), [](const QJsonObject& a, const QJsonObject& b) {
            return isoSamplesDay(a.value("getBookingDate")) < isoSamplesDay(b.value("getBookingDate"));
        });
        for (qsizetype i = 0; i < entries.size(); ++i) {
            QString currency;
            QVERIFY(entries[i].amount);
            QCOMPARE(*entries[i].amount, isoSamplesMoney(stated[i].value("getAmount").toObject(), &currency));
            QCOMPARE(entries[i].currency, currency);
            QCOMPARE(isoSamplesDay(entries[i].date), isoSamplesDay(stated[i].value("getBookingDate")));
            QCOMPARE(isoSamplesDay(entries[i].dateValue), isoSamplesDay(stated[i].value("getValueDate")));
        }
    }

    void statementsWithoutStatedResults_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("parses");
        QTest::addColumn<int>("entries");
        QTest::addColumn<QString>("lastBalance");
        const QString dir = samplesDir() + "/camt053/";
        if (!QDir(dir).exists())
            QSKIP("../shared/data/samples is not present");
        // Last running balances worked out apart from the reader (opening balance plus the signed entry
        // amounts of the first statement). Where the sample's closing balance differs, the note says so.
        QTest::newRow("genkgo wrong") << dir + "genkgo/camt053.v2.wrong.xml" << true << 0 << "";
        // Opening balance given as the previous closing balance (PRCD).
        QTest::newRow("missing_creditor_identifier")
            << dir + "sepa_file_parser/missing_creditor_identifier.xml" << true << 4 << "23.06";
        QTest::newRow("valid_example") << dir + "sepa_file_parser/valid_example.xml" << true << 4 << "23.06";
        QTest::newRow("valid_example_v4 (Swiss)")
            << dir + "sepa_file_parser/valid_example_v4.xml" << true << 13 << "322689.77";
        // The sample's closing balance 84515.25 is not its opening balance plus its entries.
        QTest::newRow("valid_example_v8 (Swiss)")
            << dir + "sepa_file_parser/valid_example_v8.xml" << true << 3 << "83264.23";
        // No electronic sequence number (it is optional). The sample's closing balance 23038.20 is not its
        // opening balance plus its entries.
        QTest::newRow("valid_example_with_batch")
            << dir + "sepa_file_parser/valid_example_with_batch.xml" << true << 3 << "10264.06";
        // No electronic sequence number and only a closing balance: the running balance counts back from
        // it, so the last booking shows it.
        QTest::newRow("valid_example_with_datetime")
            << dir + "sepa_file_parser/valid_example_with_datetime.xml" << true << 1 << "606.80";
        // PRCD -33.06 and CLBD 23.06 in the sample: it does not add up.
        QTest::newRow("valid_example_with_debit")
            << dir + "sepa_file_parser/valid_example_with_debit.xml" << true << 4 << "-43.06";
        // The sample's closing balance 4500.00 is not its opening balance 100 plus its entry.
        QTest::newRow("valid_example_with_instdamt (Swiss)")
            << dir + "sepa_file_parser/valid_example_with_instdamt.xml" << true << 1 << "4600.00";
        QTest::newRow("valid_example_with_other_id")
            << dir + "sepa_file_parser/valid_example_with_other_id.xml" << true << 0 << "";
        QTest::newRow("valid_namespace") << dir + "sepa_file_parser/valid_namespace.xml" << true << 0 << "";
    }
    void statementsWithoutStatedResults()
    {
        QFETCH(QString, path);
        QFETCH(bool, parses);
        QFETCH(int, entries);
        QFETCH(QString, lastBalance);
        ZVNCamt053Parser reader(ZVNISO20022Parser::Source::xmlFilePath(path));
        QCOMPARE(reader.parse(), parses);
        QCOMPARE(reader.bankEntries().size(), entries);
        if (entries == 0)
            return;
        QCOMPARE(*reader.bankEntries().constLast().balance, *Decimal::fromString(lastBalance));
        // Swiss transaction codes that the Swiss list names get its texts as the first line.
        for (qsizetype i = 0; i < entries; ++i) {
            const QString code = reader.ntryBkTxCdDomnAtIndex(i) + '-' + reader.ntryBkTxCdDomnFmlyAtIndex(i) +
                                 '-' + reader.ntryBkTxCdDomnFmlySubFmlyCdAtIndex(i);
            const QString text = ZVNCamt053Parser::btcDictionary().value(code);
            if (!text.isEmpty()) {
                QString detailed;
                QVERIFY2(reader.textAtIndexGetDetailedText(i, &detailed).startsWith(text), qPrintable(code));
            }
        }
    }

    // A file is read entry by entry; a document given whole (the intake's) is read as a tree. Both must
    // give the same entries, field for field.
    void pieceByPieceReadingEqualsWholeDocument_data()
    {
        QTest::addColumn<QString>("path");
        const QString dir = samplesDir() + "/camt053/";
        if (!QDir(dir).exists())
            QSKIP("../shared/data/samples is not present");
        for (const QString& sub : {QStringLiteral("genkgo"), QStringLiteral("sepa_file_parser")})
            for (const QString& file : QDir(dir + sub).entryList({"*.xml"}, QDir::Files, QDir::Name))
                QTest::newRow(qPrintable(sub + "/" + file)) << dir + sub + "/" + file;
    }
    void pieceByPieceReadingEqualsWholeDocument()
    {
        QFETCH(QString, path);
        ZVNCamt053Parser piecewise(ZVNISO20022Parser::Source::xmlFilePath(path, "CS"));
        const std::optional<XmlDocument> document = XmlDocument::parseFile(path);
        QVERIFY(document);
        ZVNCamt053Parser whole(ZVNISO20022Parser::Source::xmlDocument(*document, QFileInfo(path).fileName()));
        whole.setBank("CS");
        piecewise.setReportsToErrorLog(false);
        whole.setReportsToErrorLog(false);
        QCOMPARE(piecewise.parse(), whole.parse());
        QCOMPARE(piecewise.bankEntries().size(), whole.bankEntries().size());
        for (qsizetype i = 0; i < whole.bankEntries().size(); ++i) {
            const BankEntryRecord& a = piecewise.bankEntries()[i];
            const BankEntryRecord& b = whole.bankEntries()[i];
            QCOMPARE(a.amount, b.amount);
            QCOMPARE(a.balance, b.balance);
            QCOMPARE(a.date, b.date);
            QCOMPARE(a.dateValue, b.dateValue);
            QCOMPARE(a.text, b.text);
            QCOMPARE(a.detailedText, b.detailedText);
            QCOMPARE(a.currency, b.currency);
            QCOMPARE(a.account, b.account);
            QCOMPARE(a.ntryRef, b.ntryRef);
            QCOMPARE(a.acctSvcrRef, b.acctSvcrRef);
            QCOMPARE(a.duplicated, b.duplicated);
        }
        // Both tell the same statements, each with the entries of its own element in the file.
        QCOMPARE(piecewise.statements().size(), whole.statements().size());
        const QList<XmlNode> statements = document->nodes(QStringLiteral("/Document/BkToCstmrStmt/Stmt"));
        qsizetype told = 0;
        for (qsizetype i = 0; i < whole.statements().size(); ++i) {
            const StatementSummary& a = piecewise.statements()[i];
            const StatementSummary& b = whole.statements()[i];
            QCOMPARE(a.account, b.account);
            QCOMPARE(a.openingBalance, b.openingBalance);
            QCOMPARE(a.closingBalance, b.closingBalance);
            QCOMPARE(a.entries, b.entries);
            if (whole.statements().size() == statements.size() && whole.reports().isEmpty())
                QCOMPARE(b.entries, statements.at(i).children(QStringLiteral("Ntry")).size());
            told += b.entries;
        }
        QCOMPARE(told, whole.bankEntries().size());
    }

    void swissCodesOfTheSamplesHaveTexts()
    {
        const QString path = samplesDir() + "/camt053/sepa_file_parser/valid_example_v4.xml";
        if (!QFile::exists(path))
            QSKIP("../shared/data/samples is not present");
        ZVNCamt053Parser reader(ZVNISO20022Parser::Source::xmlFilePath(path));
        QVERIFY(reader.parse());
        QSet<QString> codes;
        for (qsizetype i = 0; i < reader.bankEntries().size(); ++i)
            codes.insert(reader.ntryBkTxCdDomnAtIndex(i) + '-' + reader.ntryBkTxCdDomnFmlyAtIndex(i) + '-' +
                         reader.ntryBkTxCdDomnFmlySubFmlyCdAtIndex(i));
        for (const QString& code : codes)
            QVERIFY2(!ZVNCamt053Parser::btcDictionary().value(code).isEmpty(), qPrintable(code));
        QCOMPARE(
            ZVNCamt053Parser::btcDictionary().value("PMNT-RCDT-VCOM"),
            QStringLiteral("Incoming payment with structured reference, QR-IBAN incoming payment, domestic "
                           "SCOR incoming payment."));
    }

    void notificationsAgainstStatedResults_data()
    {
        QTest::addColumn<QString>("name");
        const QDir dir(samplesDir() + "/camt054/genkgo");
        if (!dir.exists())
            QSKIP("../shared/data/samples is not present");
        for (const QString& json : dir.entryList({"*.json"}, QDir::Files, QDir::Name))
            QTest::newRow(qPrintable(json)) << json.chopped(5);
    }
    void notificationsAgainstStatedResults()
    {
        // The notification reader takes the header only: its identification, date and account must be the
        // stated ones, and a statement conversion of it yields no entries.
        QFETCH(QString, name);
        const QString base = samplesDir() + "/camt054/genkgo/" + name;
        QFile jsonFile(base + ".json");
        QVERIFY(jsonFile.open(QIODevice::ReadOnly));
        const QJsonObject message = QJsonDocument::fromJson(jsonFile.readAll()).object();
        const QJsonObject record =
            message.value("getEntries").toArray().first().toObject().value("getRecord").toObject();

        ZVNCamt054Parser reader(ZVNISO20022Parser::Source::xmlFilePath(base + ".xml"));
        QVERIFY(reader.parse());
        QVERIFY(reader.bankEntries().isEmpty());
        QCOMPARE(reader.notificationIDGetError(), record.value("getId").toString());
        QCOMPARE(isoSamplesDay(reader.dateOfNotificationGetError()),
                 isoSamplesDay(record.value("getCreatedOn")));
        const QJsonObject account = record.value("getAccount").toObject();
        bool isIBAN = false;
        const QString iban = reader.notificationAccountGetIsIBAN(&isIBAN);
        if (account.value("__CLASS__").toString().endsWith("IbanAccount")) {
            QVERIFY(isIBAN);
            QCOMPARE(iban, account.value("getIdentification").toString());
        } else {
            QVERIFY(!isIBAN);
        }
    }
};

ZV_TEST_CLASS(ISO20022SamplesTest)
#include "tst_ISO20022Samples.moc"
