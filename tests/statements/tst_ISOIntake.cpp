// The intake of ISO 20022 deliveries: message types, single files, archives of statements and images, the
// once-only application of a report delivered again, archives that try to write outside their folder, the
// filing of statements by account and under names of their own, and files that are no statement to read.
#include "ISOTestSupport.h"
#include "Pain002Builder.h"
#include "TestMain.h"
#include "ZeroFilledZip.h"
#include "foundation/ErrorFactory.h"
#include "foundation/Localization.h"
#include "statements/iso20022/ZVNISOManager.h"
#include "statements/iso20022/ZVNPain002Manager.h"

#include <QBuffer>
#include <QDirIterator>
#include <QImage>
#include <QTest>
#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>

namespace {

// As text the second IBAN sorts before the first (CH56 before CH93), which matters wherever a test
// sorts accounts or paths.
const QString intakeIbanA = QStringLiteral("CH9300762011623852957");
const QString intakeIbanB = QStringLiteral("CH5604835012345678009");

// The tests fill this by position, so the order of the fields must stay: name, content, kind, link
// target. Only a File has its content written, and only the two link kinds use linkTarget.
struct IntakeMember
{
    QString name;
    QByteArray content;
    enum Kind { File, Symlink, Hardlink } kind = File;
    QString linkTarget;
};

// An archive as bytes, written by libarchive with the member names exactly as given.
QByteArray intakeArchive(const QString& format, const QList<IntakeMember>& members)
{
    // The folder goes when the function returns, so the archive has to be read back into memory
    // before that.
    QTemporaryDir work;
    const QString path = work.filePath(QStringLiteral("archive"));
    archive* writer = archive_write_new();
    if (format == QLatin1String("zip"))
        archive_write_set_format_zip(writer);
    else
        archive_write_set_format_pax_restricted(writer);
    // Everything but "zip" is written as tar, and only "tgz" is compressed on top of it; "tar"
    // therefore stays plain.
    if (format == QLatin1String("tgz"))
        archive_write_add_filter_gzip(writer);
    archive_write_open_filename(writer, QFile::encodeName(path).constData());
    for (const IntakeMember& member : members) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, member.name.toUtf8().constData());
        archive_entry_set_perm(entry, 0644);
        if (member.kind == IntakeMember::Symlink) {
            archive_entry_set_filetype(entry, AE_IFLNK);
            archive_entry_set_symlink(entry, member.linkTarget.toUtf8().constData());
        } else {
            archive_entry_set_filetype(entry, AE_IFREG);
            // A hard link is a regular entry that names another path and carries no data, so it
            // gets a target in place of a size.
            if (member.kind == IntakeMember::Hardlink)
                archive_entry_set_hardlink(entry, member.linkTarget.toUtf8().constData());
            else
                archive_entry_set_size(entry, member.content.size());
        }
        // The header records the size set above, so it has to be complete before it is written,
        // and the data can only follow it.
        archive_write_header(writer, entry);
        if (member.kind == IntakeMember::File && !member.content.isEmpty())
            archive_write_data(writer, member.content.constData(), size_t(member.content.size()));
        archive_entry_free(entry);
    }
    // Closing writes out what is still buffered along with the end of the archive; reading the
    // file earlier would give a truncated one.
    archive_write_close(writer);
    archive_write_free(writer);
    return isotest::readFile(path);
}

// Encodes a small picture of one colour in memory; format is the name Qt knows the encoder by,
// such as PNG or JPG.
QByteArray intakeImage(const char* format, QColor color)
{
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Builds a statement that adds up: opening balance 100.00, one entry of 0.00, closing balance
// 100.00. The other identifications derive from msgId, so STMT-A yields the statement STMT-A-1 and
// the entry reference STMT-A-E1. Two calls with different msgId thus give different statements
// even for the same account.
QByteArray intakeCamt053(const QString& iban, const QString& msgId)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<Document xmlns=\"urn:iso:std:iso:20022:tech:xsd:camt.053.001.04\"><BkToCstmrStmt>"
                          "<GrpHdr><MsgId>%2</MsgId><CreDtTm>2026-12-14T08:00:00</CreDtTm></GrpHdr>"
                          "<Stmt><Id>%2-1</Id><ElctrncSeqNb>1</ElctrncSeqNb><CreDtTm>2026-12-14T08:00:00</"
                          "CreDtTm><Acct><Id><IBAN>%1</IBAN></Id>"
                          "<Ccy>CHF</Ccy></Acct>"
                          "<Bal><Tp><CdOrPrtry><Cd>OPBD</Cd></CdOrPrtry></Tp><Amt Ccy=\"CHF\">100.00</Amt>"
                          "<CdtDbtInd>CRDT</CdtDbtInd><Dt><Dt>2026-12-13</Dt></Dt></Bal>"
                          "<Bal><Tp><CdOrPrtry><Cd>CLBD</Cd></CdOrPrtry></Tp><Amt Ccy=\"CHF\">100.00</Amt>"
                          "<CdtDbtInd>CRDT</CdtDbtInd><Dt><Dt>2026-12-14</Dt></Dt></Bal>"
                          "<Ntry><Amt Ccy=\"CHF\">0.00</Amt><CdtDbtInd>CRDT</CdtDbtInd><Sts>BOOK</Sts>"
                          "<BookgDt><Dt>2026-12-14</Dt></BookgDt><ValDt><Dt>2026-12-14</Dt></ValDt>"
                          "<AcctSvcrRef>%2-E1</AcctSvcrRef><AddtlNtryInf>Fee refund</AddtlNtryInf></Ntry>"
                          "</Stmt></BkToCstmrStmt></Document>")
        .arg(iban, msgId)
        .toUtf8();
}

// The body is a meaningless element: the type tests need nothing but the namespace.
QByteArray intakeNamespaced(const char* ns)
{
    return QStringLiteral("<Document xmlns=\"urn:iso:std:iso:20022:tech:xsd:%1\"><X/></Document>")
        .arg(QLatin1String(ns))
        .toUtf8();
}

QByteArray intakeDataFile(const QString& relative)
{
    return isotest::readFile(QStringLiteral(ZV_TEST_DATA_DIR "/") + relative);
}

// The statement identifications of a filed statement file, in file order.
QStringList intakeStatementIds(const QString& path)
{
    // A file that is missing or does not parse gives an empty list, so a comparison with expected
    // identifications fails instead of crashing.
    const std::optional<XmlDocument> document = XmlDocument::parseFile(path);
    return document ? document->texts(QStringLiteral("/Document/BkToCstmrStmt/Stmt/Id")) : QStringList();
}

// Lists folders as well as files, at any depth and including hidden and special ones, so that a
// stray empty folder or link shows up too. The paths are relative and sorted, which makes the
// result independent of the order the file system returns. A folder that does not exist gives an
// empty list, like an empty one.
QStringList intakeFilesBelow(const QString& folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    files.sort();
    return files;
}

} // namespace

// Runs each test on an empty database folder and new data, while the environment and the temporary
// folder last for the whole class. Qt Test calls init() and cleanup() around every row of a table,
// so rows cannot build on each other's files. Counters and lists in env.services do outlive a test
// and have to be cleared or compared by difference.
class TestISOIntake : public QObject
{
    Q_OBJECT
    isotest::Environment env;
    // Owned here and only pointed to by env.services, so init() has to hand over the new pointer
    // whenever it replaces the object.
    std::unique_ptr<ZVNData> data;
    QTemporaryDir around; // holds the intake's temporary folder and nothing else
    QString temporary() const { return around.filePath(QStringLiteral("tmp")); }

    // Gives a manager with no registered documents. Tests that deliver twice either keep one
    // manager, to see its records add up, or make a second one, to see what survives outside it.
    // The bank name reappears as a folder below Downloads.
    ZVNISOManager intake(const QString& bank = QStringLiteral("ZKB"))
    {
        ZVNISOManager manager(bank);
        manager.setTemporaryFolder(temporary());
        return manager;
    }

private slots:
    void initTestCase()
    {
        env.install();
        // QTemporaryDir creates only its own folder. The subfolder has to exist as its single
        // content, because the refusal tests compare the listing of the outer folder with just
        // "tmp".
        QDir().mkpath(temporary());
    }
    void cleanupTestCase() { env.uninstall(); }
    void init()
    {
        data = std::make_unique<ZVNData>();
        env.services.data = data.get();
        QDir(env.database()).removeRecursively();
        QDir().mkpath(env.database());
        // The index of reports already seen is shared by all managers. Without the reset, REPORT-1
        // taken in by one test would count as delivered in the next, and manualImports() expects
        // it to be unknown.
        ZVNISOManager::pain002Manager().reset();
    }
    void cleanup()
    {
        // Nothing of an intake stays in the temporary folder.
        QCOMPARE(intakeFilesBelow(temporary()), QStringList());
    }

    void types_data()
    {
        QTest::addColumn<QByteArray>("xml");
        // The numbers are the reader's type codes: 0 to 3 for the four message types in the order
        // of the first rows, -1 for content of no known type.
        QTest::addColumn<int>("type");
        QTest::newRow("pain.001") << intakeNamespaced("pain.001.001.03") << 0;
        QTest::newRow("pain.002") << intakeNamespaced("pain.002.001.10") << 1;
        QTest::newRow("camt.053") << intakeNamespaced("camt.053.001.08") << 2;
        QTest::newRow("camt.054") << intakeNamespaced("camt.054.001.04") << 3;
        QTest::newRow("Swiss pain.002") << pain002build::document(pain002build::group("M", "ACCP")) << 1;
        // The root has a prefix and no children, so the type must come from the namespace address
        // and not from a plain "Document" tag or the body.
        QTest::newRow("prefixed")
            << QByteArray("<n:Document xmlns:n=\"urn:iso:std:iso:20022:tech:xsd:camt.053.001.04\"/>") << 2;
        QTest::newRow("pain.001 is looked for first")
            << QByteArray("<Document xmlns=\"urn:x:pain.002\" xmlns:a=\"urn:x:pain.001\"/>") << 0;
        // The message name stands in an element's text, not in a namespace, and must not count.
        QTest::newRow("type only in the text") << QByteArray("<Document><X>camt.053</X></Document>") << -1;
        QTest::newRow("no XML") << QByteArray("just text") << -1;
    }
    void types()
    {
        QFETCH(QByteArray, xml);
        QFETCH(int, type);
        QCOMPARE(ZVNISOManager::isoTypeInXMLData(xml), type);
        // The same bytes are asked about again as a file, since both look-ups have to agree for
        // every row.
        const QString path = env.work.filePath(QStringLiteral("typed.xml"));
        isotest::writeFile(path, xml);
        QCOMPARE(ZVNISOManager::isoTypeInDocumentAtPath(path), type);
        QFile::remove(path);
    }

    void singleFiles_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<int>("errorCode"); // 0: no error object
        QTest::addColumn<QString>("registeredUnder");
        QTest::newRow("no data") << QByteArray() << "a.xml" << false << 112 << "";
        // A type that is recognised can still be refused: pain.001 has type 0, yet it gives error
        // 111 and is registered as not found, just like XML that is no ISO message. Being
        // registered therefore does not mean being taken.
        QTest::newRow("pain.001") << intakeNamespaced("pain.001.001.03") << "a.xml" << false << 111
                                  << "ZVN_ISO_TYPE_NOT_FOUND";
        QTest::newRow("no ISO message")
            << QByteArray("<a/>") << "a.xml" << false << 111 << "ZVN_ISO_TYPE_NOT_FOUND";
        QTest::newRow("camt.054, extension in capitals")
            << intakeNamespaced("camt.054.001.04") << "N.XML" << true << 0 << "ZVN_ISO_TYPE_CAMT054";
        // Bytes that are no XML leave an error but no record, unlike the well-formed foreign
        // document above.
        QTest::newRow("not XML") << QByteArray("\x01\x02") << "a.xml" << false << 1 << "";
        // False without an error means that the name is not one the intake handles. A.ZIP ends up
        // there although its content is a good archive, while N.XML above is taken: capitals are
        // accepted for the XML extension but not for this archive extension.
        QTest::newRow("archive extension in capitals")
            << intakeArchive("zip", {{"a.xml", intakeNamespaced("camt.054.001.04")}}) << "A.ZIP" << false << 0
            << "";
        QTest::newRow("another extension") << QByteArray("data") << "a.rar" << false << 0 << "";
        QTest::newRow("no extension") << QByteArray("data") << "delivery" << false << 0 << "";
    }
    void singleFiles()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, name);
        QFETCH(bool, taken);
        QFETCH(int, errorCode);
        QFETCH(QString, registeredUnder);
        ZVNISOManager manager = intake();
        ZVNError error;
        QCOMPARE(manager.addIsoDataNamedGetError(data, name, &error), taken);
        QCOMPARE(error.isNull(), errorCode == 0);
        // Code 1 in the table stands for an error of any code; only larger values are compared.
        if (errorCode > 1)
            QCOMPARE(error.code(), errorCode);
        QCOMPARE(manager.isoXmlDocuments().keys(),
                 registeredUnder.isEmpty() ? QStringList() : QStringList{registeredUnder});
    }

    // A report delivered again as a single file is not applied again; inside an archive it is.
    void reportDeliveredAgain()
    {
        // The three identifications are those of the report's group, block and transaction below;
        // the match is what lets the report reach this payment.
        auto payment = isotest::sentPayment("M1", "P1", "E1");
        data->addPayment(payment);
        const QByteArray report = pain002build::document(
            pain002build::group("M1", "PART"),
            pain002build::block("P1", "PART", {},
                                pain002build::transaction("E1", "RJCT", pain002build::reason("AC01"))),
            QStringLiteral("R-7"), QStringLiteral("2026-12-14T09:00:00"));
        {
            // The manager is gone at the end of the block. What stops the second application must
            // therefore lie in the shared index and not in the manager.
            ZVNISOManager manager = intake();
            QVERIFY(manager.addIsoDataNamedGetError(report, QStringLiteral("report.xml")));
        }
        QCOMPARE(payment->isoStatus(), 4);
        QVERIFY(ZVNISOManager::pain002Manager().hasFileBeenDownloadedWithMsgIdDatestamp(
            QStringLiteral("R-7"), QStringLiteral("2026-12-14T09:00:00")));
        // Kept because it rejects a payment.
        QVERIFY(QFile::exists(env.database(QStringLiteral("Pain002_Files/report.xml"))));

        // Puts the status back so that a second application would show: it would turn 0 into 4
        // again.
        payment->setIsoStatus(0);
        {
            ZVNISOManager manager = intake();
            QVERIFY(manager.addIsoDataNamedGetError(report, QStringLiteral("report.xml")));
            // The repeated report is still accepted and registered; only its effect on the payment
            // is left out.
            QCOMPARE(manager.isoXmlDocuments().value(QStringLiteral("ZVN_ISO_TYPE_PAIN002")).size(), 1);
        }
        QCOMPARE(payment->isoStatus(), 0);
        {
            ZVNISOManager manager = intake();
            QVERIFY(manager.addIsoDataNamedGetError(intakeArchive("zip", {{"report.xml", report}}),
                                                    QStringLiteral("reports.zip")));
        }
        QCOMPARE(payment->isoStatus(), 4);
    }

    void acceptedReportIsNotKept()
    {
        ZVNISOManager manager = intake();
        QVERIFY(manager.addIsoDataNamedGetError(pain002build::document(pain002build::group("M1", "ACCP")),
                                                QStringLiteral("ok.xml")));
        // The file is not stored, yet the report enters the index, so a later check for a repeat
        // does not depend on the stored file.
        QVERIFY(!QFile::exists(env.database(QStringLiteral("Pain002_Files/ok.xml"))));
        QVERIFY(ZVNISOManager::pain002Manager().hasFileBeenDownloadedWithMsgIdDatestamp(
            QStringLiteral("REPORT-1"), QStringLiteral("2026-12-14T10:00:00")));
    }

    // Two statements and three images: three PDFs, both statements filed, both records naming the PDFs.
    void statementsAndImages_data()
    {
        // The format says how the bytes are packed, the name is what the intake gets to see. S.gz
        // holds a gzipped tar as well, so a bare .gz has to be unpacked as an archive.
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("name");
        QTest::newRow("gzipped tar") << "tgz"
                                     << "S.tar.gz";
        QTest::newRow("gz") << "tgz"
                            << "S.gz";
        QTest::newRow("tar") << "tar"
                             << "S.tar";
        QTest::newRow("zip") << "zip"
                             << "S.zip";
    }
    void statementsAndImages()
    {
        QFETCH(QString, format);
        QFETCH(QString, name);
        // Seven members, of which five count: two statements and three images from different
        // folders. The text file and the hidden picture must leave no PDF behind.
        const QByteArray delivery =
            intakeArchive(format, {{"S/statement-a.xml", intakeCamt053(intakeIbanA, "STMT-A")},
                                   {"S/statement-b.xml", intakeCamt053(intakeIbanB, "STMT-B")},
                                   {"S/images/voucher-1.png", intakeImage("PNG", Qt::red)},
                                   {"S/images/voucher-2.jpg", intakeImage("JPG", Qt::blue)},
                                   {"S/voucher-3.png", intakeImage("PNG", Qt::green)},
                                   {"S/readme.txt", "not an image"},
                                   {".hidden.png", intakeImage("PNG", Qt::black)}});
        ZVNISOManager manager = intake();
        ZVNError error;
        QVERIFY2(manager.addIsoDataNamedGetError(delivery, name, &error),
                 qPrintable(error.localizedDescription()));
        const QStringList pdfs{QStringLiteral("voucher-1.pdf"), QStringLiteral("voucher-2.pdf"),
                               QStringLiteral("voucher-3.pdf")};
        QCOMPARE(intakeFilesBelow(env.database(QStringLiteral("CAMT-PDF"))), pdfs);
        // The content is checked as well as the name, because an image merely renamed to .pdf
        // would pass the listing above.
        for (const QString& pdf : pdfs)
            QVERIFY(isotest::readFile(env.database(QStringLiteral("CAMT-PDF/") + pdf)).startsWith("%PDF"));
        QVERIFY(
            QFile::exists(env.database(QStringLiteral("Downloads/ZKB/%1/statement-a.xml").arg(intakeIbanA))));
        QVERIFY(
            QFile::exists(env.database(QStringLiteral("Downloads/ZKB/%1/statement-b.xml").arg(intakeIbanB))));
        const auto records = manager.isoXmlDocuments().value(QStringLiteral("ZVN_ISO_TYPE_CAMT053"));
        QCOMPARE(records.size(), 2);
        // Each record names all three PDFs, whichever folder of the archive the image lay in:
        // images belong to the delivery and not to a single statement.
        for (const auto& record : records)
            QCOMPARE(record.imageNames, pdfs);
        QCOMPARE(records.at(0).fileName, QStringLiteral("statement-a.xml"));

        // The registered statements hand their entries to the store and name their accounts.
        env.services.importedEntries.clear();
        QStringList accounts;
        QVERIFY(manager.parseCAMT053GetDebitedAccountsGetError(&accounts, &error));
        accounts.sort();
        QCOMPARE(accounts, (QStringList{intakeIbanB, intakeIbanA}));
        QCOMPARE(env.services.importedEntries.size(), 2);
    }

    // The manual imports: a report applied without the index; statements whose accounts the binder lacks.
    void manualImports()
    {
        auto payment = isotest::sentPayment("M1", "P1", "E1");
        data->addPayment(payment);
        const QString report = env.work.filePath(QStringLiteral("manual.xml"));
        isotest::writeFile(report, pain002build::document(pain002build::group("M1", "RJCT")));
        ZVNISOManager manager = intake();
        // The counter runs on through the whole class, so only its increase by one is checked.
        const int reloads = env.services.reloadedArchives;
        manager.importPAIN002ManuallyFromPath(report);
        QCOMPARE(payment->isoStatus(), 4);
        QCOMPARE(env.services.reloadedArchives, reloads + 1);
        // A manual import leaves no trace in the manager's records or in the shared index,
        // although the payment has changed.
        QVERIFY(manager.isoXmlDocuments().isEmpty());
        QVERIFY(!ZVNISOManager::pain002Manager().hasFileBeenDownloadedWithMsgIdDatestamp(
            QStringLiteral("REPORT-1"), QStringLiteral("2026-12-14T10:00:00")));

        const QString statement = env.work.filePath(QStringLiteral("statement.xml"));
        isotest::writeFile(statement, intakeCamt053(intakeIbanA, "STMT-A"));
        const QString alert = manager.importCAMT053ManuallyFromPaths({statement});
        QVERIFY(alert.endsWith(QLatin1Char('\n') + intakeIbanA));
        // A file that is not there gives the text of error 112, the same code as an empty delivery
        // in singleFiles_data().
        const QString unreadable = manager.importCAMT053ManuallyFromPaths({env.work.filePath("missing.xml")});
        QCOMPARE(unreadable, localizedErrorWithCode(112).localizedDescription());
    }

    // Archives that try to write outside their folder, or to fill the disk, are refused as a whole: nothing
    // lands beside the private folder, in the database or anywhere else.
    void hostileArchives_data()
    {
        QTest::addColumn<QByteArray>("delivery");
        QTest::addColumn<QString>("name");
        const QByteArray statement = intakeCamt053(intakeIbanA, "STMT-A");
        const QByteArray image = intakeImage("PNG", Qt::red);
        // The good statement comes before the bad member, so the row also shows that nothing taken
        // from ahead of the refusal gets filed.
        QTest::newRow("climbing member, tar.gz")
            << intakeArchive("tgz", {{"ok.xml", statement}, {"../x.png", image}}) << "d.tar.gz";
        // The path goes down one level and up two, ending one above the folder. A check for names
        // that begin with ".." would let it pass.
        QTest::newRow("climbing member inside, zip")
            << intakeArchive("zip", {{"a/../../x.xml", statement}}) << "d.zip";
        QTest::newRow("absolute member")
            << intakeArchive("tgz", {{"/tmp/zvn-intake-x.xml", statement}}) << "d.tar.gz";
        // The second member has a harmless-looking path, but once the link exists, writing to it
        // would land in /etc.
        QTest::newRow("symbolic link")
            << intakeArchive("tgz", {{"link", {}, IntakeMember::Symlink, "/etc"}, {"link/x.xml", statement}})
            << "d.tar.gz";
        QTest::newRow("symbolic link in zip")
            << intakeArchive("zip", {{"link.xml", {}, IntakeMember::Symlink, "/etc/passwd"}}) << "d.zip";
        QTest::newRow("hard link") << intakeArchive("tar",
                                                    {{"x.xml", {}, IntakeMember::Hardlink, "/etc/passwd"}})
                                   << "d.tar";
        // 3 MiB of zeros against a limit of 2 MiB, packed into very few bytes: what counts is the
        // unpacked size.
        QTest::newRow("bomb: a member past the limit")
            << intakeArchive("tgz", {{"zeros.xml", QByteArray(3 << 20, '\0')}}) << "d.tar.gz";
        // Each member has 921600 bytes and stays under the limit of 2097152; the three together
        // make 2764800 and pass it.
        QTest::newRow("bomb: the total past the limit")
            << intakeArchive("zip", {{"a.xml", QByteArray(900 << 10, ' ')},
                                     {"b.xml", QByteArray(900 << 10, ' ')},
                                     {"c.xml", QByteArray(900 << 10, ' ')}})
            << "d.zip";
        // 60 members of one byte are far below both size limits, so only the limit of 50 members
        // can refuse them.
        QList<IntakeMember> many;
        for (int i = 0; i < 60; ++i)
            many.append({QStringLiteral("m%1.xml").arg(i), "x"});
        QTest::newRow("bomb: too many members") << intakeArchive("zip", many) << "d.zip";
        QTest::newRow("climbing outside name")
            << intakeArchive("tgz", {{"../y.xml", statement}}) << "../../outside.tar.gz";
        // Starts with the signature of a zip entry, so a look at the first bytes is not enough to
        // tell that it cannot be unpacked.
        QTest::newRow("not an archive") << QByteArray("PK\x03\x04 broken") << "d.zip";
    }
    void hostileArchives()
    {
        QFETCH(QByteArray, delivery);
        QFETCH(QString, name);
        // Had building the archive failed, the empty bytes would be refused as "no data", and the
        // row would pass for the wrong reason.
        QVERIFY(!delivery.isEmpty());
        const QStringList databaseBefore = intakeFilesBelow(env.database());
        ZVNISOManager manager = intake();
        // Starts from the intake's own limits and lowers them to 2 MiB and 50 members, so that
        // small archives are enough to pass them.
        Archive::Limits limits = ZVNISOManager::defaultArchiveLimits();
        limits.maxMemberSize = 2 << 20;
        limits.maxTotalSize = 2 << 20;
        limits.maxMembers = 50;
        manager.setArchiveLimits(limits);
        ZVNError error;
        QVERIFY(!manager.addIsoDataNamedGetError(delivery, name, &error));
        QVERIFY(!error.isNull());
        QVERIFY(!error.localizedDescription().isEmpty());
        // The listing goes into subfolders, so the single name means both that nothing lies beside
        // the temporary folder and that nothing is left in it.
        QCOMPARE(intakeFilesBelow(around.path()), QStringList{QStringLiteral("tmp")});
        QCOMPARE(intakeFilesBelow(env.database()), databaseBefore);
        // The target of the absolute member row lies outside the folders compared above and needs
        // its own check.
        QVERIFY(!QFile::exists(QStringLiteral("/tmp/zvn-intake-x.xml")));
        QVERIFY(manager.isoXmlDocuments().isEmpty());
    }

    // A zip of about a megabyte holding four members of 249 MiB of zeros: each passes the intake's cap of
    // a member, together they do not pass its cap of the whole. The intake's own limits refuse it from
    // what the archive states, before anything is written: meanwhile no file may grow past 8 MiB (the
    // extraction would fail on the write, with another reason, had it begun).
    void aBombOfLargeMembersIsRefusedBeforeItIsWritten()
    {
        const QByteArray bomb = ZeroFilledZip::make(4, 249);
        // Makes sure that the delivery itself is small, so that a limit on the size of the
        // received bytes cannot be what refuses it.
        QVERIFY(bomb.size() < (2 << 20));
        const QStringList databaseBefore = intakeFilesBelow(env.database());
        ZVNISOManager manager = intake();
        ZVNError error;
        {
            // The block limits the cap to this one call; the checks after it run without it.
            const ZeroFilledZip::FileSizeCap cap(8 << 20);
            QVERIFY(!manager.addIsoDataNamedGetError(bomb, QStringLiteral("delivery.zip"), &error));
        }
        QVERIFY2(error.localizedDescription().contains(QStringLiteral("unpacks to more than")),
                 qPrintable(error.localizedDescription()));
        QCOMPARE(intakeFilesBelow(around.path()), QStringList{QStringLiteral("tmp")});
        QCOMPARE(intakeFilesBelow(env.database()), databaseBefore);
        QVERIFY(manager.isoXmlDocuments().isEmpty());
    }

    // A message with the statements of two accounts is filed as one document per account, in each
    // account's folder, and its entries name the file of their own account.
    void statementsOfSeveralAccountsAreFiledApart()
    {
        const QString ibanA = QStringLiteral("CH0700700110000042001");
        const QString ibanB = QStringLiteral("CH0900781000000007705");
        ZVNISOManager manager = intake();
        ZVNError error;
        QVERIFY2(manager.addIsoDataNamedGetError(intakeDataFile("camt053/two-accounts.xml"),
                                                 QStringLiteral("two-accounts.xml"), &error),
                 qPrintable(error.localizedDescription()));
        const QString fileA = env.database(QStringLiteral("Downloads/ZKB/%1/two-accounts.xml").arg(ibanA));
        const QString fileB = env.database(QStringLiteral("Downloads/ZKB/%1/two-accounts.xml").arg(ibanB));
        // The two statements of the first account stay together in one file in their original
        // order, and both accounts' files keep the delivered name, since they lie in different
        // folders.
        QCOMPARE(intakeStatementIds(fileA), (QStringList{"TWO-A-03", "TWO-A-04"}));
        QCOMPARE(intakeStatementIds(fileB), QStringList{"TWO-B-03"});

        env.services.importedEntries.clear();
        QVERIFY(manager.parseCAMT053GetDebitedAccountsGetError(nullptr, &error));
        QStringList entries;
        // Puts account, file name and balance of each entry into one text, so that sorting keeps
        // the three together and an entry filed under the wrong account shows up.
        for (const BankEntryRecord& entry : std::as_const(env.services.importedEntries))
            entries << entry.iban + QLatin1Char(' ') + entry.fileName + QLatin1Char(' ') +
                           entry.balance->toString();
        entries.sort();
        QCOMPARE(entries, (QStringList{ibanA + " two-accounts.xml 450.00", ibanA + " two-accounts.xml 475.50",
                                       ibanB + " two-accounts.xml 1180.00"}));
    }

    // Deliveries whose archives name their statement alike: each statement is kept under a name of its own,
    // and the records name the file each was filed as; a statement delivered again is not filed twice.
    void sameMemberNamesKeepEveryStatement()
    {
        ZVNISOManager manager = intake();
        const QString folder = env.database(QStringLiteral("Downloads/ZKB/") + intakeIbanA);
        // The order 1, 2, 2, 1 matters. The second delivery finds statement.xml taken by another
        // statement and becomes statement-2.xml; the third must look past that first name to find
        // its equal; the fourth finds it at once. One manager serves all four, so its records add
        // up to four names while only two files exist.
        for (const char* delivery :
             {"same-name-1.zip", "same-name-2.zip", "same-name-2.zip", "same-name-1.zip"}) {
            ZVNError error;
            QVERIFY2(manager.addIsoDataNamedGetError(intakeDataFile(QStringLiteral("iso20022/") + delivery),
                                                     QString::fromLatin1(delivery), &error),
                     qPrintable(error.localizedDescription()));
        }
        QCOMPARE(intakeFilesBelow(folder), (QStringList{"statement-2.xml", "statement.xml"}));
        QCOMPARE(intakeStatementIds(folder + "/statement.xml"), QStringList{"SAME-NAME-1-1"});
        QCOMPARE(intakeStatementIds(folder + "/statement-2.xml"), QStringList{"SAME-NAME-2-1"});
        QStringList names;
        for (const auto& record : manager.isoXmlDocuments().value(QStringLiteral("ZVN_ISO_TYPE_CAMT053")))
            names << record.fileName;
        QCOMPARE(names,
                 (QStringList{"statement.xml", "statement-2.xml", "statement-2.xml", "statement.xml"}));
    }

    // The path the intake reports is where the statement really lies: the folder of the statement's own
    // account (not the connection's), under the free name it got, or the equal file already there.
    void writtenPathIsWhereTheStatementLies_data()
    {
        // The first column, when not empty, is delivered beforehand under the same name. The
        // expected path and the filed paths are given relative to the database folder.
        QTest::addColumn<QByteArray>("earlier");
        QTest::addColumn<QByteArray>("delivery");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QStringList>("filed");
        const QByteArray a1 = intakeCamt053(intakeIbanA, "STMT-A1");
        const QByteArray b1 = intakeCamt053(intakeIbanB, "STMT-B1");
        const QString inA = QStringLiteral("Downloads/ZKB/%1/").arg(intakeIbanA);
        const QString inB = QStringLiteral("Downloads/ZKB/%1/").arg(intakeIbanB);
        QTest::newRow("another account's statement")
            << QByteArray() << b1 << "s.xml" << inB + "s.xml" << QStringList{inB + "s.xml"};
        QTest::newRow("the name holds another statement")
            << a1 << intakeCamt053(intakeIbanA, "STMT-A2") << "s.xml" << inA + "s-2.xml"
            << QStringList{inA + "s-2.xml"};
        // Nothing new is written, yet the path and the filed list still name the file already
        // there, so a caller can open the statement either way.
        QTest::newRow("the same statement again")
            << a1 << a1 << "s.xml" << inA + "s.xml" << QStringList{inA + "s.xml"};
        // The archive holds b.xml first, but a.xml is the path reported and comes first in the
        // list. The result follows neither the order of the members nor that of the full paths,
        // where CH56 would precede CH93.
        QTest::newRow("archive of two accounts")
            << QByteArray() << intakeArchive("zip", {{"m/b.xml", b1}, {"m/a.xml", a1}}) << "d.zip"
            << inA + "a.xml" << QStringList{inA + "a.xml", inB + "b.xml"};
        QTest::newRow("no statement")
            << QByteArray() << intakeNamespaced("camt.054.001.04") << "n.xml" << QString() << QStringList();
    }
    void writtenPathIsWhereTheStatementLies()
    {
        QFETCH(QByteArray, earlier);
        QFETCH(QByteArray, delivery);
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QFETCH(QStringList, filed);
        ZVNISOManager manager = intake();
        if (!earlier.isEmpty())
            QVERIFY(manager.addIsoDataNamedGetError(earlier, name));
        // Starts with a wrong value, because a delivery without a statement has to clear the path
        // and not just leave it alone.
        QString written = QStringLiteral("stale");
        manager.addIsoDataNamedGetError(delivery, name, nullptr, &written);
        QCOMPARE(written, expected.isNull() ? QString() : env.database(expected));
        QVERIFY(written.isNull() || QFileInfo(written).isFile());
        QStringList paths;
        for (const QString& path : filed)
            paths << env.database(path);
        // The earlier delivery went through the same manager but is absent from the expected list:
        // in the second row only s-2.xml is named. The list thus describes the last delivery and
        // does not grow.
        QCOMPARE(manager.filedPaths(), paths);
    }

    // The manual import asks what a file is and how large before it opens it: a huge file is refused
    // without being read, a pipe without blocking.
    void manualImportLooksBeforeReading_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("alertKey");
        QTest::newRow("sparse file of 2 TiB") << "sparse"
                                              << "camt053FileTooLarge";
        QTest::newRow("named pipe") << "fifo"
                                    << "bankFileUnreadable";
    }
    void manualImportLooksBeforeReading()
    {
        QFETCH(QString, kind);
        QFETCH(QString, alertKey);
        const QString path = env.work.filePath(QStringLiteral("statement-%1.xml").arg(kind));
        // mkfifo fails if the path already exists, so a leftover has to go first.
        QFile::remove(path);
        if (kind == QLatin1String("sparse")) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The file begins with a valid statement and is then extended without writing data.
            // Only its size can be the reason for the refusal.
            QVERIFY(file.write(intakeCamt053(intakeIbanA, "HUGE")) > 0);
            // The shift needs a 64-bit operand; 2 << 40 does not fit an int. The result is
            // 2199023255552 bytes.
            QVERIFY(file.resize(qint64(2) << 40));
        } else {
            // Opening a pipe for reading waits until someone writes to it. Nobody does here, so an
            // import that simply opened it would hang.
            QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        }
        ZVNISOManager manager = intake();
        // Starts as true so that the refusal has to set it to false.
        bool read = true;
        const QString alert = manager.importCAMT053ManuallyFromPaths({path}, &read);
        // Removed before the checks, because a failing QVERIFY leaves the function at once and the
        // huge file would stay.
        QFile::remove(path);
        QVERIFY(!read);
        // The alert has its placeholders filled in, so only the text before the first % of the
        // template can be compared.
        QVERIFY2(alert.startsWith(localizedMiscString(alertKey).section(QLatin1Char('%'), 0, 0)),
                 qPrintable(alert));
        QVERIFY(!QDir(env.database(QStringLiteral("Downloads"))).exists());
    }

    // Names from outside become one file name in our own folders.
    void outsideNamesStayInside()
    {
        ZVNISOManager manager = intake();
        QVERIFY(manager.addIsoDataNamedGetError(intakeCamt053(intakeIbanA, "STMT-A"),
                                                QStringLiteral("../../evil.xml")));
        // The listing includes folders, so these three lines are one file and the two folders
        // leading to it; the "../.." part has left nothing.
        QCOMPARE(intakeFilesBelow(env.database(QStringLiteral("Downloads"))),
                 (QStringList{QStringLiteral("ZKB"), QStringLiteral("ZKB/") + intakeIbanA,
                              QStringLiteral("ZKB/%1/evil.xml").arg(intakeIbanA)}));
        // Backslashes count as separators too, although they are ordinary characters in a Linux
        // file name.
        QCOMPARE(ZVNISOManager::fileNameFromOutside(QStringLiteral("..\\..\\a.xml")),
                 QStringLiteral("a.xml"));
        // A name of dots alone would mean a folder, so its dots are replaced; a name that ends in
        // a slash has no last part and gives null, which callers must expect.
        QCOMPARE(ZVNISOManager::fileNameFromOutside(QStringLiteral("..")), QStringLiteral("__"));
        QVERIFY(ZVNISOManager::fileNameFromOutside(QStringLiteral("a/")).isNull());
    }
};

ZV_TEST_CLASS(TestISOIntake)
#include "tst_ISOIntake.moc"
