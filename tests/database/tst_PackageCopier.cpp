// The package copy: what a copy holds (checked with GNU diff against the source), that a failure at any
// point leaves the package at the destination as it was with no half copy beside it, and that the journal
// finishes or undoes a swap a kill interrupted.
#include "TestMain.h"
#include "database/ZVNPackageCopier.h"
#include "database/ZVNPackageSwapJournal.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Parent folders are made first, so a caller can name a nested path such as
// Downloads/ZKB/CH93/statement.xml in a package that does not exist yet. A failed QVERIFY returns
// from this helper only: the test is marked failed, but the caller runs on.
void packageCopierWrite(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// A package with binders, shared files, the lock files, PDF folders, an inner link and two links that
// point out of it.
void packageCopierFixture(const QString& root, const QByteArray& flavour = "old")
{
    // QDir creates nothing here; the first write below makes the root. The contents are fixed
    // apart from the flavour, so two calls with the same flavour give trees that diff finds equal.
    // The tests rely on this to build untouched twins.
    QDir dir(root);
    // "old" and "new" have the same length, so this file is 7 + 3 + 5000 = 5010 bytes in both
    // flavours. A stale binder can't be told by its size, only by its content.
    packageCopierWrite(dir.filePath("Private.ZVda"), "binder " + flavour + QByteArray(5000, 'p'));
    packageCopierWrite(dir.filePath("Firm.ZVda"), "binder firm " + flavour);
    packageCopierWrite(dir.filePath("Locks"), "locks");
    packageCopierWrite(dir.filePath("Locks.guard"), "");
    // At 70000 bytes this one file exceeds the 20000 of the writableBytes fault, while the rest of
    // the package stays below it. The fault therefore strikes in whatever order the files are
    // copied.
    packageCopierWrite(dir.filePath("SharedBankEntries"), QByteArray(70000, 's'));
    packageCopierWrite(dir.filePath("Downloads/ZKB/CH93/statement.xml"), "<Document/>");
    packageCopierWrite(dir.filePath("Hidden Binders/Old.ZVda"), "hidden");
    // The names come from the copier itself, so the fixture and the expected diff follow when that
    // list changes.
    for (const QString& folder : ZVNPackageCopier::pdfFolderNames())
        packageCopierWrite(dir.filePath(folder + QStringLiteral("/bill.pdf")), "%PDF-1.4 " + flavour);
    // A copier that made folders only for the files in them would lose this one.
    dir.mkpath(QStringLiteral("EmptyFolder"));
    // The target is relative to the link's own folder, so it resolves to CH93/statement.xml inside
    // the package, and the copy must keep it as a link.
    QVERIFY(QFile::link(QStringLiteral("statement.xml"),
                        dir.filePath(QStringLiteral("Downloads/ZKB/CH93/latest.xml"))));
    QVERIFY(QFile::link(QStringLiteral("/etc/hostname"), dir.filePath(QStringLiteral("Downloads/absolute"))));
    // From Downloads/ZKB the first ".." leads to Downloads, the second to the package root and the
    // third to the folder holding the package. Two would still stay inside.
    QVERIFY(QFile::link(QStringLiteral("../../../outside"),
                        dir.filePath(QStringLiteral("Downloads/ZKB/climbing"))));
}

// The lines of `diff -r --no-dereference` (GNU diffutils) between two trees, folders replaced by A and B.
QStringList packageCopierDiff(const QString& a, const QString& b, int* status = nullptr)
{
    QProcess diff;
    // Without --no-dereference diff would follow the links and compare what they point to, so a
    // link copied as a plain file would pass as equal.
    diff.start(QStringLiteral("diff"), {QStringLiteral("-r"), QStringLiteral("--no-dereference"), a, b});
    // This is also reached when diff can't be started. The text returned matches no expected list,
    // so the comparison fails instead of taking an empty answer for equal trees; status keeps the
    // caller's value.
    if (!diff.waitForFinished(60000))
        return {QStringLiteral("diff did not finish")};
    // diff exits with 0 for equal trees, 1 for differences and 2 for trouble. Its error output is
    // not read, so trouble may show only in this code, which is why callers check it beside the
    // lines.
    if (status)
        *status = diff.exitCode();
    QString out = QString::fromLocal8Bit(diff.readAllStandardOutput());
    // Plain text replacement, a before b: b must not begin with the path of a, or its start would
    // turn into "A" and no longer be found.
    out.replace(QDir::cleanPath(a), QStringLiteral("A")).replace(QDir::cleanPath(b), QStringLiteral("B"));
    QStringList lines = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    lines.sort();
    return lines;
}

// The complete list of differences allowed between source and copy. A changed file or an item
// found only in the copy would add a line that is not here, so comparing with this list also rules
// those out.
QStringList packageCopierOnlyInSource(bool withoutPDFs)
{
    QStringList lines{QStringLiteral("Only in A/Downloads: absolute"),
                      QStringLiteral("Only in A/Downloads/ZKB: climbing"), QStringLiteral("Only in A: Locks"),
                      QStringLiteral("Only in A: Locks.guard")};
    // diff names a missing folder once and does not list its contents, hence one line per PDF
    // folder.
    if (withoutPDFs)
        for (const QString& folder : ZVNPackageCopier::pdfFolderNames())
            lines << QStringLiteral("Only in A: %1").arg(folder);
    // QCOMPARE compares the lists position by position, so both sides are sorted the same way.
    lines.sort();
    return lines;
}

// Leftovers of a copy beside the destination.
QStringList packageCopierBeside(const QString& folder)
{
    // Hidden catches names beginning with a dot and System catches broken links; without these
    // flags such leftovers would go unnoticed.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System,
                                  QDir::Name);
}

} // namespace

// Qt Test runs a slot once for each row of the slot with the same name plus "_data". Each test
// works in its own temporary folder, so no files pass from one test or row to the next.
class PackageCopier : public QObject
{
    Q_OBJECT

private slots:
    void copyHoldsThePackageLessLocksAndOutsideLinks_data()
    {
        QTest::addColumn<bool>("withoutPDFs");
        QTest::addColumn<bool>("destinationExists");
        QTest::newRow("whole, new place") << false << false;
        QTest::newRow("whole, over an earlier backup") << false << true;
        // The earlier backup does have PDF folders. They must be missing afterwards, which shows
        // that the old package is replaced and not merged with the new one.
        QTest::newRow("without PDFs, over an earlier backup") << true << true;
    }

    void copyHoldsThePackageLessLocksAndOutsideLinks()
    {
        QFETCH(bool, withoutPDFs);
        QFETCH(bool, destinationExists);
        QTemporaryDir temp;
        const QString source = temp.filePath(QStringLiteral("Zolvan+_DB.ZVdc"));
        // The source is "new" and an existing destination "old", so a file left over from the
        // earlier backup shows up in the diff.
        packageCopierFixture(source, "new");
        const QString backups = temp.filePath(QStringLiteral("backups"));
        const QString destination = QDir(backups).filePath(QStringLiteral("Backup.ZVdc"));
        if (destinationExists)
            packageCopierFixture(destination, "old");
        else
            QDir().mkpath(backups);

        ZVNPackageCopier::Options options;
        if (withoutPDFs)
            options.leftOut = ZVNPackageCopier::pdfFolderNames();
        options.journalPath = temp.filePath(QStringLiteral("journal.json"));
        // The start values differ on purpose: if progress is never reported, 0 against -1 fails
        // the comparison after the copy.
        qint64 lastDone = 0, lastTotal = -1;
        options.progress = [&](qint64 done, qint64 total) {
            // Strictly growing, so a repeated or falling figure fails, and the first report must
            // be at least 1.
            QVERIFY(done > lastDone);
            lastDone = done;
            lastTotal = total;
        };
        QStringList checked;
        options.check = [&](const QString& copy, QString*) {
            // Names are appended, so a second call of the check would give four names instead of
            // two. The listing does not enter subfolders, so Hidden Binders/Old.ZVda is not among
            // them.
            checked << QDir(copy).entryList({QStringLiteral("*.ZVda")}, QDir::Files, QDir::Name);
            return true;
        };
        const auto result = ZVNPackageCopier::copyPackage(source, destination, options);
        QVERIFY2(result.ok(), qPrintable(result.error));
        QCOMPARE(lastDone, lastTotal);
        QCOMPARE(checked, (QStringList{QStringLiteral("Firm.ZVda"), QStringLiteral("Private.ZVda")}));
        // Compared as sets, since the order in which the links are met does not matter. latest.xml
        // must not be reported, as it points inside the package.
        QCOMPARE(
            QSet<QString>(result.linksLeftOut.begin(), result.linksLeftOut.end()),
            (QSet<QString>{QStringLiteral("Downloads/absolute"), QStringLiteral("Downloads/ZKB/climbing")}));

        int status = -1;
        QCOMPARE(packageCopierDiff(source, destination, &status), packageCopierOnlyInSource(withoutPDFs));
        // Exactly 1: the lock files and outside links are missing in every row, so 0 is
        // impossible, and 2 would mean that diff could not compare everything.
        QCOMPARE(status, 1);
        QVERIFY(QFileInfo(QDir(destination).filePath(QStringLiteral("Downloads/ZKB/CH93/latest.xml")))
                    .isSymLink());
        QVERIFY(QFileInfo(QDir(destination).filePath(QStringLiteral("EmptyFolder"))).isDir());
        // Nothing left beside it: no temporary copy, no earlier backup set aside, no journal.
        QCOMPARE(packageCopierBeside(backups), QStringList{QStringLiteral("Backup.ZVdc")});
        QVERIFY(!QFileInfo::exists(options.journalPath));
    }

    void failureLeavesTheDestinationAsItWas_data()
    {
        QTest::addColumn<QString>("fault");
        // Kept as an int, so a failed comparison prints both values.
        QTest::addColumn<int>("failure");
        using F = ZVNPackageCopier::Failure;
        QTest::newRow("no space before copying") << "freeBytes" << int(F::NoSpace);
        QTest::newRow("disk full while copying") << "writableBytes" << int(F::NoSpace);
        QTest::newRow("unreadable file") << "unreadable" << int(F::Unreadable);
        QTest::newRow("destination inside the package") << "inside" << int(F::DestinationInTheWay);
        QTest::newRow("destination's folder is a file") << "folderIsFile" << int(F::DestinationInTheWay);
        // The texts "aside" and "place" are handed on unchanged as failingRename, so they must
        // stay the names the copier knows its two renames by.
        QTest::newRow("old package cannot be set aside") << "aside" << int(F::DestinationInTheWay);
        QTest::newRow("copy cannot be renamed into place") << "place" << int(F::DestinationInTheWay);
        QTest::newRow("binders of the copy do not read") << "check" << int(F::CheckRefused);
        QTest::newRow("canceled") << "cancel" << int(F::Canceled);
    }

    // Each row sets one fault and expects one kind of failure. Source and old backup are then
    // compared with twins built by the same fixture, so no snapshot has to be taken before the
    // copy.
    void failureLeavesTheDestinationAsItWas()
    {
        QFETCH(QString, fault);
        QFETCH(int, failure);
        QTemporaryDir temp;
        const QString source = temp.filePath(QStringLiteral("Zolvan+_DB.ZVdc"));
        packageCopierFixture(source, "new");
        const QString pristineSource = temp.filePath(QStringLiteral("pristine-source"));
        packageCopierFixture(pristineSource, "new");
        const QString backups = temp.filePath(QStringLiteral("backups"));
        // Not const: the "inside" and "folderIsFile" rows point it elsewhere, while the old backup
        // stays here and is checked in those rows too.
        QString destination = QDir(backups).filePath(QStringLiteral("Backup.ZVdc"));
        packageCopierFixture(destination, "old");
        const QString pristine = temp.filePath(QStringLiteral("pristine"));
        packageCopierFixture(pristine, "old");

        // The options hold only a pointer to this flag, so it must outlive the copy.
        std::atomic<bool> cancel = false;
        ZVNPackageCopier::Options options;
        options.journalPath = temp.filePath(QStringLiteral("journal.json"));
        // 100 bytes is less than Private.ZVda alone needs.
        if (fault == QLatin1String("freeBytes"))
            options.faults.freeBytes = 100;
        else if (fault == QLatin1String("writableBytes"))
            options.faults.writableBytes = 20000;
        else if (fault == QLatin1String("unreadable"))
            options.faults.unreadableItem = QStringLiteral("SharedBankEntries");
        else if (fault == QLatin1String("inside"))
            destination = QDir(source).filePath(QStringLiteral("Downloads/Backup.ZVdc"));
        else if (fault == QLatin1String("folderIsFile")) {
            // A plain file stands where the destination's parent folder would have to be, so that
            // folder can't be made.
            packageCopierWrite(temp.filePath(QStringLiteral("a-file")), "not a folder");
            destination = temp.filePath(QStringLiteral("a-file/Backup.ZVdc"));
        } else if (fault == QLatin1String("aside") || fault == QLatin1String("place"))
            options.faults.failingRename = fault;
        else if (fault == QLatin1String("check"))
            options.check = [](const QString&, QString* error) {
                *error = QStringLiteral("Private.ZVda is no binder");
                return false;
            };
        else if (fault == QLatin1String("cancel"))
            options.progress = [&](qint64 done, qint64) { cancel = done >= 5; };
        // Set in every row, but only the "cancel" row turns the flag on, once done reaches 5; by
        // then the copy is under way.
        options.cancel = &cancel;

        const auto result = ZVNPackageCopier::copyPackage(source, destination, options);
        QCOMPARE(int(result.failure), failure);
        QVERIFY(!result.error.isEmpty());
        // The old package is where it was, whole; the source is untouched; nothing else is left.
        int status = -1;
        // The path is spelled out again because destination may have been redirected; the old
        // backup is what must be unchanged.
        const QStringList destinationDiff =
            packageCopierDiff(pristine, QDir(backups).filePath(QStringLiteral("Backup.ZVdc")), &status);
        QVERIFY2(destinationDiff.isEmpty(),
                 qPrintable(destinationDiff.filter(QStringLiteral("diff")).join(QLatin1Char('\n'))));
        QCOMPARE(status, 0);
        // In the "inside" row this also shows that no partial copy stayed in the source's
        // Downloads folder.
        QCOMPARE(packageCopierDiff(pristineSource, source, &status), QStringList());
        QCOMPARE(status, 0);
        QCOMPARE(packageCopierBeside(backups), QStringList{QStringLiteral("Backup.ZVdc")});
        QVERIFY(!QFileInfo::exists(options.journalPath));
    }

    // A kill at each step of a swap: the next start finds one complete package under the live name.
    void journalFinishesOrUndoesAKilledSwap_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("state");        // which of temporary (t), target (g), aside (a) exist
        QTest::addColumn<QString>("current");      // the package the location names: "target" or "source"
        QTest::addColumn<QString>("expectTarget"); // "old", "new" or "none"
        QTest::addColumn<bool>("expectSource");
        // While copying, the temporary may be incomplete, so recovery goes back: it is removed and
        // the old target stays.
        QTest::newRow("copying, half copy") << "copying"
                                            << "tg"
                                            << "target"
                                            << "old" << true;
        // From "swapping" on the temporary is complete, so recovery goes forward to the new
        // package, even though no rename has happened yet.
        QTest::newRow("swapping, nothing renamed yet") << "swapping"
                                                       << "tg"
                                                       << "target"
                                                       << "new" << true;
        // The target's name is vacant here: the temporary has to take it, and only the package set
        // aside is discarded.
        QTest::newRow("swapping, old set aside") << "swapping"
                                                 << "ta"
                                                 << "target"
                                                 << "new" << true;
        QTest::newRow("swapping, new in place") << "swapping"
                                                << "ga+"
                                                << "target"
                                                << "new" << true;
        QTest::newRow("cleaning") << "cleaning"
                                  << "ga+"
                                  << "target"
                                  << "new" << true;
        // This row and the next have the same step and the same files on disk; only the stored
        // location differs. Here it still names the source, so the source stays and the copy at
        // the target goes.
        QTest::newRow("move storing, location not stored") << "storing"
                                                           << "g+"
                                                           << "source"
                                                           << "none" << true;
        // The location already names the target, so the move is completed by removing the source.
        QTest::newRow("move storing, location stored") << "storing"
                                                       << "g+"
                                                       << "target"
                                                       << "new" << false;
        QTest::newRow("move leaving") << "leaving"
                                      << "g+"
                                      << "target"
                                      << "new" << false;
    }

    void journalFinishesOrUndoesAKilledSwap()
    {
        QFETCH(QString, step);
        QFETCH(QString, state);
        QFETCH(QString, current);
        QFETCH(QString, expectTarget);
        QFETCH(bool, expectSource);
        QTemporaryDir temp;
        const QString source = temp.filePath(QStringLiteral("source.ZVdc"));
        const QString target = temp.filePath(QStringLiteral("target.ZVdc"));
        // Both names come from the copier, so the test looks for leftovers under the names a real
        // swap uses.
        const QString temporary = ZVNPackageCopier::temporaryPathFor(target);
        const QString aside = ZVNPackageCopier::asidePathFor(target);
        packageCopierFixture(source, "new");
        // "+" marks a target that already holds the new package.
        const bool targetIsNew = state.contains(QLatin1Char('+'));
        // Even the "half copy" row gets a whole package here, so discarding it must follow from
        // the journal's step and not from files found missing.
        if (state.contains(QLatin1Char('t')))
            packageCopierFixture(temporary, "new");
        if (state.contains(QLatin1Char('g')))
            packageCopierFixture(target, targetIsNew ? "new" : "old");
        if (state.contains(QLatin1Char('a')))
            packageCopierFixture(aside, "old");
        const ZVNPackageSwapJournal journal(temp.filePath(QStringLiteral("journal.json")));
        // The four paths are matched by position: source, temporary, target, aside. Swapping two
        // would still compile and make recovery act on the wrong folder.
        QVERIFY(journal.write({ZVNPackageSwapJournal::stepForName(step), QStringLiteral("test"), source,
                               temporary, target, aside}));

        QString error;
        QVERIFY2(journal.recover(current == QLatin1String("source") ? source : target, &error),
                 qPrintable(error));
        // Whichever way recovery goes, journal, temporary and aside must be gone, so that a later
        // start has nothing left to act on.
        QVERIFY(!QFileInfo::exists(journal.path()));
        QVERIFY(!QFileInfo::exists(temporary));
        QVERIFY(!QFileInfo::exists(aside));
        QCOMPARE(QFileInfo::exists(source), expectSource);
        if (expectTarget == QLatin1String("none")) {
            QVERIFY(!QFileInfo::exists(target));
            return;
        }
        QFile binder(QDir(target).filePath(QStringLiteral("Firm.ZVda")));
        QVERIFY(binder.open(QIODevice::ReadOnly));
        // This small binder carries the flavour in its content, for example "binder firm new",
        // which tells which package now stands under the target's name.
        QCOMPARE(binder.readAll(), "binder firm " + expectTarget.toLatin1());
    }

    // The journal is valid JSON with a real step. Recovering from "copying" removes the temporary,
    // and here that entry bears the package's own file name.
    void unreadableJournalIsKeptAsideAndNotActedOn()
    {
        QTemporaryDir temp;
        const QString target = temp.filePath(QStringLiteral("target.ZVdc"));
        packageCopierFixture(target);
        const ZVNPackageSwapJournal journal(temp.filePath(QStringLiteral("journal.json")));
        // Relative paths could name anything below wherever the program runs.
        packageCopierWrite(journal.path(), R"({"step":"copying","temporary":"target.ZVdc","target":"x"})");
        // False tells the caller that nothing was recovered; the file is kept under a new name, so
        // its content is not lost.
        QVERIFY(!journal.recover(target));
        QVERIFY(QFileInfo::exists(journal.path() + QStringLiteral(".unreadable")));
        QVERIFY(QFileInfo(QDir(target).filePath(QStringLiteral("Firm.ZVda"))).isFile());
    }

    void itemsCountCountsEveryItemWithoutFollowingLinks()
    {
        QTemporaryDir temp;
        QDir dir(temp.path());
        packageCopierWrite(dir.filePath(QStringLiteral("a")), "1");
        packageCopierWrite(dir.filePath(QStringLiteral("f/b")), "2");
        // Following this link would count the whole file system.
        QVERIFY(QFile::link(QStringLiteral("/"), dir.filePath(QStringLiteral("f/root"))));
        // a, f, f/b; the link to outside is not counted nor entered.
        QCOMPARE(ZVNPackageCopier::itemsCount(temp.path()), qint64(3));
    }
};

// Q_OBJECT stands in a .cpp file, so the generated .moc must be included below the class; without
// it the class's meta-object would be missing at link time.
ZV_TEST_CLASS(PackageCopier)
#include "tst_PackageCopier.moc"
