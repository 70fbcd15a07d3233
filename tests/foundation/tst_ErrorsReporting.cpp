/*
 * Reports errors to a log and checks both the log in memory and the archive file, which is read
 * back through loadedErrorsReporting. The log is a dictionary of groups: new entries collect under
 * the null key, and reading them out for the help desk files them under a date. Most tests use a
 * log of their own, but all logs write to the same path, so the file is removed before each test.
 * The later tests cover failed saves, the limit on entries, threads, two logs on one file, and
 * deferred saving.
 */
#include "TestMain.h"
#include "foundation/ApplicationInfo.h"
#include "foundation/PathUtilities.h"
#include "foundation/ZVNErrorsReporting.h"
#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <thread>

namespace {

// A file that cannot be opened gives the same empty result as an empty one, so callers compare
// with content they expect.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Counts new and filed entries alike, so moving entries from one group to another leaves the
// number unchanged.
size_t entryCount(const ZVNErrorsReporting& log)
{
    size_t n = 0;
    const auto groups = log.errorsReporting();
    for (const auto& group : groups->entries)
        n += group.second.elements().size();
    return n;
}

// Looks only under the null key, where entries wait until they are read out. The result is null
// when there is no such group or it is empty, so a test must not expect an entry here after
// lastReportForHelpDesk has filed it.
std::shared_ptr<ArchiveDictionary> firstNewEntry(const ZVNErrorsReporting& log)
{
    const auto group = log.errorsReporting()->value(ArchiveValue::null()).toArray();
    return group && !group->items.empty() ? group->items.front().toDictionary() : nullptr;
}

// The text expected in an entry's version field and at the head of its printed form: program name,
// a space, version.
QString version()
{
    return ApplicationInfo::executableName() + u' ' + ApplicationInfo::version();
}

} // namespace

class TestErrorsReporting : public QObject
{
    Q_OBJECT
private slots:
    // QTest calls this before every test function. The folder is made anew because
    // failedSaveIsNotedOnceWithoutRecursion deletes it, and a file left behind would be loaded or
    // merged into the next test's log.
    void init()
    {
        QDir().mkpath(databaseFolderPath());
        QFile::remove(ZVNErrorsReporting::path());
        QFile::remove(ZVNErrorsReporting::path() + ".unreadable");
    }

    void reportsStoreEntryAndSave()
    {
        auto log = std::make_shared<ZVNErrorsReporting>();
        // A null description and a null context are replaced by fixed texts, so the entry still
        // has both fields.
        log->reportErrorDescriptionContext(QString(), nullptr);
        auto entry = firstNewEntry(*log);
        QVERIFY(entry);
        QCOMPARE(entry->value(ArchiveValue("description")).toString(), QStringLiteral("No description"));
        QCOMPARE(entry->value(ArchiveValue("context")).toString(), QStringLiteral("No context"));
        QCOMPARE(entry->value(ArchiveValue("version")).toString(), version());
        // The date is set by the log from the clock, hence a tolerance of a minute instead of an
        // exact value.
        QVERIFY(
            qAbs(entry->value(ArchiveValue("date")).toDateTime().secsTo(QDateTime::currentDateTimeUtc())) <
            60);
        QVERIFY(!entry->contains(ArchiveValue("stackSymbols")));

        // The error's code and localized description are joined into the one description field;
        // its domain does not appear there. The entry is appended behind the first one in the same
        // group.
        log->reportErrorContext(ZVNError("ZVNDomain", 42, {{ZVNError::localizedDescriptionKey(), "x"}}),
                                "-[ZVNDocument save]");
        const auto group = log->errorsReporting()->value(ArchiveValue::null()).toArray();
        QCOMPARE(group->items.size(), size_t(2));
        const auto second = group->items[1].toDictionary();
        QCOMPARE(second->value(ArchiveValue("description")).toString(),
                 QStringLiteral("Code: 42\nDescription:\nx"));
        QCOMPARE(second->value(ArchiveValue("context")).toString(), QStringLiteral("-[ZVNDocument save]"));

        // Saved at once, in the platform's form, and read back as the log.
        const QByteArray bytes = fileBytes(ZVNErrorsReporting::path());
        // bplist00 is the header of a binary property list.
        QVERIFY(bytes.startsWith("bplist00"));
        const auto loaded = ZVNErrorsReporting::loadedErrorsReporting();
        QCOMPARE(entryCount(*loaded), size_t(2));
        QCOMPARE(firstNewEntry(*loaded)->value(ArchiveValue("context")).toString(),
                 QStringLiteral("No context"));
        QVERIFY(log->lastSaveFailure().isEmpty());
    }

    void stackSymbolsAreAddedOnRequest()
    {
        auto log = std::make_shared<ZVNErrorsReporting>();
        log->reportErrorDescriptionContextWithStackSymbols("boom", "ctx", true);
        const QString stack = firstNewEntry(*log)->value(ArchiveValue("stackSymbols")).toString();
        // Whether a stack can be read depends on the platform and build, so the placeholder is
        // accepted as well as a formatted stack.
        QVERIFY(stack == QLatin1String("No stack symbols") ||
                stack.startsWith("Stack:           1\nFramework:       "));
        // The stack section stands after the description and before the closing rule. Entries
        // without the field have no such section, as the next test shows.
        QVERIFY(log->stringForError(ArchiveValue(firstNewEntry(*log)))
                    .contains("\nStack symbols:\n" + stack + "\n\n---\n\n"));
    }

    void textOfOneEntry()
    {
        auto log = std::make_shared<ZVNErrorsReporting>();
        auto entry = ArchiveDictionary::make(true);
        entry->insert(ArchiveValue("date"),
                      ArchiveValue::fromDateTime(QDateTime(QDate(2024, 3, 7), QTime(12, 0))));
        // The fields are inserted in another order than they are printed in: version, date,
        // context, description. Day and month are printed without leading zeros.
        entry->insert(ArchiveValue("version"), ArchiveValue("zolvan 7.0"));
        entry->insert(ArchiveValue("description"), ArchiveValue("boom"));
        entry->insert(ArchiveValue("context"), ArchiveValue("-[X y]"));
        QCOMPARE(log->stringForError(ArchiveValue(entry)),
                 QStringLiteral("zolvan 7.0\nDate: 7/3/2024\n-[X y]\nError:\nboom\n\n---\n\n"));
        // A missing date or version still takes up its line, as NULL, so the lines below keep
        // their place. A null value in place of an entry gives an empty text.
        entry->remove(ArchiveValue("date"));
        entry->remove(ArchiveValue("version"));
        QCOMPARE(log->stringForError(ArchiveValue(entry)),
                 QStringLiteral("NULL\nNULL\n-[X y]\nError:\nboom\n\n---\n\n"));
        QCOMPARE(log->stringForError(ArchiveValue()), QString());
    }

    void lastErrorsFilesTheNewEntries()
    {
        auto log = std::make_shared<ZVNErrorsReporting>();
        QCOMPARE(log->lastReportForHelpDesk(), QStringLiteral("LAST ERRORS\n\n---\n\nNo errors to report"));
        QVERIFY(!QFile::exists(ZVNErrorsReporting::path())); // nothing changed, nothing written
        log->reportErrorDescriptionContext("boom", "-[A b]");
        // Reading out has a side effect: the new entries move from the null key to a group keyed
        // by date. The second read-out therefore finds nothing, although the entry is still in the
        // log.
        const QString text = log->lastReportForHelpDesk();
        QVERIFY(text.startsWith("LAST ERRORS\n\n---\n\n" + version() + "\nDate: "));
        QVERIFY(text.endsWith("\n-[A b]\nError:\nboom\n\n---\n\n"));
        QCOMPARE(log->lastReportForHelpDesk(), QStringLiteral("LAST ERRORS\n\n---\n\nNo errors to report"));
        // The entry now lives in a group filed under the moment of the read-out.
        const auto groups = log->errorsReporting();
        QCOMPARE(groups->entries.size(), size_t(1));
        QCOMPARE(groups->entries[0].first.kind(), ArchiveValue::Kind::Date);
        // The move is saved too; a log loaded from the file holds the entry once, not as both new
        // and filed.
        QCOMPARE(entryCount(*ZVNErrorsReporting::loadedErrorsReporting()), size_t(1));
    }

    void allErrorsShowsGroups()
    {
        auto log = std::make_shared<ZVNErrorsReporting>();
        QCOMPARE(log->allReportsForHelpDesk(), QStringLiteral("ALL ERRORS\n\n---\n\nNo errors to report"));
        log->reportErrorDescriptionContext("first", "c1");
        const QString today = QDate::currentDate().toString("d/M/yyyy");
        // This read-out also files the new entries first, which gives them the heading with the
        // date, and a following lastReportForHelpDesk finds none.
        const QString all = log->allReportsForHelpDesk();
        QVERIFY2(
            all.startsWith("ALL ERRORS\n\n---\n\n***\nFirst reported: " + today + "\n***\n\n" + version()),
            qPrintable(all));
        QVERIFY(all.endsWith("c1\nError:\nfirst\n\n---\n\n"));
        QCOMPARE(log->lastReportForHelpDesk(), QStringLiteral("LAST ERRORS\n\n---\n\nNo errors to report"));
        // The second entry is reported after the first was filed, so it gets a group and heading
        // of its own, printed below the older one.
        log->reportErrorDescriptionContext("second", "c2");
        const QString both = log->allReportsForHelpDesk();
        QCOMPARE(both.count("***\nFirst reported: "), 2);
        QVERIFY(both.indexOf("first") < both.indexOf("second"));
        log->clear();
        QCOMPARE(log->allReportsForHelpDesk(), QStringLiteral("ALL ERRORS\n\n---\n\nNo errors to report"));
    }

    void readsBareDictionaryFile()
    {
        // QFile::copy does not overwrite an existing file, so this relies on init having removed
        // it.
        QVERIFY(QFile::copy(QStringLiteral(ZV_TEST_DATA_DIR "/archives/errors-bare-dictionary.archive"),
                            ZVNErrorsReporting::path()));
        const auto log = ZVNErrorsReporting::loadedErrorsReporting();
        QCOMPARE(entryCount(*log), size_t(1));
        // The file brings no marks of errors already reported; the log must then have an empty
        // dictionary for them, not a null one.
        QVERIFY(log->alreadyReportedErrors()->entries.empty());
        // The entry shows up among the last errors, so it was loaded as a new one and not as
        // filed.
        const QString text = log->lastReportForHelpDesk();
        QVERIFY2(
            text.contains("zolvan 6.9\nDate: 7/3/2024\n-[ZVNDocument save]\nError:\nDisk full\n\n---\n\n"),
            qPrintable(text));
    }

    void unreadableFileIsMovedAside()
    {
        QFile f(ZVNErrorsReporting::path());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not an archive");
        // Closing writes out the buffered bytes, which the load in the next step has to find.
        f.close();
        const auto log = ZVNErrorsReporting::loadedErrorsReporting();
        QCOMPARE(entryCount(*log), size_t(0));
        // The bytes must survive under the other name, since the log starts empty and its next
        // save writes to the original path.
        QCOMPARE(fileBytes(ZVNErrorsReporting::path() + ".unreadable"), QByteArray("not an archive"));
    }

    void onceOnlyMarks()
    {
        auto log = std::make_shared<ZVNErrorsReporting>();
        QVERIFY(!log->hasMissingIbanForAccountAlreadyBeenReported("CH93 0076 2011 6238 5295 7"));
        log->reportMissingIbanForAccount("CH93 0076 2011 6238 5295 7");
        // A missing account number must be accepted without harm and leave the mark set before as
        // it is.
        log->reportMissingIbanForAccount(QString());
        QVERIFY(log->hasMissingIbanForAccountAlreadyBeenReported("CH93 0076 2011 6238 5295 7"));
        QVERIFY(!QFile::exists(ZVNErrorsReporting::path())); // marks alone do not save
        // Marks reach the file only with a save, here an explicit one.
        log->save();
        QVERIFY(ZVNErrorsReporting::loadedErrorsReporting()->hasMissingIbanForAccountAlreadyBeenReported(
            "CH93 0076 2011 6238 5295 7"));
        log->clearAlreadyReportedErrors();
        QVERIFY(!log->hasMissingIbanForAccountAlreadyBeenReported("CH93 0076 2011 6238 5295 7"));
        // Unlike setting a mark, clearing them writes the file at once: no save is called in
        // between.
        QVERIFY(!ZVNErrorsReporting::loadedErrorsReporting()->hasMissingIbanForAccountAlreadyBeenReported(
            "CH93 0076 2011 6238 5295 7"));
    }

    void failedSaveIsNotedOnceWithoutRecursion()
    {
        auto log = std::make_shared<ZVNErrorsReporting>();
        // Without its folder the file cannot be written, so each save from here on fails until the
        // folder is back.
        QVERIFY(QDir(databaseFolderPath()).removeRecursively());
        // The save fails after the entry is stored, and the failure is put into the log as an
        // entry of its own. If that note triggered a save in turn, it would fail again and add
        // notes without end.
        log->reportErrorDescriptionContext("one", "c");
        QVERIFY(!log->lastSaveFailure().isEmpty());
        QCOMPARE(entryCount(*log), size_t(2)); // the report and one note of the failure
        log->reportErrorDescriptionContext("two", "c");
        QCOMPARE(entryCount(*log), size_t(3)); // no second note while saving keeps failing
        const auto group = log->errorsReporting()->value(ArchiveValue::null()).toArray();
        QVERIFY(group->items[1]
                    .toDictionary()
                    ->value(ArchiveValue("description"))
                    .toString()
                    .startsWith("Could not write the errorsReporting to disk, the error is:\n"));
        QCOMPARE(group->items[1].toDictionary()->value(ArchiveValue("context")).toString(),
                 QStringLiteral("-[ZVNErrorsReporting save]"));
        QVERIFY(QDir().mkpath(databaseFolderPath()));
        // A save that succeeds resets the failure text and writes everything gathered meanwhile:
        // both reports and the one note.
        log->save();
        QVERIFY(log->lastSaveFailure().isEmpty());
        QCOMPARE(entryCount(*ZVNErrorsReporting::loadedErrorsReporting()), size_t(3));
    }

    void keepsTheNewestEntries()
    {
        // A file from an earlier edition with more entries than the bound: two filed groups.
        auto groups = ArchiveDictionary::make(true);
        auto old = ArchiveArray::make({}, true);
        auto recent = ArchiveArray::make({}, true);
        // Each entry carries its number, so the surviving ones can be told apart. The first 150 go
        // to the older group, more than the 101 that will be dropped, so that group shrinks but
        // does not vanish.
        for (int i = 0; i < ZVNErrorsReporting::maxEntries + 100; ++i) {
            auto entry = ArchiveDictionary::make(true);
            entry->insert(ArchiveValue("description"), ArchiveValue(QString::number(i)));
            (i < 150 ? old : recent)->items.push_back(ArchiveValue(entry));
        }
        groups->insert(ArchiveValue::fromDateTime(QDateTime(QDate(2020, 1, 1), QTime(0, 0))),
                       ArchiveValue(old));
        groups->insert(ArchiveValue::fromDateTime(QDateTime(QDate(2021, 1, 1), QTime(0, 0))),
                       ArchiveValue(recent));
        // The archive's root is the dictionary of groups itself, without marks, which the loader
        // accepts as a complete log.
        QVERIFY(KeyedArchiver::archiveRootObjectToFile(ArchiveValue(groups), ZVNErrorsReporting::path()));
        auto log = ZVNErrorsReporting::loadedErrorsReporting();
        // Loading already trims: 100 entries too many means that 0 to 99 go, from the group with
        // the oldest date.
        QCOMPARE(entryCount(*log), size_t(ZVNErrorsReporting::maxEntries));
        // One more entry pushes out number 100, so the older group now begins with 101 and keeps
        // 49 of its 150.
        log->reportErrorDescriptionContext("newest", "c");
        QCOMPARE(entryCount(*log), size_t(ZVNErrorsReporting::maxEntries));
        const auto kept = log->errorsReporting();
        QCOMPARE(kept->entries.size(),
                 size_t(3)); // two filed groups and the new entries; the oldest lost 101
        QCOMPARE(kept->entries[0]
                     .second.elements()
                     .front()
                     .toDictionary()
                     ->value(ArchiveValue("description"))
                     .toString(),
                 QStringLiteral("101"));
        QCOMPARE(firstNewEntry(*log)->value(ArchiveValue("description")).toString(),
                 QStringLiteral("newest"));
    }

    void reportsFromManyThreads()
    {
        auto log = std::make_shared<ZVNErrorsReporting>();
        std::vector<std::thread> threads;
        // Six threads with 15 reports each make 90. Every report also saves, so both the entries
        // in memory and the file are under contention; a lost update in either would lower one of
        // the two counts.
        for (int t = 0; t < 6; ++t)
            threads.emplace_back([log, t] {
                for (int i = 0; i < 15; ++i)
                    log->reportErrorDescriptionContext(QStringLiteral("thread %1 report %2").arg(t).arg(i),
                                                       "worker");
            });
        // Counting must wait until all threads have ended; destroying a std::thread that is still
        // joinable would end the program.
        for (std::thread& t : threads)
            t.join();
        QCOMPARE(entryCount(*log), size_t(90));
        QCOMPARE(entryCount(*ZVNErrorsReporting::loadedErrorsReporting()), size_t(90));
    }

    // Two logs on one file stand for two copies of the program: each save keeps what the other reported,
    // and what one cleared after seeing it stays cleared when the other saves again.
    void twoCopiesKeepEachOthersReports()
    {
        const auto descriptions = [](const ZVNErrorsReporting& log) {
            QStringList found;
            const auto groups = log.errorsReporting();
            for (const auto& group : groups->entries)
                for (const ArchiveValue& entry : group.second.elements())
                    found << entry.toDictionary()->value(ArchiveValue("description")).toString();
            // Sorted so that the comparison does not depend on the order in which the merge puts
            // the entries.
            found.sort();
            return found;
        };
        auto first = ZVNErrorsReporting::loadedErrorsReporting();
        auto second = ZVNErrorsReporting::loadedErrorsReporting();
        // After these three saves the file must hold a, b and c. The first log was loaded before b
        // was written, so its save of c has to take b over from the file instead of writing only
        // its own entries.
        first->reportErrorDescriptionContext(QStringLiteral("a"), "-[First]");
        second->reportErrorDescriptionContext(QStringLiteral("b"), "-[Second]");
        first->reportErrorDescriptionContext(QStringLiteral("c"), "-[First]");
        QCOMPARE(descriptions(*ZVNErrorsReporting::loadedErrorsReporting()),
                 (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));

        first->clear();
        QCOMPARE(descriptions(*ZVNErrorsReporting::loadedErrorsReporting()), QStringList());
        // The second log still had b in memory when the first one cleared the file. Saving d must
        // not bring b back, and the stale entries must leave the second log's memory as well.
        second->reportErrorDescriptionContext(QStringLiteral("d"), "-[Second]");
        QCOMPARE(descriptions(*second), QStringList{QStringLiteral("d")});
        QCOMPARE(descriptions(*ZVNErrorsReporting::loadedErrorsReporting()),
                 QStringList{QStringLiteral("d")});
    }

    void sharedLogIsOne()
    {
        ZVNErrorsReporting& shared = ZVNErrorsReporting::sharedErrorsReporting();
        QCOMPARE(&shared, &ZVNErrorsReporting::sharedErrorsReporting());
        shared.reportErrorDescriptionContext("via shared", "-[Test shared]");
        QVERIFY(ZVNErrorsReporting::loadedErrorsReporting()->allReportsForHelpDesk().contains("via shared"));
        // The shared log outlives the test, and init removes only the file. Entries left in memory
        // would be written again by the next test that uses it.
        shared.clear();
    }

    // A burst of reports (one per statement file of a year's downloads) is written once, when the outermost
    // deferral ends, with every report of the burst, also those made on another thread meanwhile.
    void deferredSavingWritesTheBurstOnce()
    {
        ZVNErrorsReporting& shared = ZVNErrorsReporting::sharedErrorsReporting();
        shared.clear();
        // Clearing the log can itself write the file, so it is removed afterwards; otherwise the
        // check for its absence below would mean nothing.
        QFile::remove(ZVNErrorsReporting::path());
        {
            // Saving is held back for as long as such an object lives. The end of the inner one
            // must not write, since the outer one still stands.
            const ZVNErrorsReporting::SavingDeferred outer;
            {
                const ZVNErrorsReporting::SavingDeferred inner;
                // These 300 entries and the worker's one have to fit within maxEntries, or burst 0
                // would be dropped before the check.
                for (int i = 0; i < 300; ++i)
                    shared.reportErrorDescriptionContext(QStringLiteral("burst %1").arg(i), "-[Test burst]");
            }
            // The worker holds no deferral of its own, yet its report must not write the file
            // either: the deferral counts for all threads. Joining keeps the report inside the
            // outer scope.
            std::thread([&] { shared.reportErrorDescriptionContext("from a worker", "-[Test burst]"); }).join();
            QVERIFY2(!QFile::exists(ZVNErrorsReporting::path()), "saved before the outer deferral ended");
        }
        // The outer scope has just closed, and with it the single write took place.
        const QString written = ZVNErrorsReporting::loadedErrorsReporting()->allReportsForHelpDesk();
        QVERIFY(written.contains("burst 0"));
        QVERIFY(written.contains("burst 299"));
        QVERIFY(written.contains("from a worker"));
        // Without a deferral each report is written at once again.
        shared.reportErrorDescriptionContext("after the burst", "-[Test burst]");
        QVERIFY(ZVNErrorsReporting::loadedErrorsReporting()->allReportsForHelpDesk().contains("after the burst"));
        // Leaves the shared log empty for whatever runs later in the same process.
        shared.clear();
    }
};

ZV_TEST_CLASS(TestErrorsReporting)
#include "tst_ErrorsReporting.moc"
