#include "TestMain.h"
#include "foundation/Compression.h"
#include "foundation/ErrorFactory.h"
#include "foundation/ZVNErrorsReporting.h"
#include "platform/Archive.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <archive.h>
#include <archive_entry.h>

namespace {

// True when the error log received a report matching the pattern since the last look.
bool reported(const QString& pattern)
{
    const QString reports = ZVNErrorsReporting::sharedErrorsReporting().lastReportForHelpDesk();
    return QRegularExpression(pattern).match(reports).hasMatch();
}

void write(const QString& path, const QByteArray& bytes)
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

QStringList listing(const QString& folder)
{
    QStringList names;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        names << QDir(folder).relativeFilePath(it.next());
    names.sort();
    return names;
}

// A zip of the given members made with the archive writer (names stored as given).
void writeZip(const QString& path, const QList<std::pair<QString, QByteArray>>& members)
{
    archive* writer = archive_write_new();
    archive_write_set_format_zip(writer);
    QVERIFY(archive_write_open_filename(writer, QFile::encodeName(path).constData()) == ARCHIVE_OK);
    for (const auto& [name, content] : members) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, name.toUtf8().constData());
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, 0644);
        archive_entry_set_size(entry, content.size());
        archive_write_header(writer, entry);
        archive_write_data(writer, content.constData(), size_t(content.size()));
        archive_entry_free(entry);
    }
    archive_write_close(writer);
    archive_write_free(writer);
}

} // namespace

class TestCompression : public QObject
{
    Q_OBJECT
    QTemporaryDir work;

    QString fresh(const QString& name)
    {
        const QString folder = work.filePath(name);
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        return folder;
    }

private slots:
    void unzipInPlaceSucceedsOnlyWhenItDid()
    {
        const QString folder = fresh("inplace");
        write(folder + "/old.txt", "old");
        writeZip(folder + "/in.zip", {{"old.txt", "new"}, {"sub/a.xml", "<a/>"}});
        QVERIFY(unzipFileInPlace(folder + "/in.zip"));
        QCOMPARE(listing(folder), QStringList({"old.txt", "sub", "sub/a.xml"}));
        QCOMPARE(readAll(folder + "/old.txt"), QByteArray("new"));

        // A corrupt zip gives false, is reported and stays where it is.
        write(folder + "/bad.zip", "PK\x03\x04garbage");
        QVERIFY(!unzipFileInPlace(folder + "/bad.zip"));
        QVERIFY(reported("Zolvan error unzipping file:"));
        QCOMPARE(listing(folder), QStringList({"bad.zip", "old.txt", "sub", "sub/a.xml"}));

        // A hostile member refuses the whole archive.
        writeZip(folder + "/evil.zip", {{"fine.txt", "x"}, {"../escaped.txt", "x"}});
        QVERIFY(!unzipFileInPlace(folder + "/evil.zip"));
        QVERIFY(reported("Zolvan error unzipping file:"));
        QVERIFY(!QFile::exists(work.filePath("escaped.txt")));
        QVERIFY(!QFile::exists(folder + "/fine.txt"));
        QVERIFY(QFile::exists(folder + "/evil.zip"));
    }

    void unzipToDirectoryKeepsExistingItems()
    {
        const QString folder = fresh("todir");
        writeZip(folder + "/in.zip", {{"a.txt", "zip"}, {"b.txt", "zip"}});
        write(folder + "/out/a.txt", "mine");
        QVERIFY(UnzipFileAtPathToDirectoryPath(folder + "/in.zip", folder + "/out"));
        QCOMPARE(readAll(folder + "/out/a.txt"), QByteArray("mine"));
        QCOMPARE(readAll(folder + "/out/b.txt"), QByteArray("zip"));
        QVERIFY(QFile::exists(folder + "/in.zip"));
        QVERIFY(UnzipFileAtPathToDirectoryPath(folder + "/in.zip", folder + "/new/deep"));
        QVERIFY(!UnzipFileAtPathToDirectoryPath(QString(), folder));
        QVERIFY(reported("either argument"));
        write(folder + "/bad.zip", "not a zip");
        QVERIFY(!UnzipFileAtPathToDirectoryPath(folder + "/bad.zip", folder + "/out"));
        QVERIFY(reported("Zolvan error unzipping file:"));
    }

    void unzipToUnzippedFolder()
    {
        const QString folder = fresh("unzipped");
        write(folder + "/unzipped/earlier.txt", "e");
        writeZip(folder + "/in.zip", {{"statement.xml", "<s/>"}});
        ZVNError error;
        const auto items = unzipFileToUnzippedFolder(folder + "/in.zip", &error);
        QVERIFY(items);
        QCOMPARE(*items, QStringList({folder + "/unzipped/earlier.txt", folder + "/unzipped/statement.xml"}));
        write(folder + "/bad.zip", "not a zip");
        QVERIFY(!unzipFileToUnzippedFolder(folder + "/bad.zip", &error));
        QCOMPARE(error.code(), 170);
        QVERIFY(!error.localizedDescription().isEmpty());
    }

    // The same-named folder goes only when its replacement is complete; a failed zip stays.
    void unzipIntoFolderNamedAfterIt()
    {
        const QString folder = fresh("named");
        write(folder + "/Report/keep.txt", "earlier");
        write(folder + "/Report.zip", "corrupt");
        ZVNError error;
        QVERIFY(!unzipFileIntoFolderNamedAfterIt(folder + "/Report.zip", &error));
        QCOMPARE(error.code(), 170);
        QCOMPARE(readAll(folder + "/Report/keep.txt"), QByteArray("earlier"));
        QVERIFY(QFile::exists(folder + "/Report.zip"));
        QCOMPARE(listing(folder), QStringList({"Report", "Report.zip", "Report/keep.txt"}));

        writeZip(folder + "/Report.zip", {{"new.txt", "n"}});
        const auto items = unzipFileIntoFolderNamedAfterIt(folder + "/Report.zip", &error);
        QVERIFY(items);
        QCOMPARE(*items, QStringList({folder + "/Report/new.txt"}));
        QVERIFY(!QFile::exists(folder + "/Report.zip"));
        QVERIFY(!QFile::exists(folder + "/Report/keep.txt"));
    }

    void gunzip()
    {
        const QString folder = fresh("gz");
        write(folder + "/camt.xml", "<Document/>");
        QString reason;
        QVERIFY(Archive::gzipFile(folder + "/camt.xml", folder + "/camt.xml.gz", &reason));
        QFile::remove(folder + "/camt.xml");
        QVERIFY(gunzipFileAtPath(folder + "/camt.xml.gz"));
        QCOMPARE(readAll(folder + "/camt.xml"), QByteArray("<Document/>"));
        QVERIFY(!QFile::exists(folder + "/camt.xml.gz"));

        write(folder + "/plain.gz", "not gzip");
        QVERIFY(!gunzipFileAtPath(folder + "/plain.gz"));
        QVERIFY(reported("Zolvan error unzipping file:[\\s\\S]*with status 1"));
        QVERIFY(QFile::exists(folder + "/plain.gz"));
        QVERIFY(!QFile::exists(folder + "/plain"));
        write(folder + "/noSuffix", "x");
        QVERIFY(!gunzipFileAtPath(folder + "/noSuffix"));
        QVERIFY(reported("unknown suffix"));
    }

    void zipping()
    {
        const QString folder = fresh("zip");
        write(folder + "/Export/a.xml", "<a/>");
        writeZip(folder + "/Export.zip", {{"stale.txt", "s"}});
        QVERIFY(zipFileAtPath(folder + "/Export"));
        const auto extracted = Archive::extractToNewFolder(folder + "/Export.zip", folder);
        QVERIFY(extracted);
        QCOMPARE(listing(*extracted), QStringList({"Export", "Export/a.xml"}));

        write(folder + "/pain.xml", "<p/>");
        QVERIFY(zipFileAtPath(folder + "/pain.xml"));
        QVERIFY(QFile::exists(folder + "/pain.zip"));

        ZVNError error;
        write(folder + "/target.zip", "old");
        QVERIFY(zipFileToPath(folder + "/pain.xml", folder + "/target.zip", &error));
        QVERIFY(readAll(folder + "/target.zip").startsWith("PK"));
        QVERIFY(!zipFileToPath(folder + "/missing.xml", folder + "/target2.zip", &error));
        QVERIFY(!QFile::exists(folder + "/target2.zip"));

        QVERIFY(!zippedData(QByteArray()));
        const auto bytes = zippedData("payload");
        QVERIFY(bytes && bytes->startsWith("PK"));
    }
};

ZV_TEST_CLASS(TestCompression)
#include "tst_Compression.moc"
