// E-documents from PDF files: the accepted banks, the file-name rules of the postal bank, KBTG, UBS and ZKB,
// UBS and ZKB keywords (set in the test's PDFs with qpdf and confirmed with pdfinfo), German dates and type
// words read from the PDF's text, and the import of a file into the store (its source to the Trash only when
// the PDF is stored; refused files stay where they were).
#include "TestMain.h"

#include "connection/ZVNEDocumentRules.h"
#include "connection/ZVNEDocumentsImport.h"
#include "database/ZVNEDocumentsManager.h"
#include "foundation/PathUtilities.h"
#include "platform/PdfDocument.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {

// The compact spelling that results are compared with. The tests also feed it in with spaces, in
// lower case and cut down to its last digits, so a match shows that the code under test normalised
// it.
const QString importTestIban = QStringLiteral("CH9300762011623852957");

// A one-page PDF (points as units) with each line of text drawn 20 points below the one before.
QByteArray importTestPdf(const QStringList& lines)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    // At 72 dots per inch one unit is one point. At the writer's default of 1200 the 20-unit line
    // step would shrink to a sixtieth of an inch and the lines would be drawn over each other.
    writer.setResolution(72);
    QPainter painter(&writer);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(11);
    painter.setFont(font);
    double y = 80;
    for (const QString& line : lines) {
        painter.drawText(QPointF(60, y), line);
        y += 20;
    }
    // Finishes the PDF before the buffer's bytes are returned. Left to the painter's destructor,
    // the closing parts would be written only after the return statement has been evaluated.
    painter.end();
    return bytes;
}

// Runs a command-line tool to its end, waiting at most 30 seconds, and returns what it wrote to
// standard output as text. A caller that needs to tell success from failure passes exitCode.
QString importTestRun(const QString& program, const QStringList& arguments, int* exitCode = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(30000);
    // exitCode() means something only after a normal exit, so a crash is reported as -1, which
    // none of the accepted codes equals.
    if (exitCode)
        *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Writes the PDF with a document information dictionary (title, keywords, creation date) set by qpdf.
bool importTestWriteWithInfo(const QString& path, const QByteArray& pdf, const QString& title,
                             const QString& keywords)
{
    // qpdf reads this side file and writes the finished PDF to the path the caller asked for, so
    // input and output are never the same file.
    const QString plain = path + QStringLiteral(".plain.pdf");
    QFile file(plain);
    if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size())
        return false;
    // Closing flushes the bytes to disk. qpdf is another process and would otherwise read a file
    // that may still be partly in this one's buffer.
    file.close();
    // The JSON form of a PDF is an object whose "qpdf" entry is an array of two: a header, then
    // the objects with the trailer. If qpdf gives no usable output, parsing yields an empty object
    // and the size check below answers false.
    const QJsonObject json =
        QJsonDocument::fromJson(importTestRun(QStringLiteral("qpdf"),
                                              {QStringLiteral("--json-output"), plain, QStringLiteral("-")})
                                    .toUtf8())
            .object();
    const QJsonArray parts = json.value(QStringLiteral("qpdf")).toArray();
    if (parts.size() < 2)
        return false;
    // The first free object number, so the new dictionary replaces no object of the PDF. With a
    // highest number of 12 the dictionary becomes "obj:13 0 R" and /Size becomes 14.
    const int next = parts.at(0).toObject().value(QStringLiteral("maxobjectid")).toInt() + 1;
    const QJsonObject trailer = parts.at(1)
                                    .toObject()
                                    .value(QStringLiteral("trailer"))
                                    .toObject()
                                    .value(QStringLiteral("value"))
                                    .toObject();
    // The "u:" prefix marks a text string in qpdf's JSON; without it the value would not be taken
    // as text. The date is fixed and always written, which lets ubsKeywords() look for it in
    // pdfinfo's output.
    QJsonObject info{{QStringLiteral("/CreationDate"), QStringLiteral("u:D:20240131120000")}};
    // The test is for null, not for empty: a null title or keywords leaves the key out of the
    // dictionary, while an empty one would write the key with an empty text.
    if (!title.isNull())
        info.insert(QStringLiteral("/Title"), QStringLiteral("u:") + title);
    if (!keywords.isNull())
        info.insert(QStringLiteral("/Keywords"), QStringLiteral("u:") + keywords);
    // The update adds one object and replaces the trailer. /Root is carried over from the old
    // trailer because the document's pages hang from it, /Size is one above the highest object
    // number, and /Info points to the new object.
    QJsonObject update{
        {QStringLiteral("obj:%1 0 R").arg(next), QJsonObject{{QStringLiteral("value"), info}}},
        {QStringLiteral("trailer"),
         QJsonObject{{QStringLiteral("value"),
                      QJsonObject{{QStringLiteral("/Root"), trailer.value(QStringLiteral("/Root"))},
                                  {QStringLiteral("/Size"), next + 1},
                                  {QStringLiteral("/Info"), QStringLiteral("%1 0 R").arg(next)}}}}}};
    // The header is qpdf's own, with just the highest object number raised, so that its version
    // fields match the qpdf that reads it back.
    QJsonObject header = parts.at(0).toObject();
    header.insert(QStringLiteral("maxobjectid"), next);
    const QString updatePath = path + QStringLiteral(".json");
    QFile updateFile(updatePath);
    if (!updateFile.open(QIODevice::WriteOnly))
        return false;
    updateFile.write(
        QJsonDocument(QJsonObject{{QStringLiteral("qpdf"), QJsonArray{header, update}}}).toJson());
    // Closed before qpdf starts, for the same reason as the PDF above.
    updateFile.close();
    int exitCode = -1;
    importTestRun(QStringLiteral("qpdf"), {plain, QStringLiteral("--update-from-json=") + updatePath, path},
                  &exitCode);
    // Both helper files go whatever the exit code was, so the folder is left without them even
    // after a failed update.
    QFile::remove(plain);
    QFile::remove(updatePath);
    return exitCode == 0 || exitCode == 3; // 3: done with warnings
}

// Writes the bytes under the name, replacing a file already there, and returns the full path, or a
// null string if the file cannot be opened. The file is closed when the function returns, so the
// import can read and move it straight away.
QString importTestWrite(const QString& folder, const QString& name, const QByteArray& pdf)
{
    const QString path = folder + QLatin1Char('/') + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    file.write(pdf);
    return path;
}

// UBS keywords of `count` parts: account in part 8, type title in part 13, date in part 14.
QString importTestUbsKeywords(const QString& account, const QString& title, const QString& date,
                              int count = 14)
{
    // Parts are counted from 1 in the keywords and from 0 in the list, so part 8 is parts[7]. The
    // default count gives "p1 ; … ; p7 ; account ; p9 ; … ; p12 ; title ; date".
    QStringList parts;
    for (int i = 1; i <= count; ++i)
        parts << QStringLiteral("p%1").arg(i);
    // Each index is written only if the list is long enough for it. A count of 10, for instance,
    // would carry the account but neither title nor date.
    if (count >= 8)
        parts[7] = account;
    if (count >= 13)
        parts[12] = title;
    if (count >= 14)
        parts[13] = date;
    return parts.join(QStringLiteral(" ; "));
}

} // namespace

// The first tests call the parsing functions on plain strings, on PDFs in memory and on PDFs with
// keywords; the last two run whole imports against a store and check the files left behind. The
// Q_OBJECT macro in a source file is why the moc output is included at the end.
class tst_EDocumentsImport : public QObject
{
    Q_OBJECT

private slots:
    // Qt runs this before each test function and before each data row, so no record or PDF of an
    // earlier case can make an id look known. It deletes everything below currentDatabasePath(),
    // which therefore has to be a throwaway folder.
    void init()
    {
        QDir(currentDatabasePath()).removeRecursively();
        QVERIFY(QDir().mkpath(currentDatabasePath()));
    }

    void acceptedBanksFollowTheCtrlKey()
    {
        // Whole lists are compared, so the order of the names counts as well as the set. The key
        // adds ZKB, PF and KBTG in front of the two banks accepted without it.
        QCOMPARE(ZVNEDocumentsImport::banksImplementedForDraggedEDocumentsShortNamesIsCommandKeyDown(false),
                 (QStringList{"BCV", "UBS"}));
        QCOMPARE(ZVNEDocumentsImport::banksImplementedForDraggedEDocumentsShortNamesIsCommandKeyDown(true),
                 (QStringList{"ZKB", "PF", "KBTG", "BCV", "UBS"}));
    }

    // A null QDate as the expected value means that the text must be refused.
    void germanDates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("date");
        // The same word in two encodings: here ä is the single character U+00E4, in the next row
        // it is an "a" followed by the combining U+0308. Both must be recognised as March, since
        // text can arrive in either form.
        QTest::newRow("März precomposed") << QStringLiteral("3. M\u00e4rz 2024") << QDate(2024, 3, 3);
        QTest::newRow("März decomposed") << QStringLiteral("3. Ma\u0308rz 2024") << QDate(2024, 3, 3);
        // The spelling without the umlaut is not a known month, so there is no date at all rather
        // than a guessed one.
        QTest::newRow("Maerz") << QStringLiteral("3. Maerz 2024") << QDate();
        QTest::newRow("September") << QStringLiteral("1. September 2024") << QDate(2024, 9, 1);
        // Accepted although it is the French word, yet "mars" in the last row is refused, so
        // French months are not known in general.
        QTest::newRow("septembre") << QStringLiteral("1. septembre 2024") << QDate(2024, 9, 1);
        QTest::newRow("Dezember") << QStringLiteral("31. Dezember 2023") << QDate(2023, 12, 31);
        QTest::newRow("two parts") << QStringLiteral("3. März") << QDate();
        QTest::newRow("French month") << QStringLiteral("3 mars 2024") << QDate();
    }
    void germanDates()
    {
        QFETCH(QString, text);
        QFETCH(QDate, date);
        // An invalid QDateTime answers a null QDate from date(), which is what the refused rows
        // expect.
        QCOMPARE(ZVNEDocumentsImport::dateWithGermanDateString(text).date(), date);
    }

    // The type numbers follow from the rows: 1 for "Belastung", 2 for "Gutschrift", 3 for
    // "Auszug", 4 for "Meldung", and 0 when no known word is found.
    void textOfThePdf_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("iban");
        // The date is found behind the town and its comma, and the IBAN printed in groups of four
        // comes back without spaces.
        QTest::newRow("statement") << QStringList{"Zürich, 3. März 2024", "Auszug Privatkonto",
                                                  "IBAN CH93 0076 2011 6238 5295 7"}
                                   << QDate(2024, 3, 3) << 3 << importTestIban;
        QTest::newRow("old spelling") << QStringList{"Auzug"} << QDate() << 3 << QString();
        // The line names the debit first, yet the result is 2. The order in which the words are
        // looked for decides, not their order in the text.
        QTest::newRow("credit before debit")
            << QStringList{"Belastung und Gutschrift", "Zürich, 1. September 2024"} << QDate(2024, 9, 1) << 2
            << QString();
        QTest::newRow("debit") << QStringList{"Belastung"} << QDate() << 1 << QString();
        // Type and date are found independently: the unknown month leaves the date null, and the
        // message type is still read.
        QTest::newRow("message, Maerz")
            << QStringList{"Meldung", "Zürich, 3. Maerz 2024"} << QDate() << 4 << QString();
        QTest::newRow("nothing") << QStringList{"Hello"} << QDate() << 0 << QString();
    }
    void textOfThePdf()
    {
        QFETCH(QStringList, lines);
        QFETCH(QDate, date);
        QFETCH(int, type);
        QFETCH(QString, iban);
        const auto pdf = PdfDocument::fromData(importTestPdf(lines));
        QVERIFY(pdf);
        const QVariantMap info = ZVNEDocumentsImport::infosInPDFDocument(*pdf);
        // A key missing from the map gives an invalid QVariant, which converts to a null date, 0
        // or an empty string. The rows without a find thus pass whether the key is absent or holds
        // such a value.
        QCOMPARE(info.value(QStringLiteral("date")).toDateTime().date(), date);
        QCOMPARE(info.value(QStringLiteral("type")).toInt(), type);
        QCOMPARE(info.value(QStringLiteral("iban")).toString(), iban);
    }

    // The title column is compared for UBS and ZKB only; the PF and KBTG rows leave it null.
    void fileNameRules_data()
    {
        QTest::addColumn<QString>("bank");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("title");
        // Split at the underscores, the name has three parts: "rep" gives type 3, the second is
        // the date, the third the IBAN. The id is the whole name without its extension.
        QTest::newRow("PF three parts") << "PF"
                                        << "rep_20240131_CH9300762011623852957.pdf" << QDate(2024, 1, 31) << 3
                                        << "rep_20240131_CH9300762011623852957" << QString();
        // With six parts the date comes from the last one, and its trailing "x" does no harm
        // because the eight digits in front are what is read. "tax" gives type 5.
        QTest::newRow("PF six parts") << "PF"
                                      << "tax_a_b_c_d_20231231x.pdf" << QDate(2023, 12, 31) << 5
                                      << "tax_a_b_c_d_20231231x" << QString();
        // The second part looks like a date but is not read as one, because a name of four parts
        // has no agreed place for it. The type still comes from "deb".
        QTest::newRow("PF four parts")
            << "PF"
            << "deb_20240131_x_y.pdf" << QDate() << 2 << "deb_20240131_x_y" << QString();
        // Eight parts: the sixth is the date, and the seventh and eighth joined again by an
        // underscore form the id "77_88". 2024 is a leap year, so 29 February exists.
        QTest::newRow("KBTG") << "KBTG"
                              << "Kontoauszug_1_2_3_4_20240229_77_88.pdf" << QDate(2024, 2, 29) << 3
                              << "77_88" << QString();
        // An impossible day in the name is refused, never rolled over into the next month.
        QTest::newRow("PF 31 February") << "PF"
                                        << "rep_20240231_CH9300762011623852957.pdf" << QDate() << 3
                                        << "rep_20240231_CH9300762011623852957" << QString();
        QTest::newRow("KBTG month 13")
            << "KBTG"
            << "Kontoauszug_1_2_3_4_20241301_77_88.pdf" << QDate() << 3 << "77_88" << QString();
        // The impossible day costs only the date. Type, title and the id, which contains those
        // same digits, are still read.
        QTest::newRow("UBS 30 February")
            << "UBS"
            << "12_releve_mensuel_20240230ABCDEFGHIJKL.pdf" << QDate() << 3 << "20240230ABCDEFGHIJKL"
            << "releve mensuel";
        // Too few parts for a date or a two-part id, so the id falls back to the whole name
        // without its extension.
        QTest::newRow("KBTG short") << "KBTG"
                                    << "A_B.pdf" << QDate() << 0 << "A_B" << QString();
        // The last part is the id, and its first eight characters are the date. The words before
        // it, without the leading "12", form the title with spaces for underscores.
        QTest::newRow("UBS") << "UBS"
                             << "12_releve_mensuel_20240131ABCDEFGHIJKL.pdf" << QDate(2024, 1, 31) << 3
                             << "20240131ABCDEFGHIJKL"
                             << "releve mensuel";
        // The last part "c" is too short for an id, so the id stays empty, while the parts before
        // it still give the title.
        QTest::newRow("UBS short id") << "UBS"
                                      << "a_b_c.pdf" << QDate() << 0 << QString() << "a b";
        // Names of this bank are split at hyphens: title, year, id. A year alone makes no date,
        // and the word in the title decides the type, which is why "Zinsen" below gives 0.
        QTest::newRow("ZKB word") << "ZKB"
                                  << "Kontoauszug-2024-77X.pdf" << QDate() << 3 << "77X"
                                  << "Kontoauszug";
        QTest::newRow("ZKB no word") << "ZKB"
                                     << "Zinsen-2024-77X.pdf" << QDate() << 0 << "77X"
                                     << "Zinsen";
    }
    void fileNameRules()
    {
        QFETCH(QString, bank);
        QFETCH(QString, name);
        QFETCH(QDate, date);
        QFETCH(int, type);
        QFETCH(QString, id);
        QFETCH(QString, title);
        // The arms of a conditional expression need a common pointer type, so the casts turn the
        // derived classes into the base. A bank name that matches none of the three falls through
        // to the ZKB rules.
        const ZVNEDocumentRules* rules =
            bank == "PF"     ? static_cast<const ZVNEDocumentRules*>(&ZVNEDocumentRulesPF::rules())
            : bank == "KBTG" ? &ZVNEDocumentRulesKBTG::rules()
            : bank == "UBS"  ? static_cast<const ZVNEDocumentRules*>(&ZVNEDocumentRulesUBS::rules())
                             : &ZVNEDocumentRulesZKB::rules();
        QCOMPARE(rules->dateInEDocumentsFileName(name).date(), date);
        // The type of a PF name comes from a function of that class itself, the other banks' from
        // the common interface.
        QCOMPARE(bank == "PF" ? ZVNEDocumentRulesPF::typeInFileName(name)
                              : rules->eDocumentsTypeInFileName(name),
                 type);
        QCOMPARE(rules->uniqueIDFromBankInEDocumentsFileName(name), id);
        if (bank == "UBS" || bank == "ZKB")
            QCOMPARE(rules->eDocumentsTitleInEDocumentsFileName(name), title);
        if (bank == "PF" && name.startsWith("rep"))
            QCOMPARE(rules->ibanInEDocumentsFileName(name), importTestIban);
        // The name holds just the last 13 digits of the IBAN. They are matched against the known
        // accounts, and the account found is returned without its spaces.
        QCOMPARE(ZVNEDocumentRulesUBS::ibanInFileNameAmong("x_2011623852957_y.pdf",
                                                           {"CH93 0076 2011 6238 5295 7"}),
                 importTestIban);
    }

    // The rows show where the date comes from: the keywords first, then the file name, and today's
    // date when neither gives one.
    void ubsKeywords_data()
    {
        QTest::addColumn<QString>("keywords");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("account");
        // The keywords say 31 January 2024 and the name 5 January 2023. The two differ on purpose,
        // so the result shows which source won.
        QTest::newRow("fourteen parts")
            << importTestUbsKeywords("CH93 0076 2011 6238 5295 7", "Kontoauszug", "20240131")
            << "a_b_20230105ABCDEFGHIJKL.pdf" << QDate(2024, 1, 31) << 3 << importTestIban;
        // A keyword date with hyphens is not accepted, so the date in the name takes over. An
        // account that is no IBAN is kept as it stands.
        QTest::newRow("date with hyphens")
            << importTestUbsKeywords("0235-00123456.01", "Kontoauszug", "2024-01-31")
            << "a_b_20230105ABCDEFGHIJKL.pdf" << QDate(2023, 1, 5) << 3 << "0235-00123456.01";
        QTest::newRow("hyphens, no date in the name")
            << importTestUbsKeywords("x", "Kontoauszug", "2024-01-31") << "statement.pdf"
            << QDate::currentDate() << 3 << "x";
        QTest::newRow("title not in the table") << importTestUbsKeywords("x", "Something else", "20240131")
                                                << "statement.pdf" << QDate(2024, 1, 31) << 0 << "x";
    }
    void ubsKeywords()
    {
        QFETCH(QString, keywords);
        QFETCH(QString, fileName);
        QFETCH(QDate, date);
        QFETCH(int, type);
        QFETCH(QString, account);
        QTemporaryDir folder;
        const QString path = folder.filePath(fileName);
        QVERIFY(importTestWriteWithInfo(path, importTestPdf({"UBS"}), QStringLiteral("Doc title"), keywords));
        // pdfinfo checks the test's own PDF before the code under test reads it, so a keyword lost
        // while writing is not mistaken for a parsing error. It pads its labels to a fixed column,
        // hence the spaces in the text looked for.
        const QString pdfinfo = importTestRun(QStringLiteral("pdfinfo"), {path});
        QVERIFY2(pdfinfo.contains(QStringLiteral("Keywords:        ") + keywords), qPrintable(pdfinfo));
        QVERIFY2(pdfinfo.contains(QStringLiteral("CreationDate:")), qPrintable(pdfinfo));
        const auto pdf = PdfDocument::open(path);
        QVERIFY(pdf);
        const QVariantMap info = ZVNEDocumentsImport::infoFromPDFDocumentFileNameIbanBank(
            *pdf, fileName, QString(), QStringLiteral("UBS"));
        QCOMPARE(info.value(QStringLiteral("date")).toDateTime().date(), date);
        QCOMPARE(info.value(QStringLiteral("type")).toInt(), type);
        QCOMPARE(info.value(QStringLiteral("accountForBankConnectionAsDirectory")).toString(), account);
    }

    void zkbKeywords()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("Beleg-2024-REF77.pdf"));
        // These keywords are name and value pairs separated by semicolons. The IBAN is given in
        // lower case with spaces to show that it is normalised, and the date with hyphens is
        // accepted here, unlike in the UBS keywords.
        QVERIFY(importTestWriteWithInfo(
            path, importTestPdf({"ZKB"}), QString(),
            QStringLiteral("BelegTitel:Gutschrift;GeschaeftsNrIBAN:ch93 0076 2011 6238 5295 7;"
                           "ZKBReferenz:R-1;Valuta:2024-02-29")));
        const auto pdf = PdfDocument::open(path);
        QVERIFY(pdf);
        const QVariantMap info = ZVNEDocumentsImport::infoFromPDFDocumentFileNameIbanBank(
            *pdf, QStringLiteral("Beleg-2024-REF77.pdf"), QString(), QStringLiteral("ZKB"));
        QCOMPARE(info.value(QStringLiteral("accountForBankConnectionAsDirectory")).toString(),
                 importTestIban);
        // The id is the third part of the file name, not the "R-1" of the keywords. The title
        // comes from the keywords, not from "Beleg" in the name, and also yields type 2.
        QCOMPARE(info.value(QStringLiteral("uniqueIDFromBank")).toString(), QStringLiteral("REF77"));
        QCOMPARE(info.value(QStringLiteral("title")).toString(), QStringLiteral("Gutschrift"));
        QCOMPARE(info.value(QStringLiteral("type")).toInt(), 2);
        QCOMPARE(info.value(QStringLiteral("date")).toDateTime().date(), QDate(2024, 2, 29));
        // Starts as true, so the false checked below must have been written by the call.
        bool known = true;
        QVERIFY(
            ZVNEDocumentsImport::infoFromPDFDocumentFileNameIbanBank(*pdf, "x.pdf", QString(), "XYZ", &known)
                .isEmpty());
        QVERIFY(!known);
    }

    void importingFiles()
    {
        ZVNEDocumentsManager store;
        ZVNEDocumentsImport import(store);
        QTemporaryDir inbox;
        // Several files of this test hold these same bytes and are imported all the same, so a
        // document counts as known by its id and not by its content.
        const QByteArray pdf = importTestPdf({"Zürich, 3. März 2024", "Auszug"});

        // BCV: the id is the fourth part; the stored PDF keeps the source's name; the source is gone.
        const QString bcv = importTestWrite(inbox.path(), "MAIN_2024-01-31_E101_ID42.pdf", pdf);
        QVERIFY(import.addEDocumentFromPDFDataAtPathIbanBank(bcv, importTestIban, "BCV"));
        QVERIFY(!QFileInfo::exists(bcv));
        // A connector's download is deleted, not kept in the Trash beside the database.
        // (The Trash of the home, or that of the volume the file was on.)
        for (const QString& trash :
             {QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Trash"),
              QStorageInfo(inbox.path()).rootPath() + QStringLiteral("/.Trash-%1").arg(getuid())}) {
            const QString kept = trash + QStringLiteral("/files/MAIN_2024-01-31_E101_ID42.pdf");
            QVERIFY2(!QFileInfo::exists(kept), qPrintable(kept));
        }
        const auto record = store.eDocumentForUniqueID("ID42");
        QVERIFY(record);
        QCOMPARE(record->type(), 3);
        // The PDF's text says 3 March and the name 31 January, so the name takes precedence.
        QCOMPARE(record->date().date(), QDate(2024, 1, 31));
        QCOMPARE(record->file(), QStringLiteral("MAIN_2024-01-31_E101_ID42.pdf"));
        QFile stored(record->pdfPath());
        QVERIFY(stored.open(QIODevice::ReadOnly));
        QCOMPARE(stored.readAll(), pdf);

        // Without a fourth part the id is empty: the first is imported, the second refused and kept.
        const QString first = importTestWrite(inbox.path(), "one.pdf", pdf);
        const QString second = importTestWrite(inbox.path(), "two.pdf", pdf);
        bool alreadyKnown = true;
        QVERIFY(import.addEDocumentFromPDFDataAtPathIbanBank(first, importTestIban, "BCV", &alreadyKnown));
        QVERIFY(!alreadyKnown);
        // Both names have a single part and so the same empty id. The flag tells the caller that
        // the refusal is due to a known document and not to a failure.
        QVERIFY(!import.addEDocumentFromPDFDataAtPathIbanBank(second, importTestIban, "BCV", &alreadyKnown));
        QVERIFY(alreadyKnown);
        QVERIFY(QFileInfo::exists(second));

        // The postal bank only while Ctrl is held (it is not in a test); its own rules otherwise.
        const QString pf = importTestWrite(inbox.path(), "rep_20240131_CH9300762011623852957.pdf", pdf);
        QVERIFY(!import.addEDocumentFromDraggedPDFDataAtPathIbanBank(pf, importTestIban, "PF"));
        QVERIFY(QFileInfo::exists(pf));
        // The same file with the same bank is accepted through the entry that is not for dragged
        // files, so the refusal above came from the key and not from the document.
        QVERIFY(import.addEDocumentFromPDFDataAtPathIbanBank(pf, importTestIban, "PF"));
        QCOMPARE(store.eDocumentForUniqueID("rep_20240131_CH9300762011623852957")->type(), 3);

        // Not a PDF, a bank without rules: refused, the file stays.
        const QString broken = importTestWrite(inbox.path(), "broken.pdf", "not a pdf");
        // The flag is still true from the duplicate above, so the call has to reset it itself when
        // it refuses for another reason.
        QVERIFY(!import.addEDocumentFromPDFDataAtPathIbanBank(broken, importTestIban, "BCV", &alreadyKnown));
        QVERIFY(!alreadyKnown);
        QVERIFY(QFileInfo::exists(broken));
        // The name follows the pattern that was accepted for BCV, which leaves the unknown bank as
        // the reason for the refusal.
        const QString other = importTestWrite(inbox.path(), "A_2024-01-01_E101_X9.pdf", pdf);
        QVERIFY(!import.addEDocumentFromPDFDataAtPathIbanBank(other, importTestIban, "XYZ"));
        QVERIFY(QFileInfo::exists(other));

        // A PDF that cannot be written (the bank's folder is blocked by a file) answers NO and stays.
        QFile blocker(currentDatabasePath() + QStringLiteral("/EDocuments/KBTG"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QString kbtg = importTestWrite(inbox.path(), "Kontoauszug_1_2_3_4_20240229_77_88.pdf", pdf);
        QVERIFY(!import.addEDocumentFromPDFDataAtPathIbanBank(kbtg, importTestIban, "KBTG"));
        QVERIFY(QFileInfo::exists(kbtg));
        // No record may remain either, or a second attempt would be refused as already known.
        QVERIFY(!store.eDocumentForUniqueID("77_88"));
    }

    void attributesReadByTheCallerMustBeComplete()
    {
        ZVNEDocumentsManager store;
        ZVNEDocumentsImport import(store);
        QTemporaryDir inbox;
        const QString path = inbox.filePath(QStringLiteral("x_y_20240131ABCDEFGHIJKL.pdf"));
        QVERIFY(importTestWriteWithInfo(path, importTestPdf({"UBS"}), QString(),
                                        importTestUbsKeywords(importTestIban, "Kontoauszug", "20240131")));
        const auto pdf = PdfDocument::open(path);
        QVERIFY(pdf);
        // Every attribute is handed over by the caller in this entry; only the id is still taken
        // from the last part of the file name.
        const QDateTime date = QDateTime(QDate(2024, 1, 31), QTime(0, 0));
        // The null title alone makes this call fail: the next one differs in nothing else and
        // succeeds. The refused file must still be there, since the second call imports it.
        QVERIFY(!import.addEDocumentFromPDFDocumentAtUrlBankAccountDateTitleType(
            *pdf, path, "UBS", importTestIban, date, QString(), 3));
        QVERIFY(QFileInfo::exists(path));
        QVERIFY(import.addEDocumentFromPDFDocumentAtUrlBankAccountDateTitleType(
            *pdf, path, "UBS", importTestIban, date, "Kontoauszug", 3));
        QVERIFY(!QFileInfo::exists(path));
        const auto record = store.eDocumentForUniqueID("20240131ABCDEFGHIJKL");
        QVERIFY(record);
        QCOMPARE(record->accountForBankConnectionAsDirectory(), importTestIban);
        QCOMPARE(record->type(), 3);
    }
};

ZV_TEST_CLASS(tst_EDocumentsImport)
#include "tst_EDocumentsImport.moc"
