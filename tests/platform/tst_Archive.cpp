/*
 * Tests Archive from the outside: archives and plain files are built on disk, passed to Archive,
 * and judged by the returned value, the error text and what then lies on disk. writeArchive and
 * tarHeaderDeclaring make the input for extraction, filesBelow and readAll inspect the outcome.
 * After a refused extraction the parent folder must also be empty, so a half-finished result
 * counts as a failure. The tests share one temporary folder, which is why they work under
 * different names inside it and create the parent folders they need before calling Archive.
 */
#include "TarTestFiles.h"
#include "TestMain.h"
#include "ZeroFilledZip.h"
#include "platform/Archive.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <archive.h>
#include <archive_entry.h>

namespace {

// One entry to be written by writeArchive. Which fields count depends on the kind: content is used
// for File alone, linkTarget for the two link kinds alone, and a Folder needs just its name.
struct Member
{
    QString name;
    QByteArray content;
    enum Kind { File, Folder, Symlink, Hardlink } kind = File;
    QString linkTarget;
};

// Writes an archive with libarchive's writer, which stores member names exactly as given.
void writeArchive(const QString& path, bool zip, const QList<Member>& members)
{
    // The writer's calls have an order: format, then open, then for each member its header
    // followed by its data, and close at the end. The QVERIFY and QCOMPARE checks leave the
    // enclosing function with a plain return, so this helper has to return void.
    archive* writer = archive_write_new();
    zip ? archive_write_set_format_zip(writer) : archive_write_set_format_pax_restricted(writer);
    QVERIFY(archive_write_open_filename(writer, QFile::encodeName(path).constData()) == ARCHIVE_OK);
    for (const Member& member : members) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, member.name.toUtf8().constData());
        // Folders get 0644 too, which lacks the search bit. An extraction that applied this mode
        // to "a/" before writing "a/b.txt" would lock an ordinary user out of the folder it had
        // just made.
        archive_entry_set_perm(entry, 0644);
        switch (member.kind) {
        case Member::File:
            archive_entry_set_filetype(entry, AE_IFREG);
            // The size belongs to the header, so it must be set before the header is written; the
            // data that follows has to match it.
            archive_entry_set_size(entry, member.content.size());
            break;
        case Member::Folder:
            archive_entry_set_filetype(entry, AE_IFDIR);
            break;
        case Member::Symlink:
            archive_entry_set_filetype(entry, AE_IFLNK);
            archive_entry_set_symlink(entry, member.linkTarget.toUtf8().constData());
            break;
        case Member::Hardlink:
            // A hard link is an ordinary file entry that names another path instead of bringing
            // data, so it gets no size and no content here.
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_hardlink(entry, member.linkTarget.toUtf8().constData());
            break;
        }
        QCOMPARE(archive_write_header(writer, entry), ARCHIVE_OK);
        // Links and folders bring no data, even when a test gives them content: the hostile link
        // rows pass "pwned", which is dropped here.
        if (member.kind == Member::File && !member.content.isEmpty())
            archive_write_data(writer, member.content.constData(), size_t(member.content.size()));
        archive_entry_free(entry);
    }
    // Closing writes the end of the archive, which for a zip is the central directory, so it must
    // come before the memory is freed and before a test reads the file.
    archive_write_close(writer);
    archive_write_free(writer);
}

// A tar whose only member claims 2 GiB but carries no data: only the header is written.
QByteArray tarHeaderDeclaring(const QByteArray& name, qint64 size)
{
    // The 1024 zero bytes are two empty 512-byte blocks, tar's mark for the end of an archive.
    // They stand where the declared content would begin, so the header's claim is the sole sign of
    // a large member.
    return tartest::header(name, size) + QByteArray(1024, '\0');
}

// Lists files and folders at any depth, relative to the folder. Hidden entries are included
// because extraction folders start with a dot, and an abandoned one must show up. Links are listed
// but not entered.
QStringList filesBelow(const QString& folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    // The iterator gives no fixed order, so sorting is what makes two listings, or a listing and a
    // literal, comparable.
    files.sort();
    return files;
}

// A file that cannot be opened reads as empty, so a comparison with non-empty content fails for a
// missing file as well.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Qt Test runs the private slots in the order of their declaration. A slot ending in _data
// supplies the rows, and its namesake runs once for each of them. The folder in work lives as long
// as the test object and is then deleted with its contents.
class TestArchive : public QObject
{
    Q_OBJECT
    QTemporaryDir work;

private slots:
    void extractsIntoAFreshPrivateFolder()
    {
        const QString zip = work.filePath(QStringLiteral("good.zip"));
        // The last member has a leading "./" and no entry of its own for the folder "d". The
        // extraction has to drop the first and create the second, so "./d/e.xml" is expected as
        // "d" and "d/e.xml" in the listing below.
        writeArchive(zip, true,
                     {{QStringLiteral("a/"), {}, Member::Folder},
                      {QStringLiteral("a/b.txt"), "bee"},
                      {QStringLiteral("c.txt"), "sea"},
                      {QStringLiteral("./d/e.xml"), "<e/>"}});
        QDir().mkpath(work.filePath(QStringLiteral("good")));
        QString error;
        const auto folder = Archive::extractToNewFolder(zip, work.filePath(QStringLiteral("good")), &error);
        QVERIFY2(folder, qPrintable(error));
        QVERIFY(folder->startsWith(work.filePath(QStringLiteral("good/.extract-"))));
        // Masks out the bits for reading by group and others and expects none of them, so a folder
        // with mode 0700 passes while 0755 fails.
        QCOMPARE(QFile::permissions(*folder) & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
        QCOMPARE(filesBelow(*folder), QStringList({"a", "a/b.txt", "c.txt", "d", "d/e.xml"}));
        QCOMPARE(readAll(*folder + "/a/b.txt"), QByteArray("bee"));
    }

    void refusesHostileMembers_data()
    {
        QTest::addColumn<bool>("zip");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("linkTarget");
        // An absolute path that the test process could really write to, unlike one in /etc, so an
        // extraction that honored it would leave a visible file.
        const QString outside = work.filePath(QStringLiteral("outside/x"));
        QTest::newRow("zip climbing") << true << "../x" << int(Member::File) << "";
        // The first ".." merely cancels "a" and the second one climbs, so looking at the start of
        // the name is not enough to catch this row.
        QTest::newRow("zip climbing deep") << true << "a/../../x" << int(Member::File) << "";
        // On Linux a backslash is an ordinary character in a file name. This name climbs only
        // where backslashes separate folders, and is to be refused all the same.
        QTest::newRow("zip backslash climbing") << true << "a\\..\\..\\x" << int(Member::File) << "";
        QTest::newRow("zip absolute") << true << outside << int(Member::File) << "";
        QTest::newRow("tar absolute /etc") << false << "/etc/zv-archive-test-x" << int(Member::File) << "";
        QTest::newRow("tar climbing") << false << "../x" << int(Member::File) << "";
        QTest::newRow("tar symlink") << false << "link" << int(Member::Symlink) << work.filePath("outside");
        QTest::newRow("zip symlink") << true << "link" << int(Member::Symlink) << "/etc/passwd";
        QTest::newRow("tar hard link") << false << "hard" << int(Member::Hardlink) << "/etc/passwd";
    }
    void refusesHostileMembers()
    {
        QFETCH(bool, zip);
        QFETCH(QString, name);
        QFETCH(int, kind);
        QFETCH(QString, linkTarget);
        // Each row gets a folder of its own below work, so the archive and inbox of one row cannot
        // disturb the listing of the next.
        QTemporaryDir place(work.filePath(QStringLiteral("case-XXXXXX")));
        const QString parent = place.filePath(QStringLiteral("inbox"));
        QDir().mkpath(parent);
        QDir().mkpath(work.filePath(QStringLiteral("outside")));
        const QString path = place.filePath(zip ? "hostile.zip" : "hostile.tar");
        // A harmless member first, so a partial extraction would show.
        writeArchive(path, zip,
                     {{QStringLiteral("first.txt"), "1"}, {name, "pwned", Member::Kind(kind), linkTarget}});
        // Taken after the archive and both folders exist, so the only thing that could change the
        // listing is the extraction itself. Comparing the whole of work also catches files that
        // land beside the inbox and a temporary folder left behind.
        const QStringList before = filesBelow(work.path());
        QString error;
        QVERIFY(!Archive::extractToNewFolder(path, parent, &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(filesBelow(work.path()), before);
        QVERIFY(filesBelow(parent).isEmpty());
        // The listing covers just what is below work, so the row that aims at /etc needs a check
        // of its own.
        QVERIFY(!QFile::exists(QStringLiteral("/etc/zv-archive-test-x")));
        QVERIFY(!QFile::exists(work.filePath(QStringLiteral("outside/x"))));
        QVERIFY(!QFile::exists(work.filePath(QStringLiteral("x"))));
    }

    void refusesOversizedMembers()
    {
        const QString parent = work.filePath(QStringLiteral("sizes"));
        QDir().mkpath(parent);
        // Declared 2 GiB: refused from the header, before any byte is written.
        const QString huge = work.filePath(QStringLiteral("huge.tar"));
        QFile file(huge);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The cast comes before the shift because 2 << 30 is 2147483648, one more than a 32-bit
        // int can hold.
        file.write(tarHeaderDeclaring("big.bin", qint64(2) << 30));
        file.close();
        QString error;
        QVERIFY(!Archive::extractToNewFolder(huge, parent, &error));
        QVERIFY2(error.contains(QStringLiteral("big.bin")), qPrintable(error));

        // Real content beyond the limits, per member and in total.
        const QString zip = work.filePath(QStringLiteral("sizes.zip"));
        writeArchive(zip, true,
                     {{QStringLiteral("a"), QByteArray(8, 'a')}, {QStringLiteral("b"), QByteArray(8, 'b')}});
        // From here each step breaks one limit while the others hold. The zip has two members of 8
        // bytes: a member limit of 7 fails on the first, a total of 12 fails on 8 + 8 = 16, and a
        // count of 1 fails on the second member.
        Archive::Limits small;
        small.maxMemberSize = 7;
        QVERIFY(!Archive::extractToNewFolder(zip, parent, &error, small));
        small.maxMemberSize = 8;
        small.maxTotalSize = 12;
        QVERIFY(!Archive::extractToNewFolder(zip, parent, &error, small));
        small.maxTotalSize = 16;
        small.maxMembers = 1;
        QVERIFY(!Archive::extractToNewFolder(zip, parent, &error, small));
        QVERIFY(filesBelow(parent).isEmpty());
        // Now 8 bytes a member, 16 in all and 2 members match the archive exactly, and it must
        // unpack: the limits are inclusive. This comes last because it fills the parent folder
        // that was just checked to be empty.
        small.maxMembers = 2;
        QVERIFY(Archive::extractToNewFolder(zip, parent, &error, small));
    }

    // A zip of about a megabyte holding four members of 249 MiB of zeros, each under the cap of a member:
    // refused from what the archive states, before anything is written (meanwhile no file may grow past
    // 8 MiB: an extraction under way would fail on the write instead), whether by the cap of the whole or,
    // for every caller with the default limits, by how far it unpacks beyond its own size.
    void refusesBombsBeforeWritingThem_data()
    {
        QTest::addColumn<qint64>("maxTotalSize");
        QTest::addColumn<int>("maxExpansionRatio");
        QTest::addColumn<QString>("reason");
        // Reading the defaults from a fresh Limits keeps the row in step with them when they
        // change.
        const Archive::Limits defaults;
        QTest::newRow("default limits")
            << defaults.maxTotalSize << defaults.maxExpansionRatio << "times its own size";
        // Two members make 498 MiB and fit, the third makes 747 MiB and passes the cap of 512. A
        // ratio of 0 must not cause the refusal here, since the message has to name the total.
        QTest::newRow("the total's cap alone") << (qint64(512) << 20) << 0 << "in all";
    }
    void refusesBombsBeforeWritingThem()
    {
        QFETCH(qint64, maxTotalSize);
        QFETCH(int, maxExpansionRatio);
        QFETCH(QString, reason);
        const QString path = work.filePath(QStringLiteral("bomb.zip"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(ZeroFilledZip::make(4, 249));
        file.close();
        const QString parent = work.filePath(QStringLiteral("bomb"));
        QDir().mkpath(parent);
        Archive::Limits limits;
        // Above the 249 MiB of a member, so the limit for single members cannot refuse first and
        // hide the check under test.
        limits.maxMemberSize = qint64(256) << 20;
        limits.maxTotalSize = maxTotalSize;
        limits.maxExpansionRatio = maxExpansionRatio;
        QString error;
        {
            // The cap is held in a block of its own so that it covers this one call, not the
            // writing of the zip before it or the checks after it.
            const ZeroFilledZip::FileSizeCap cap(8 << 20);
            QVERIFY(!Archive::extractToNewFolder(path, parent, &error, limits));
        }
        // The first phrase is common to both refusals and the second tells them apart, so a
        // refusal for another cause does not pass.
        QVERIFY2(error.contains(QStringLiteral("unpacks to more than")) && error.contains(reason),
                 qPrintable(error));
        QVERIFY(filesBelow(parent).isEmpty());
    }

    void refusesCorruptArchives()
    {
        const QString path = work.filePath(QStringLiteral("corrupt.zip"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Begins with the signature of a zip's local file header, so a look at the first four
        // bytes would take it for a zip; the refusal has to come from reading further.
        file.write("PK\x03\x04 this is no zip at all");
        file.close();
        const QString parent = work.filePath(QStringLiteral("corrupt"));
        QDir().mkpath(parent);
        QString error;
        QVERIFY(!Archive::extractToNewFolder(path, parent, &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(filesBelow(parent).isEmpty());
        QVERIFY(!Archive::extractToNewFolder(work.filePath("missing.zip"), parent, &error));
    }

    void movesContentsKeepingOrReplacing()
    {
        const QString into = work.filePath(QStringLiteral("into"));
        QDir().mkpath(into + "/sub");
        // Removing a file that does not exist merely returns false, so this needs no check.
        QFile::remove(into + "/old.txt");
        auto write = [](const QString& path, const QByteArray& bytes) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        };
        write(into + "/old.txt", "old");
        // Keep must run before Replace: it leaves "old" in place for the second pass to overwrite.
        // The other way round, "new" would already be there and the expectation for Keep would
        // fail.
        for (auto existing : {Archive::ExistingItems::Keep, Archive::ExistingItems::Replace}) {
            const QString from = work.filePath(QStringLiteral("from"));
            // The source folder is built anew on each pass because a successful move removes it,
            // including the items that Keep did not move over.
            QDir().mkpath(from + "/sub");
            write(from + "/old.txt", "new");
            write(from + "/sub/n.txt", "n");
            QString error;
            QVERIFY2(Archive::moveContents(from, into, existing, &error), qPrintable(error));
            QVERIFY(!QFile::exists(from));
            QCOMPARE(readAll(into + "/sub/n.txt"), QByteArray("n"));
            QCOMPARE(readAll(into + "/old.txt"),
                     existing == Archive::ExistingItems::Keep ? QByteArray("old") : QByteArray("new"));
        }
        // A link in the target is never written through.
        const QString from = work.filePath(QStringLiteral("from2"));
        QDir().mkpath(from + "/linked");
        write(from + "/linked/x", "x");
        QDir().mkpath(work.filePath("elsewhere"));
        // The target now has a link where the source has a real folder of the same name. Merging
        // the two by path would put x into "elsewhere", so the move must fail even with Replace.
        QVERIFY(QFile::link(work.filePath("elsewhere"), into + "/linked"));
        QString error;
        QVERIFY(!Archive::moveContents(from, into, Archive::ExistingItems::Replace, &error));
        QVERIFY(!QFile::exists(work.filePath("elsewhere/x")));
    }

    void createsZipsAfresh()
    {
        const QString folder = work.filePath(QStringLiteral("Report"));
        QDir().mkpath(folder + "/inner");
        QFile a(folder + "/inner/a.txt");
        QVERIFY(a.open(QIODevice::WriteOnly));
        a.write("alpha");
        a.close();
        const QString zip = work.filePath(QStringLiteral("Report.zip"));
        // A stale archive with another member must be replaced, not updated.
        writeArchive(zip, true, {{QStringLiteral("stale.txt"), "stale"}});
        QString error;
        QVERIFY2(Archive::createZip(folder, zip, &error), qPrintable(error));
        const QString out = work.filePath(QStringLiteral("zipout"));
        QDir().mkpath(out);
        const auto extracted = Archive::extractToNewFolder(zip, out, &error);
        QVERIFY2(extracted, qPrintable(error));
        // The folder's own name is the top level of the zip, and the absence of stale.txt shows
        // that the earlier archive is gone.
        QCOMPARE(filesBelow(*extracted), QStringList({"Report", "Report/inner", "Report/inner/a.txt"}));
        QCOMPARE(readAll(*extracted + "/Report/inner/a.txt"), QByteArray("alpha"));

        const auto bytes = Archive::zipData("payload", QStringLiteral("ZippedData-1"), &error);
        // The pointer-like check comes first because the optional may be empty; "PK" is how a zip
        // begins.
        QVERIFY(bytes && bytes->startsWith("PK"));
        const QString dataZip = work.filePath(QStringLiteral("data.zip"));
        QFile f(dataZip);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(*bytes);
        f.close();
        // Extracts into the same parent as before, which works because each extraction makes a new
        // folder inside it.
        const auto dataOut = Archive::extractToNewFolder(dataZip, out, &error);
        QVERIFY2(dataOut, qPrintable(error));
        QCOMPARE(readAll(*dataOut + "/ZippedData-1"), QByteArray("payload"));
    }

    void gzipRoundTripAndRefusals()
    {
        const QString plain = work.filePath(QStringLiteral("statement.xml"));
        QFile f(plain);
        QVERIFY(f.open(QIODevice::WriteOnly));
        const QByteArray content = QByteArray("<Document>").repeated(5000);
        f.write(content);
        // Closing flushes Qt's buffer; without it gzipFile could read a file that is still
        // incomplete.
        f.close();
        QString error;
        QVERIFY2(Archive::gzipFile(plain, plain + ".gz", &error), qPrintable(error));
        const QString back = work.filePath(QStringLiteral("back.xml"));
        QVERIFY2(Archive::gunzipFile(plain + ".gz", back, &error), qPrintable(error));
        QCOMPARE(readAll(back), content);
        // Concatenated members decode as one stream, as gzip does.
        QFile twice(work.filePath("twice.gz"));
        QVERIFY(twice.open(QIODevice::WriteOnly));
        twice.write(readAll(plain + ".gz").repeated(2));
        twice.close();
        // The output file already exists from the first round, so this also demands that it be
        // replaced: 50000 bytes before, 100000 after.
        QVERIFY2(Archive::gunzipFile(twice.fileName(), back, &error), qPrintable(error));
        QCOMPARE(readAll(back), content + content);

        // The content is 50000 bytes and the limit 100. The output must not exist afterwards, not
        // even with the first 100 bytes in it.
        QVERIFY(!Archive::gunzipFile(plain + ".gz", work.filePath("limited"), &error, 100));
        QVERIFY(!QFile::exists(work.filePath("limited")));
        QVERIFY(!Archive::gunzipFile(plain, work.filePath("notgzip"), &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!QFile::exists(work.filePath("notgzip")));
        QFile truncated(work.filePath("truncated.gz"));
        QVERIFY(truncated.open(QIODevice::WriteOnly));
        // Forty bytes are more than gzip's fixed header of 10, so the file still begins as valid
        // gzip and the refusal has to come from the stream ending early.
        truncated.write(readAll(plain + ".gz").left(40));
        truncated.close();
        QVERIFY(!Archive::gunzipFile(truncated.fileName(), work.filePath("cut"), &error));
        QVERIFY(!QFile::exists(work.filePath("cut")));
    }

    // A gzip member made in memory decodes to the same bytes, whether empty, one chunk or several (the
    // chunk boundary is where a lost or repeated piece would show).
    void gzipDataRoundTrip_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("umlauts") << QByteArray("<Nm>M\xc3\xbcller &amp; S\xc3\xb6hne</Nm>");
        QByteArray mixed;
        // Gives 0, 138, 25 and so on, repeating after 251 bytes. As 251 is an odd prime, a chunk
        // whose size is a power of two does not line up with the pattern, and a misplaced one
        // changes the bytes. The largest product, 199999 * 7919, still fits an int.
        for (int i = 0; i < 200000; ++i)
            mixed.append(char((i * 7919) % 251));
        QTest::newRow("several chunks") << mixed;
    }
    void gzipDataRoundTrip()
    {
        QFETCH(QByteArray, content);
        QString error;
        const std::optional<QByteArray> packed = Archive::gzipData(content, &error);
        QVERIFY2(packed, qPrintable(error));
        // These two bytes open every gzip member, so even empty content must yield a real member
        // and not an empty array.
        QVERIFY(packed->startsWith("\x1f\x8b"));
        const QString gz = work.filePath(QStringLiteral("memory.gz"));
        QFile f(gz);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(*packed);
        f.close();
        const QString back = work.filePath(QStringLiteral("memory.out"));
        QVERIFY2(Archive::gunzipFile(gz, back, &error), qPrintable(error));
        QCOMPARE(readAll(back), content);
    }
};

// The include that follows is needed because the Q_OBJECT class is defined in a source file, so
// moc's code must be compiled where the class is visible.
ZV_TEST_CLASS(TestArchive)
#include "tst_Archive.moc"
