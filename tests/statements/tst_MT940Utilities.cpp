#include "TestMain.h"
#include "foundation/DataTreePaths.h"
#include "foundation/DatabaseServicesProvider.h"
#include "platform/Archive.h"
#include "platform/TextEncoding.h"
#include "statements/mt940/MT940PreParser.h"
#include "statements/mt940/MT940SwiftFileParser.h"
#include "statements/mt940/MT940Utilities.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

void utilitiesTestWrite(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray raifStatement(const QByteArray& opening, const QList<QByteArray>& entries,
                         const QByteArray& closing)
{
    QByteArray text = ":20:STARTUMS\n:25:CH9300762011623852957\n:28C:1/1\n:60F:" + opening + "\n";
    for (const QByteArray& entry : entries)
        text += ":61:" + entry + "\n:86:text\n";
    return text + ":62F:" + closing + "\n";
}

class BankConnectionAccounts : public DatabaseServicesProvider
{
public:
    QStringList myAccountsForBankConnectionForAnyRepresentation(const QString& account) const override
    {
        if (account == QLatin1String("two"))
            return {QStringLiteral("A"), QStringLiteral("B")};
        return account.isEmpty() ? QStringList() : QStringList{account};
    }
    QString myIBANForAccountWithAnyRepresentation(const QString& account, const QString&) const override
    {
        return account;
    }
};

} // namespace

class MT940UtilitiesTest : public QObject
{
    Q_OBJECT

private slots:
    void textsAreReadInTheirEncoding_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("UTF-8") << QByteArray("M\xc3\xbcller") << QString::fromUtf8("Müller");
        QTest::newRow("UTF-8 with byte-order mark")
            << QByteArray("\xef\xbb\xbfM\xc3\xbcller") << QString::fromUtf8("Müller");
        // Not UTF-8: Windows-1252 when its accented letters outnumber Mac OS Roman's (0xFC is ü there, a
        // cedilla in Mac OS Roman).
        QTest::newRow("Windows-1252") << QByteArray("M\xfc"
                                                    "ller")
                                      << QString::fromUtf8("Müller");
        QTest::newRow("Mac OS Roman") << QByteArray("M\x9f"
                                                    "ller")
                                      << QString::fromUtf8("Müller");
    }
    void textsAreReadInTheirEncoding()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("s.sta"));
        utilitiesTestWrite(path, bytes);
        QCOMPARE(MT940Utilities::stringToParseAtPath(path), text);
        MT940Utilities utilities;
        QCOMPARE(utilities.fixedStringToParseAtPath(path), text);
    }

    // Real statement texts written in Windows-1252 and in Mac OS Roman read back as written: the bytes
    // that are the common accented letters in one encoding are symbols or unlikely letters in the other.
    void encodingIsToldByItsAccentedLetters_data()
    {
        QTest::addColumn<QString>("text");
        const char* const texts[] = {
            "Zahlung an Müller AG, Zürich",
            "Überweisung Gebühren Bäckerei Hürlimann",
            "Änderung der Straße, Größe",
            "Règlement facture Genève, café crème",
            "École été dépôt",
            "Società perché più così",
            "Versämentscha da l'àvs, Scuol",
            "Öffnungszeiten Ärztehaus Übertrag",
            ":86:?20Lastschrift Kraftstoff ?21Tankstelle München ?32Straßenbau",
        };
        for (const char* text : texts)
            QTest::newRow(text) << QString::fromUtf8(text);
    }
    void encodingIsToldByItsAccentedLetters()
    {
        QFETCH(QString, text);
        for (const auto encoding : {TextEncoding::Encoding::Windows1252, TextEncoding::Encoding::MacRoman}) {
            const auto bytes = TextEncoding::encode(text, encoding);
            QVERIFY(bytes);
            QCOMPARE(MT940Utilities::stringFromBytes(*bytes), text);
        }
    }

    // The readers' own short cuts past ICU (UTF-8 through Qt's decoder, single-byte encodings by a table,
    // statements decoded one by one) give ICU's text and refuse what ICU refuses, for ICU's reason.
    void decodingAgreesWithICU_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray("");
        QTest::newRow("ASCII") << QByteArray(":20:STARTUMS\r\n:25:1\n");
        QTest::newRow("UTF-8 letters") << QByteArray("Z\xc3\xbcrich \xe2\x82\xac \xf0\x9f\x98\x80");
        QTest::newRow("UTF-8 byte-order mark twice") << QByteArray("\xef\xbb\xbf\xef\xbb\xbf"
                                                                   "a");
        QTest::newRow("overlong slash") << QByteArray("a\xc0\xaf"
                                                      "b");
        QTest::newRow("overlong three bytes") << QByteArray("\xe0\x80\xaf");
        QTest::newRow("surrogate") << QByteArray("\xed\xa0\x80");
        QTest::newRow("above U+10FFFF") << QByteArray("\xf4\x90\x80\x80");
        QTest::newRow("five bytes") << QByteArray("\xf8\x88\x80\x80\x80");
        QTest::newRow("truncated at the end") << QByteArray("abc\xe2\x82");
        QTest::newRow("lone continuation") << QByteArray("\x80"
                                                         "abc");
        QTest::newRow("noncharacter") << QByteArray("\xef\xbf\xbe");
        QTest::newRow("NUL") << QByteArray("a\0b", 3);
        // Large texts are decoded in pieces of 64 KiB: characters across a piece's end, bad bytes later.
        QTest::newRow("two bytes across a piece end") << QByteArray(65535, 'a') + "\xc3\xbc" + "b";
        QTest::newRow("four bytes across a piece end") << QByteArray(65534, 'a') + "\xf0\x9f\x98\x80";
        QTest::newRow("truncated at a piece end") << QByteArray(65535, 'a') + "\xe2\x82" + "a";
        QTest::newRow("bad byte in the second piece") << QByteArray(70000, 'a') + "\xfc" + "b";
        // Texts of several MiB are decoded in parts on several threads, cut near equal shares: characters
        // of every length across the cuts, bad bytes in a later part.
        QByteArray mixed;
        while (mixed.size() < (3 << 20) + 7)
            mixed += "ab\xc3\xbc\xe2\x82\xac\xf0\x9f\x98\x80";
        QTest::newRow("characters of every length across the parts") << mixed;
        QTest::newRow("bad byte in the last part") << QByteArray(3 << 20, 'a') + "\xfc" + mixed.left(100);
        QTest::newRow("truncated at the end of a large text") << mixed + "\xe2\x82";
        QTest::newRow("byte-order mark before a large text") << "\xef\xbb\xbf" + mixed;
        QTest::newRow("large ASCII text") << QByteArray(3 << 20, 'a') + "\r\n:20:X";
        // Each part's UTF-16 length is counted before it is decoded to its place: sequences that only look
        // like characters, in a later part, are refused as a whole text refuses them.
        const char* const malformed[] = {"\xc1\xbf",         "\xe0\x9f\xbf",     "\xed\xa0\x80",
                                         "\xf0\x8f\xbf\xbf", "\xf4\x90\x80\x80", "\xf5\x80\x80\x80",
                                         "\xe2\x28\xa1",     "\xf0\x9f\x98"};
        for (const char* sequence : malformed)
            QTest::newRow(("malformed in a later part: " + QByteArray(sequence).toHex()).constData())
                << mixed + sequence + "ab" + mixed.left(40);
        QByteArray all;
        for (int byte = 0; byte < 256; ++byte)
            all += char(byte);
        QTest::newRow("every byte") << all;
        QTest::newRow("every byte but the Windows holes") << QByteArray(all)
                                                                 .replace('\x81', ' ')
                                                                 .replace('\x8d', ' ')
                                                                 .replace('\x8f', ' ')
                                                                 .replace('\x90', ' ')
                                                                 .replace('\x9d', ' ');
    }
    void decodingAgreesWithICU()
    {
        QFETCH(QByteArray, bytes);
        // What ICU reads with the encodings tried in their order, as the readers did before the short cuts.
        QString expected;
        for (const auto encoding : MT940Utilities::encodingsForBytes(bytes)) {
            if (auto text = TextEncoding::decode(bytes, encoding)) {
                expected = text->startsWith(QChar(0xFEFF)) ? text->mid(1) : *text;
                break;
            }
        }
        QCOMPARE(MT940Utilities::stringFromBytes(bytes), expected);
        // Each encoding on its own: the same text, or a refusal where ICU refuses.
        using E = TextEncoding::Encoding;
        for (const E encoding :
             {E::UTF8, E::MacRoman, E::Windows1250, E::Windows1252, E::ISOLatin1, E::ISOLatin2, E::ASCII}) {
            QString icuProblem;
            auto icu = TextEncoding::decode(bytes, encoding, &icuProblem);
            if (icu && icu->startsWith(QChar(0xFEFF)))
                icu->remove(0, 1);
            QString problem;
            QCOMPARE(MT940Utilities::stringFromBytesInEncoding(bytes, encoding, &problem), icu);
            QCOMPARE(problem, icuProblem);
            if (!icu)
                continue;
            // Bytes that read are also read piece by piece, cut before a character: the pieces of the
            // text, whatever their length.
            const QByteArrayView view =
                QByteArrayView(bytes).sliced(bytes.startsWith("\xef\xbb\xbf") && encoding == E::UTF8 ? 3 : 0);
            QString pieces;
            QString piece;
            for (qsizetype from = 0, size = 1; from < view.size(); size = size * 3 + 1) {
                qsizetype to = std::min(view.size(), from + size);
                while (encoding == E::UTF8 && to < view.size() && (uchar(view[to]) & 0xC0) == 0x80)
                    ++to;
                MT940Utilities::decodeReadableBytes(view.sliced(from, to - from), encoding, piece);
                pieces += piece;
                from = to;
            }
            QCOMPARE(pieces, *icu);
            QCOMPARE(MT940Utilities::leftOfReadableBytes(view, encoding, 5), icu->left(5));
        }
    }

    void compressedFilesAreToldByTheirContent()
    {
        QTemporaryDir dir;
        const QByteArray text = ":20:A\n:61:x\n";
        const QString plain = dir.filePath(QStringLiteral("plain"));
        utilitiesTestWrite(plain, text);
        // A gzip file named like a statement, and a zip holding one statement.
        const QString gzip = dir.filePath(QStringLiteral("statement.sta"));
        QVERIFY(Archive::gzipFile(plain, gzip));
        const QString zip = dir.filePath(QStringLiteral("statement.gz"));
        const auto zipped = Archive::zipData(text, QStringLiteral("inner.sta"));
        QVERIFY(zipped);
        utilitiesTestWrite(zip, *zipped);
        const QByteArray gzipBytes = readAll(gzip);
        QCOMPARE(MT940Utilities::stringToParseAtPath(gzip), QString::fromLatin1(text));
        QCOMPARE(MT940Utilities::stringToParseAtPath(zip), QString::fromLatin1(text));
        QCOMPARE(readAll(gzip), gzipBytes); // the stored file stays as it is
        QVERIFY(QFile::exists(zip));
        // A broken archive reads as nothing.
        utilitiesTestWrite(dir.filePath(QStringLiteral("broken")), QByteArray("\x1f\x8b\x08garbage"));
        QVERIFY(MT940Utilities::stringToParseAtPath(dir.filePath(QStringLiteral("broken"))).isNull());
        QVERIFY(MT940Utilities::stringToParseAtPath(dir.filePath(QStringLiteral("missing"))).isNull());
    }

    void datesInFileNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QDate>("from");
        QTest::newRow("both") << "2021013120210101.STA" << QDate(2021, 1, 31) << QDate(2021, 1, 1);
        QTest::newRow("too short for the from-date") << "2021013120210101" << QDate(2021, 1, 31) << QDate();
        QTest::newRow("too short") << "20210131.STA" << QDate() << QDate();
        QTest::newRow("no date") << "statement-2021.STA" << QDate() << QDate();
        QTest::newRow("impossible day") << "2021023120210101.STA" << QDate() << QDate(2021, 1, 1);
    }
    void datesInFileNames()
    {
        QFETCH(QString, name);
        QFETCH(QDate, to);
        QFETCH(QDate, from);
        QCOMPARE(MT940Utilities::toDateInFileName(name).date(), to);
        QCOMPARE(MT940Utilities::fromDateFromFileName(name).date(), to);
        QCOMPARE(MT940Utilities::fromDateInFileName(name).date(), from);
    }

    void balancesAreWrittenInTheirField_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("field");
        QTest::newRow("negative") << "-0.29"
                                  << "D210105CHF000000000000,29 ";
        QTest::newRow("positive") << "1234.5"
                                  << "C210105CHF000000001234,50 ";
        QTest::newRow("zero") << "0"
                              << "C210105CHF000000000000,00 ";
        QTest::newRow("rounded to the cent") << "1.005"
                                             << "C210105CHF000000000001,01 ";
    }
    void balancesAreWrittenInTheirField()
    {
        QFETCH(QString, amount);
        QFETCH(QString, field);
        const QDateTime date(QDate(2021, 1, 5), QTime(12, 0));
        QCOMPARE(MT940Utilities::mt940AmountWithAmountDateCurrency(*Decimal::fromString(amount), date,
                                                                   QStringLiteral("CHF")),
                 field);
        const QString footer = MT940Utilities::updatedFooterWithOldFooter(
            QStringLiteral(":62F:C210105CHF1,00"), *Decimal::fromString(amount));
        QCOMPARE(footer, QStringLiteral(":62F:") + field);
        QCOMPARE(MT940Utilities::closingBalanceInFooter(footer)->toString(2, Decimal::RoundingMode::Plain),
                 Decimal::fromString(amount)->toString(2, Decimal::RoundingMode::Plain));
    }

    // Digits, a comma, up to two digits; anything else is no amount (empty expected).
    void amountsOfTheirField_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("amount");
        QTest::newRow("cents") << "1234,56"
                               << "1234.56";
        QTest::newRow("one decimal") << "12,5"
                                     << "12.50";
        QTest::newRow("no decimals") << "12,"
                                     << "12.00";
        QTest::newRow("only cents") << "0,01"
                                    << "0.01";
        QTest::newRow("24 digits") << QString(24, QLatin1Char('9')) + ",99"
                                   << QString(24, QLatin1Char('9')) + ".99";
        QTest::newRow("25 digits") << QString(25, QLatin1Char('1')) + ",00"
                                   << "";
        QTest::newRow("no comma") << "1234"
                                  << "";
        QTest::newRow("comma first") << ",50"
                                     << "";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("three decimals") << "1,234"
                                        << "";
        QTest::newRow("two commas") << "1,2,3"
                                    << "";
        QTest::newRow("letter before the comma") << "12a,00"
                                                 << "";
        QTest::newRow("letter after the comma") << "1,0a"
                                                << "";
        QTest::newRow("leading space") << " 1,00"
                                       << "";
        QTest::newRow("sign") << "-1,00"
                              << "";
        QTest::newRow("Arabic-Indic digit") << QString::fromUtf8("1\u0661,00") << "";
    }
    void amountsOfTheirField()
    {
        QFETCH(QString, text);
        QFETCH(QString, amount);
        const auto read = MT940Utilities::mt940Amount(text);
        QCOMPARE(read ? read->toString(2, Decimal::RoundingMode::Plain) : QString(), amount);
    }

    void amountsOfEntryLines_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("amount");
        QTest::newRow("debit") << "2101050105D12,50NTRF"
                               << "-12.50";
        QTest::newRow("RC debit") << "2101050105RC12,5NTRF"
                                  << "-12.50";
        QTest::newRow("RD credit") << "2101050105RD12,NTRF"
                                   << "12.00";
        QTest::newRow("without booking date") << "210105C7,NTRF"
                                              << "7.00";
        QTest::newRow("malformed") << "2101050105D1x,00NTRF"
                                   << "";
    }
    void amountsOfEntryLines()
    {
        QFETCH(QString, line);
        QFETCH(QString, amount);
        const auto read = MT940Utilities::amountInStatement(line);
        QCOMPARE(read ? read->toString() : QString(), amount);
    }

    void raifDownloadsLoseWhatThePreviousFileHeld()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("Downloads/RAIF/CH9300762011623852957"));
        utilitiesTestWrite(folder + "/2021011020210101.sta",
                           raifStatement("C210101CHF100,00", {"2101080108C10,00NTRF"}, "C210108CHF110,00"));
        const QString current = folder + "/2021012020210108.sta";
        utilitiesTestWrite(current, raifStatement("C210101CHF100,00",
                                                  {"2101050105D1,00NTRF", "2101060106D2,00NTRF",
                                                   "2101080108C10,00NTRF", "2101120112C5,00NTRF"},
                                                  "C210112CHF112,00"));
        MT940Utilities utilities;
        const QString fixed = utilities.fixedStringToParseAtPath(current);
        // The entries of the 5th and 6th lie two days and more before the previous file's last entry (the
        // 8th): dropped, and the statement now opens after them, on the date of the first kept entry.
        QVERIFY2(fixed.contains(QStringLiteral(":60F:C210108CHF000000000097,00 ")), qPrintable(fixed));
        QVERIFY(!fixed.contains(QStringLiteral("2101050105")));
        QVERIFY(!fixed.contains(QStringLiteral("2101060106")));
        MT940SwiftFileParser reader(current, QString());
        reader.setReportsToErrorLog(false);
        QVERIFY(reader.parse());
        QCOMPARE(reader.bankEntries().size(), 2);
        QCOMPARE(reader.wrongBalanceCount(), 0);
        QCOMPARE(reader.bankEntries().last().balance->toString(), QStringLiteral("112.00"));
        // The first file of the account is never corrected.
        QCOMPARE(utilities.fixedStringToParseAtPath(folder + "/2021011020210101.sta"),
                 QString::fromLatin1(readAll(folder + "/2021011020210101.sta")));
    }

    // A file of two statements (the first without entries) is left as it is: rewriting the first opening
    // balance merged both into one statement that did not add up.
    void raifFilesOfSeveralStatementsStayAsSent()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("Downloads/RAIF/CH9300762011623852957"));
        utilitiesTestWrite(folder + "/2021010520210101.sta",
                           raifStatement("C210101CHF0,00", {"2101050105C1,00NTRF"}, "C210105CHF1,00"));
        const QString current = folder + "/2021020520210201.sta";
        const QByteArray bytes =
            ":20:STARTUMS\n:25:CH9300762011623852957\n:28C:1/1\n:60F:C210104CHF100,00\n"
            ":62F:C210106CHF120,00\n" +
            raifStatement("C210106CHF120,00", {"2101070107D20,00NTRF", "2101070107D20,00NTRF"},
                          "C210107CHF80,00");
        utilitiesTestWrite(current, bytes);
        MT940Utilities utilities;
        QCOMPARE(utilities.fixedStringToParseAtPath(current), QString::fromLatin1(bytes));
        MT940SwiftFileParser reader(current, QString());
        reader.setReportsToErrorLog(false);
        QVERIFY(reader.parse());
        QCOMPARE(reader.bankEntries().size(), 2);
        QCOMPARE(reader.wrongBalanceCount(), 0);
    }

    // Text before the opening balance that holds ":60" (here a damaged message ahead of the statement) made
    // the correction count from one balance and rewrite another: a statement that added up no longer did.
    void raifCorrectionKeepsABalancedStatementBalanced()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("Downloads/RAIF/CH9300762011623852957"));
        utilitiesTestWrite(folder + "/2021010520210101.sta",
                           raifStatement("C210101CHF0,00", {"2101050105C1,00NTRF"}, "C210105CHF1,00"));
        const QString current = folder + "/2021020520210201.sta";
        utilitiesTestWrite(
            current,
            readAll(QStringLiteral(ZV_TEST_DATA_DIR "/mt940/regressions/raif_correction_unbalanced.sta")));
        const auto soleStatement = [](const QString& text) {
            int refusals = 0;
            MT940PreParser preParser([&refusals](const QString&, const char*) { ++refusals; });
            preParser.parseString(text);
            QCOMPARE(refusals, 0);
            QCOMPARE(preParser.files().size(), 1);
            const MT940PreParser::Statement& statement = preParser.files().first();
            Decimal balance = statement.openingBalance;
            for (const MT940PreParser::Entry& entry : statement.entries)
                balance = balance + entry.amount;
            QCOMPARE(balance.toString(), statement.closingBalance.toString());
        };
        MT940Utilities utilities;
        soleStatement(utilities.stringToParseAtPath(current));
        if (QTest::currentTestFailed())
            return;
        soleStatement(utilities.fixedStringToParseAtPath(current));
    }

    void fileListsOfAnAccount()
    {
        QTemporaryDir dir;
        BankConnectionAccounts accounts;
        DatabaseServicesProvider::install(&accounts);
        MT940Utilities utilities;
        const QString folder = accountDownloadsFolderPath(QStringLiteral("BCGE"), QStringLiteral("CH93"));
        utilitiesTestWrite(folder + "/2021013120210101.sta", ":20:A\n");
        utilitiesTestWrite(folder + "/bad.gz", QByteArray("\x1f\x8b\x08garbage"));
        const QString plain = dir.filePath(QStringLiteral("plain"));
        utilitiesTestWrite(plain, ":20:B\n");
        QVERIFY(Archive::gzipFile(plain, folder + "/2021022820210201.sta.gz"));
        const QStringList paths =
            utilities.fixedMT940PathsForBankAccount(QStringLiteral("BCGE"), QStringLiteral("CH93"));
        QStringList names;
        for (const QString& path : paths)
            names << QFileInfo(path).fileName();
        // The broken archive stays out of the list without emptying it; the good one is expanded.
        QCOMPARE(names, (QStringList{"2021013120210101.sta", "2021022820210201.sta"}));
        QVERIFY(
            utilities.fixedMT940PathsForBankAccount(QStringLiteral("BCGE"), QStringLiteral("two")).isEmpty());
        // An account with "/" never leaves the Downloads folder.
        const QStringList slashed =
            utilities.unfixedMT940PathsForBankAccount(QStringLiteral("BCGE"), QStringLiteral("../../x/y"));
        QVERIFY(slashed.isEmpty());
        const QString slashedFolder =
            accountDownloadsFolderPath(QStringLiteral("BCGE"), QStringLiteral("../../x/y"));
        QVERIFY2(QFileInfo(slashedFolder)
                     .absoluteFilePath()
                     .startsWith(QDir(downloadsFolderPath()).absolutePath() + "/"),
                 qPrintable(slashedFolder));
        DatabaseServicesProvider::install(nullptr);
    }

    void postFinanceFilesAreNamedByTheirCreationDate()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("CH93"));
        utilitiesTestWrite(folder + "/statement.xml",
                           "<Document><BkToCstmrStmt><GrpHdr><CreDtTm>2021-01-05T10:00:00</"
                           "CreDtTm></GrpHdr></BkToCstmrStmt></Document>");
        utilitiesTestWrite(folder + "/20210101-dated.xml", "<x/>");
        utilitiesTestWrite(folder + "/short", "<x/>");
        utilitiesTestWrite(folder + "/notxml.xml", "not xml at all");
        const QStringList paths = MT940Utilities::postFinanceRenamedPaths(
            {folder + "/statement.xml", folder + "/20210101-dated.xml", folder + "/short",
             folder + "/notxml.xml", dir.filePath("elsewhere.xml")},
            folder);
        // A file that cannot be renamed (a short name, no XML) stays in the list under its own name: a
        // re-read that did not find it would take it for gone and drop its entries.
        QCOMPARE(paths,
                 (QStringList{folder + "/20210105-statement.xml", folder + "/20210101-dated.xml",
                              folder + "/short", folder + "/notxml.xml", dir.filePath("elsewhere.xml")}));
        QVERIFY(QFile::exists(folder + "/20210105-statement.xml"));
    }
};

ZV_TEST_CLASS(MT940UtilitiesTest)
#include "tst_MT940Utilities.moc"
