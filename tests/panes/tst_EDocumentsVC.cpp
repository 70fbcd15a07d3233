// The E-Documents tab's list controller over a small store: what the cells show and how the columns sort,
// the marks and the unseen count (one unseen row selected alone becomes seen, several do not), filing by
// the records' ids even after the list was sorted again, the import counts and the result message of every
// case, the commands' validation, the drops the list takes, the export that never writes over a file, and
// the folder tabs' hit test and drop filing.
#include "TestMain.h"
#include "foundation/Localization.h"
#include "foundation/ZVNFonts.h"
#include "panes/ZVNEDocumentsVC.h"
#include "panes/ui/ZVNSelectionsButtonViewInEDocuments.h"

#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <sys/stat.h>

namespace {

// Records kept in a list; queries filter as the real store does (type 0 lists 4 and 5 too).
class FakeEDocumentsStore : public ZVNEDocumentsStoreAccess
{
public:
    // Tests read and change this list directly, behind the controller's back. A list the
    // controller has already fetched holds copies of these records, so a later change here is not
    // in those copies.
    QList<ZVNEDocumentsListItem> records;
    QStringList deleted;
    QHash<QString, ImportAnswer> importAnswers; // by path

    // Hands back copies in the order of the records and does not sort, so every order the tests
    // check is the controller's own work. The text "all" switches off the account, year or quarter
    // test, and type 100 switches off the type test.
    QList<ZVNEDocumentsListItem> eDocumentsForAccount(const QString& account, const QString& year,
                                                      const QString& quarter, int type) const override
    {
        QList<ZVNEDocumentsListItem> found;
        for (const ZVNEDocumentsListItem& item : records) {
            const bool typeFits = type == 100 || item.type == type ||
                                  (type == 0 && (item.type == 4 || item.type == 5));
            // Integer division maps months to quarters: March gives (3 + 2) / 3 = 1, April 6 / 3 =
            // 2, June 8 / 3 = 2 and December 14 / 3 = 4.
            const QString itemQuarter = QStringLiteral("Q%1").arg((item.date.month() + 2) / 3);
            if ((account == u"all" || item.account == account) && typeFits &&
                (year == u"all" || QString::number(item.date.year()) == year) &&
                (quarter == u"all" || quarter == itemQuarter))
                found << item;
        }
        return found;
    }
    // Gives a pointer into the list itself, so writing through it changes the stored record. The
    // pointer must not be kept across an append or an erase on the list. With duplicate ids the
    // first record wins, and an unknown id gives null.
    ZVNEDocumentsListItem* find(const QString& id)
    {
        for (ZVNEDocumentsListItem& item : records)
            if (item.uniqueIDFromBank == id)
                return &item;
        return nullptr;
    }
    // The answer tells whether the id exists, not whether the flag changed: marking a seen record
    // as seen still returns true.
    bool setSeen(const QString& id, bool seen) override
    {
        ZVNEDocumentsListItem* item = find(id);
        if (item)
            item->seen = seen;
        return item != nullptr;
    }
    // False for an unknown id. The filing test relies on this to get a count of 0 for the id
    // "gone".
    bool fileIntoType(const QString& id, int type) override
    {
        ZVNEDocumentsListItem* item = find(id);
        if (item)
            item->type = type;
        return item != nullptr;
    }
    int unseenEDocumentsCount() const override
    {
        return int(std::count_if(records.begin(), records.end(), [](const auto& item) { return !item.seen; }));
    }
    void flagAllAsSeen() override
    {
        for (ZVNEDocumentsListItem& item : records)
            item.seen = true;
    }
    // Searches by itself because find() is not const. A known record without a PDF and an unknown
    // id both give an empty path.
    QString pdfPathForEDocument(const QString& id) const override
    {
        for (const ZVNEDocumentsListItem& item : records)
            if (item.uniqueIDFromBank == id)
                return item.pdfPath;
        return {};
    }
    QStringList allYearsInEDocuments() const override { return {QStringLiteral("2026")}; }
    // A path without a prepared answer yields a default-constructed ImportAnswer, which the import
    // test uses as the file that was not imported.
    ImportAnswer importEDocumentAtPath(const QString& path) override { return importAnswers.value(path); }
    bool acceptsImports() const override { return true; }
    // The ids are logged before the records go and are not checked against them, so the log shows
    // exactly what the controller asked for. This store reports success in every case and leaves
    // the error text untouched.
    bool deleteEDocuments(const QStringList& ids, QString*) override
    {
        deleted << ids;
        records.erase(std::remove_if(records.begin(), records.end(),
                                     [&ids](const auto& item) { return ids.contains(item.uniqueIDFromBank); }),
                      records.end());
        return true;
    }
};

// Builds a record without a pdfPath; tests that need a PDF set the path afterwards. The file name
// comes from the id, so "C" gets "C.pdf".
ZVNEDocumentsListItem eDocItem(const QString& id, const QDate& date, const QString& title, int type, bool seen,
                               const QString& account = QStringLiteral("CH9300762011623852957"))
{
    ZVNEDocumentsListItem item;
    item.uniqueIDFromBank = id;
    item.bank = QStringLiteral("UBS");
    item.account = account;
    item.title = title;
    item.file = id + QStringLiteral(".pdf");
    item.date = date;
    item.type = type;
    item.seen = seen;
    return item;
}

// Five documents of one account in 2026: two statements, an advice of each kind, a message.
void fillStore(FakeEDocumentsStore& store)
{
    // B and C share a date so that the title has to decide between them. C's title starts with a
    // small letter: ignoring case, "advice" comes before "Statement", while a plain character
    // comparison would put the capital S first. A, C and E are unseen, which is where the count of
    // 3 in the marks test comes from.
    store.records = {eDocItem("A", QDate(2026, 3, 31), "Statement March", 3, false),
                     eDocItem("B", QDate(2026, 6, 30), "Statement June", 3, true),
                     eDocItem("C", QDate(2026, 6, 30), "advice of debit", 1, false),
                     eDocItem("D", QDate(2026, 2, 1), "Credit advice", 2, true),
                     eDocItem("E", QDate(2026, 5, 5), "Message", 4, false)};
}

// Reads the order from the controller's data source, so the comparisons see the rows as they are
// listed and not as the store keeps them.
QStringList idsInOrder(const ZVNEDocumentsVC& vc)
{
    QStringList ids;
    for (const auto& item : vc.eDocumentsDatasource())
        ids << item.uniqueIDFromBank;
    return ids;
}

} // namespace

class EDocumentsVC : public QObject
{
    Q_OBJECT

private slots:
    void cellsAndSorts()
    {
        FakeEDocumentsStore store;
        fillStore(store);
        ZVNEDocumentsVC vc;
        vc.setStore(&store);
        vc.displayEDocumentsForAccountYearQuarterType(QStringLiteral("all"), QStringLiteral("all"),
                                                      QStringLiteral("all"), 100);
        // Newest first; the two documents of 30 June by title (case ignored).
        QCOMPARE(idsInOrder(vc), (QStringList{"C", "B", "E", "A", "D"}));
        QCOMPARE(vc.summaryText(), localizedMiscString(QStringLiteral("eDocumentSeveral")).arg(5));
        // Row 0 is C, which is unseen, and row 1 is B, which is seen. The two rows together show
        // both states of the bullet and of the bold title.
        const QModelIndex unseenBullet = vc.index(0, ZVNEDocumentsVC::SeenColumn);
        QCOMPARE(unseenBullet.data().toString(), QStringLiteral("•"));
        QCOMPARE(vc.index(1, ZVNEDocumentsVC::SeenColumn).data().toString(), QString());
        QCOMPARE(vc.index(0, ZVNEDocumentsVC::DateColumn).data().toString(), QStringLiteral("30.06.2026"));
        QCOMPARE(vc.index(0, ZVNEDocumentsVC::FileColumn).data().toString(), QStringLiteral("C.pdf"));
        QVERIFY(vc.index(0, ZVNEDocumentsVC::TitleColumn).data(Qt::FontRole).value<QFont>().bold());
        QVERIFY(!vc.index(1, ZVNEDocumentsVC::TitleColumn).data(Qt::FontRole).value<QFont>().bold());

        // The marks column sorts unseen first; the former order decides among them.
        vc.sortByColumnClicked(ZVNEDocumentsVC::SeenColumn);
        // From the former order C, B, E, A, D the unseen C, E, A move to the front and the seen B,
        // D follow. Each group keeps its order by date, so the earlier sort must survive as the
        // secondary one.
        QCOMPARE(idsInOrder(vc), (QStringList{"C", "E", "A", "B", "D"}));
        // The title column ascending, a second click descending.
        vc.sortByColumnClicked(ZVNEDocumentsVC::TitleColumn);
        // The titles in order are "advice of debit", "Credit advice", "Message", "Statement June"
        // and "Statement March", again without regard to case.
        QCOMPARE(idsInOrder(vc), (QStringList{"C", "D", "E", "B", "A"}));
        vc.sortByColumnClicked(ZVNEDocumentsVC::TitleColumn);
        QCOMPARE(idsInOrder(vc), (QStringList{"A", "B", "E", "D", "C"}));
        // The date column starts descending.
        vc.sortByColumnClicked(ZVNEDocumentsVC::DateColumn);
        // The column clicked last becomes the first descriptor, and false stands for descending. A
        // first click on the title column sorts ascending, so the starting direction depends on
        // the column.
        QCOMPARE(vc.sortDescriptors().first(), ZVNEDocumentsVC::SortDescriptor(QStringLiteral("date"), false));

        // One record: the single form of the count; the other type filters.
        vc.displayEDocumentsForAccountYearQuarterType(QStringLiteral("all"), QStringLiteral("2026"),
                                                      QStringLiteral("Q2"), 0);
        // B and C also fall into the second quarter but have types 3 and 1. E has type 4, which
        // the query for type 0 includes.
        QCOMPARE(idsInOrder(vc), QStringList{"E"});
        QCOMPARE(vc.summaryText(), localizedMiscString(QStringLiteral("eDocumentSingle")).arg(1));
        // None: English counts nothing in the plural.
        vc.displayEDocumentsForAccountYearQuarterType(QStringLiteral("all"), QStringLiteral("2026"),
                                                      QStringLiteral("Q4"), 0);
        QVERIFY(idsInOrder(vc).isEmpty());
        // A literal text, unlike the looked-up forms above, so this check needs the test to run in
        // English.
        QCOMPARE(vc.summaryText(), QStringLiteral("0 e-documents"));
    }

    void selectionAndMarks()
    {
        FakeEDocumentsStore store;
        fillStore(store);
        ZVNEDocumentsVC vc;
        vc.setStore(&store);
        // The spy is attached before the first refresh so that it records each change of the count
        // from the start.
        QSignalSpy badge(&vc, &ZVNEDocumentsVC::unseenEDocumentsCountChanged);
        vc.refreshUnseenEDocumentsCount();
        QCOMPARE(vc.unseenEDocumentsCount(), 3);
        vc.displayEDocumentsForAccountYearQuarterType(QStringLiteral("all"), QStringLiteral("all"),
                                                      QStringLiteral("all"), 100);
        // Index 2 is C's place in the store; in the displayed list C is row 0. No other record
        // gets a path, so the selection below must return exactly this one.
        store.records[2].pdfPath = QStringLiteral("/data/C.pdf");

        // Several unseen rows selected: none is marked.
        const int rowOfA = vc.rowOfId(QStringLiteral("A")), rowOfC = vc.rowOfId(QStringLiteral("C"));
        vc.selectionDidChange({rowOfA, rowOfC});
        QCOMPARE(vc.unseenEDocumentsCount(), 3);
        // The store is checked as well as the count, because the controller keeps a count of its
        // own that could stay at 3 while a record had changed.
        QVERIFY(!store.find(QStringLiteral("A"))->seen);
        // One unseen row alone: seen, its bullet gone, the badge one lower.
        vc.displayAgain();
        // The row is looked up again by id after the list was displayed anew, since a row number
        // holds only for one state of the list. The call returns the PDF paths of the selected
        // rows.
        const QStringList shown = vc.selectionDidChange({vc.rowOfId(QStringLiteral("C"))});
        QCOMPARE(shown, QStringList{QStringLiteral("/data/C.pdf")});
        QVERIFY(store.find(QStringLiteral("C"))->seen);
        QCOMPARE(vc.index(vc.rowOfId(QStringLiteral("C")), 0).data().toString(), QString());
        QCOMPARE(vc.unseenEDocumentsCount(), 2);
        // The signal's argument is the new total, not the difference.
        QCOMPARE(badge.last().first().toInt(), 2);

        // A and E are unseen at this point. A is in the selection but already counted, so only B
        // adds to the total: 2 + 1 = 3. Counting selected rows instead of changed ones would give
        // 4.
        vc.flagAsUnseen({vc.rowOfId(QStringLiteral("B")), vc.rowOfId(QStringLiteral("A"))});
        QCOMPARE(vc.unseenEDocumentsCount(), 3); // only B was seen
        QVERIFY(!store.find(QStringLiteral("B"))->seen);
        // A and B change and D was seen before, so the count goes from 3 to 1 and E is the one
        // left unseen.
        vc.flagAsSeen({vc.rowOfId(QStringLiteral("A")), vc.rowOfId(QStringLiteral("B")),
                       vc.rowOfId(QStringLiteral("D"))});
        QCOMPARE(vc.unseenEDocumentsCount(), 1);
        vc.flagAllAsSeen();
        QCOMPARE(vc.unseenEDocumentsCount(), 0);
        // The controller's count and the store's must agree after the bulk change, and the loop
        // below checks that the displayed rows lost their bullets too.
        QCOMPARE(store.unseenEDocumentsCount(), 0);
        for (int row = 0; row < vc.rowCount(); ++row)
            QCOMPARE(vc.index(row, 0).data().toString(), QString());
    }

    void filingCarriesIds()
    {
        FakeEDocumentsStore store;
        fillStore(store);
        // The shared records contain type 4 but not type 5; F adds it, so the query for type 0 has
        // both kinds to find.
        store.records << eDocItem("F", QDate(2026, 1, 2), "Tax", 5, true);
        ZVNEDocumentsVC vc;
        vc.setStore(&store);
        // "Other" lists the message and the tax document.
        vc.displayEDocumentsForAccountYearQuarterType(QStringLiteral("all"), QStringLiteral("all"),
                                                      QStringLiteral("all"), 0);
        QCOMPARE(idsInOrder(vc), (QStringList{"E", "F"}));
        // The rows are dragged; the list is sorted otherwise before the drop: the ids still name them.
        std::unique_ptr<QMimeData> dragged(vc.mimeData({vc.index(vc.rowOfId(QStringLiteral("F")), 0),
                                                        vc.index(vc.rowOfId(QStringLiteral("F")), 2)}));
        // The list is already sorted by date, newest first, so this click reverses it: F of
        // January now stands before E of May. F moves from row 1 to row 0, and a payload of row
        // numbers would now name E.
        vc.sortByColumnClicked(ZVNEDocumentsVC::DateColumn);
        QCOMPARE(idsInOrder(vc), (QStringList{"F", "E"}));
        const QStringList ids = ZVNEDocumentsVC::idsFromMimeData(dragged.get());
        // Two cells of F's row were dragged, columns 0 and 2, yet the id arrives once. A drag of a
        // whole row passes one index per column, so the ids have to be made unique.
        QCOMPARE(ids, QStringList{QStringLiteral("F")});
        QCOMPARE(vc.fileEDocumentsWithIdsIntoType(ids, 1), 1);
        QCOMPARE(store.find(QStringLiteral("F"))->type, 1);
        // Filing reloads the list: F now has type 1 and no longer belongs to the query for type 0.
        QCOMPARE(idsInOrder(vc), QStringList{QStringLiteral("E")});
        // Filing the selection as debit advices while "other" is shown empties the list.
        QCOMPARE(vc.fileEDocumentsAtRowsIntoType({0}, 1), 1);
        QCOMPARE(vc.rowCount(), 0);
        QCOMPARE(store.find(QStringLiteral("E"))->type, 1);
        // Nothing to file, an id the store does not know, and a payload that is not ours.
        QCOMPARE(vc.fileEDocumentsWithIdsIntoType({}, 2), 0);
        QCOMPARE(vc.fileEDocumentsWithIdsIntoType({QStringLiteral("gone")}, 2), 0);
        QMimeData foreign;
        // The format name is the controller's own but the bytes are not, so a matching format
        // alone must not be taken as proof of readable ids.
        foreign.setData(ZVNEDocumentsVC::indexesPasteboardType(), QByteArray("\x04\x0bstreamtyped", 13));
        QVERIFY(ZVNEDocumentsVC::idsFromMimeData(&foreign).isEmpty());
    }

    // Qt Test runs this function first and then calls importMessages() once for each row. The
    // number of files not imported is the difference of the two columns: 5 files with 2 imported
    // leave 3.
    void importMessages_data()
    {
        QTest::addColumn<int>("files");
        QTest::addColumn<int>("imported");
        QTest::addColumn<QString>("message");
        // The expected texts come from the same lookup the controller's texts use, so the rows
        // test which forms are chosen and how they are joined, not the wording. The forms for one
        // file are used without a number; the forms for several take one.
        const QString one = localizedMiscString(QStringLiteral("eDocumentImportedOne"));
        const QString notOne = localizedMiscString(QStringLiteral("eDocumentNotImportedOne"));
        const QString several = localizedMiscString(QStringLiteral("eDocumentImportedSeveral"));
        const QString notSeveral = localizedMiscString(QStringLiteral("eDocumentNotImportedSeveral"));
        QTest::newRow("none") << 0 << 0 << localizedMiscString(QStringLiteral("eDocumentImportedNone"));
        QTest::newRow("one of one") << 1 << 1 << one;
        QTest::newRow("none of one") << 1 << 0 << notOne;
        QTest::newRow("none of three") << 3 << 0 << notSeveral.arg(3);
        QTest::newRow("one of two") << 2 << 1 << one + ", " + notOne;
        QTest::newRow("one of four") << 4 << 1 << one + ", " + notSeveral.arg(3);
        QTest::newRow("two of two") << 2 << 2 << several.arg(2);
        QTest::newRow("three of four") << 4 << 3 << several.arg(3) + ", " + notOne;
        QTest::newRow("two of five") << 5 << 2 << several.arg(2) + ", " + notSeveral.arg(3);
    }
    void importMessages()
    {
        QFETCH(int, files);
        QFETCH(int, imported);
        QFETCH(QString, message);
        QCOMPARE(ZVNEDocumentsVC::importResultMessage(files, imported), message);
        // Catches a text whose placeholder was left unfilled, for example a form for one file that
        // contains a number mark although no number is put in.
        QVERIFY(!message.contains(QStringLiteral("%1")));
    }

    void importCountsAndAccount()
    {
        FakeEDocumentsStore store;
        ZVNEDocumentsVC vc;
        vc.setStore(&store);
        // "/b.pdf" gets no answer on purpose and counts as a file that failed, which makes 3 files
        // and 2 imported.
        store.importAnswers.insert(QStringLiteral("/a.pdf"), {true, QStringLiteral("CH11")});
        store.importAnswers.insert(QStringLiteral("/c.pdf"), {true, QStringLiteral("CH22")});
        const QStringList paths{QStringLiteral("/a.pdf"), QStringLiteral("/b.pdf"), QStringLiteral("/c.pdf")};
        ZVNEDocumentsVC::ImportOutcome outcome = vc.dealImportedEDocuments(paths, QStringLiteral("CH99"));
        QCOMPARE(outcome.files, 3);
        QCOMPARE(outcome.imported, 2);
        // Nothing went to the account shown, CH99, so the account of the first imported file is
        // proposed.
        QCOMPARE(outcome.accountToShow, QStringLiteral("CH11"));
        // The account shown stays when a file went to it.
        outcome = vc.dealImportedEDocuments(paths, QStringLiteral("CH22"));
        // CH11 still comes first among the answers, but CH22 is on display and received "/c.pdf",
        // so it takes precedence.
        QCOMPARE(outcome.accountToShow, QStringLiteral("CH22"));
        outcome = vc.dealImportedEDocuments({QStringLiteral("/b.pdf")}, QStringLiteral("CH22"));
        QCOMPARE(outcome.imported, 0);
        // With nothing imported there is no account to switch to, and this is expressed by a null
        // string.
        QVERIFY(outcome.accountToShow.isNull());
    }

    // "rows" is the number of selected rows, and "current" tells whether this tab is the one
    // shown. Deleting needs both a selection and the current tab, exporting needs just the
    // selection, and importing needs neither. Copying and deleting payments stay disabled even
    // with rows selected.
    void menuValidation_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("current");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("import, nothing selected") << "importEDocuments:" << 0 << false << true;
        QTest::newRow("all seen") << "flagAllAsSeen:" << 0 << false << true;
        QTest::newRow("group of own accounts") << "newGroupWithAllMyAccountsAsBeneficiaries:" << 0 << false << true;
        QTest::newRow("copy with rows") << "copy:" << 3 << true << false;
        QTest::newRow("delete payments") << "deletePayments:" << 3 << true << false;
        QTest::newRow("delete, another tab") << "deleteEDocument:" << 2 << false << false;
        QTest::newRow("delete, this tab") << "deleteEDocument:" << 2 << true << true;
        QTest::newRow("delete, no rows") << "deleteEDocument:" << 0 << true << false;
        QTest::newRow("export, rows") << "exportEDocuments:" << 1 << false << true;
        QTest::newRow("seen, no rows") << "flagAsSeen:" << 0 << true << false;
    }
    void menuValidation()
    {
        QFETCH(QString, action);
        QFETCH(int, rows);
        QFETCH(bool, current);
        QFETCH(bool, enabled);
        QCOMPARE(ZVNEDocumentsVC::validateMenuItem(action, rows, current), enabled);
    }

    void dropsAndPickedFolders()
    {
        const auto file = [](const char* path) { return QUrl::fromLocalFile(QString::fromLatin1(path)); };
        QVERIFY(ZVNEDocumentsVC::acceptsDroppedUrls({file("/t/a.pdf"), file("/t/b.pdf")}));
        // One file of another kind refuses the whole drop, while pdfPathsOfDroppedUrls() below
        // picks the PDFs out of the same kind of mixture.
        QVERIFY(!ZVNEDocumentsVC::acceptsDroppedUrls({file("/t/a.pdf"), file("/t/b.png")}));
        // The extension is compared with case for drops, in contrast to the folder search further
        // down, which takes "B.PDF".
        QVERIFY(!ZVNEDocumentsVC::acceptsDroppedUrls({file("/t/A.PDF")}));
        // Only local files qualify; a web address is refused even though it ends in ".pdf".
        QVERIFY(!ZVNEDocumentsVC::acceptsDroppedUrls({QUrl(QStringLiteral("https://bank.example/a.pdf"))}));
        QVERIFY(!ZVNEDocumentsVC::acceptsDroppedUrls({}));
        QCOMPARE(ZVNEDocumentsVC::pdfPathsOfDroppedUrls({file("/t/a.pdf"), file("/t/b.png")}),
                 QStringList{QStringLiteral("/t/a.pdf")});

        // A folder gives every PDF below it, the case of the extension aside; hidden items picked are left.
        QTemporaryDir dir;
        QDir root(dir.path());
        QVERIFY(root.mkpath(QStringLiteral("picked/sub")));
        for (const char* name : {"picked/a.pdf", "picked/sub/B.PDF", "picked/notes.txt", ".hidden.pdf", "c.pdf"}) {
            // The files stay empty, as pathsForImport() is tested here for which paths it picks
            // and not for their content.
            QFile made(root.filePath(QString::fromLatin1(name)));
            QVERIFY(made.open(QIODevice::WriteOnly));
        }
        // Pipes, chosen or inside the folder, are no files to read; a link back up is not followed.
        QVERIFY(::mkfifo(QFile::encodeName(root.filePath(QStringLiteral("pipe.pdf"))).constData(), 0600) == 0);
        // Both pipes carry the name of a PDF, so the extension alone would let them through.
        // Opening a pipe for reading normally blocks until something writes to it, which would
        // hang an import.
        QVERIFY(::mkfifo(QFile::encodeName(root.filePath(QStringLiteral("picked/sub/pipe.pdf"))).constData(), 0600) == 0);
        // The link leads to the root, which contains "picked" again. Following it would bring in
        // "c.pdf" by a second path and could go round in circles.
        QVERIFY(QFile::link(root.path(), root.filePath(QStringLiteral("picked/sub/up"))));
        const QStringList paths = ZVNEDocumentsVC::pathsForImport(
            {root.filePath(QStringLiteral("picked")), root.filePath(QStringLiteral(".hidden.pdf")),
             root.filePath(QStringLiteral("c.pdf")), root.filePath(QStringLiteral("missing.pdf")),
             root.filePath(QStringLiteral("pipe.pdf"))});
        // The results follow the order of the picks, with the folder's files in the folder's
        // place. The missing file is dropped without stopping the rest.
        QCOMPARE(paths, (QStringList{root.filePath(QStringLiteral("picked/a.pdf")),
                                     root.filePath(QStringLiteral("picked/sub/B.PDF")),
                                     root.filePath(QStringLiteral("c.pdf"))}));
    }

    void exportNeverOverwrites()
    {
        QTemporaryDir dir;
        QDir root(dir.path());
        QVERIFY(root.mkpath(QStringLiteral("store")) && root.mkpath(QStringLiteral("out")));
        // Each file is closed when the lambda ends, so its bytes are on disk before the export
        // reads them. A failed QVERIFY in here leaves just the lambda, not the test function.
        auto write = [&root](const QString& name, const QByteArray& bytes) {
            QFile made(root.filePath(name));
            QVERIFY(made.open(QIODevice::WriteOnly));
            made.write(bytes);
        };
        write(QStringLiteral("store/one.pdf"), "%PDF one");
        write(QStringLiteral("store/two.pdf"), "%PDF two");
        write(QStringLiteral("out/two.pdf"), "the user's own file");
        // The record's file field is "1.pdf" while its PDF is stored as "one.pdf". The copy is
        // expected as "out/one.pdf", so the name in the target folder comes from the stored path.
        ZVNEDocumentsListItem one = eDocItem("1", QDate(2026, 1, 1), "One", 3, true);
        one.pdfPath = root.filePath(QStringLiteral("store/one.pdf"));
        ZVNEDocumentsListItem two = eDocItem("2", QDate(2026, 1, 1), "Two", 3, true);
        two.file = QStringLiteral("two.pdf");
        two.pdfPath = root.filePath(QStringLiteral("store/two.pdf"));
        ZVNEDocumentsListItem none = eDocItem("3", QDate(2026, 1, 1), "Three", 3, true);
        const QStringList notExported =
            ZVNEDocumentsVC::exportEDocumentsToFolder({one, two, none}, root.filePath(QStringLiteral("out")));
        // Both kinds of failure are reported in the order of the records: "two.pdf" because the
        // name is taken in the target folder, "3.pdf" because the record has no PDF path. Neither
        // keeps "one.pdf" from being copied.
        QCOMPARE(notExported, (QStringList{QStringLiteral("two.pdf"), QStringLiteral("3.pdf")}));
        QFile copied(root.filePath(QStringLiteral("out/one.pdf")));
        QVERIFY(copied.open(QIODevice::ReadOnly));
        QCOMPARE(copied.readAll(), QByteArray("%PDF one"));
        QFile kept(root.filePath(QStringLiteral("out/two.pdf")));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("the user's own file"));
    }

    void deletionByIds()
    {
        FakeEDocumentsStore store;
        fillStore(store);
        ZVNEDocumentsVC vc;
        vc.setStore(&store);
        vc.displayEDocumentsForAccountYearQuarterType(QStringLiteral("all"), QStringLiteral("all"),
                                                      QStringLiteral("all"), 3);
        QString error;
        // Type 3 lists B and then A. The row is turned into an id before the store is asked, and
        // the list is loaded again afterwards, leaving A.
        QVERIFY(vc.deleteEDocumentsAtRows({vc.rowOfId(QStringLiteral("B"))}, &error));
        QCOMPARE(store.deleted, QStringList{QStringLiteral("B")});
        QCOMPARE(idsInOrder(vc), QStringList{QStringLiteral("A")});
        QCOMPARE(store.records.size(), 4);
        // An empty selection returns false without reaching the store, so the log still holds the
        // single id from before.
        QVERIFY(!vc.deleteEDocumentsAtRows({}, &error));
        QCOMPARE(store.deleted.size(), 1);
    }

    // Five tabs of 150 points each stand in the order 100, 1, 2, 3, 0. The tab index is the whole
    // part of x / 150: 149.9 gives 0, 150 gives 1, 320 gives 2, 599 gives 3 and 700 gives 4. At
    // 900 the index would be 6, past the last tab, and the last tab's tag is expected.
    void selectorHitTest_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<qint64>("tag");
        QTest::newRow("all, left edge") << 0.0 << qint64(100);
        QTest::newRow("all, last point") << 149.9 << qint64(100);
        QTest::newRow("debit") << 150.0 << qint64(1);
        QTest::newRow("credit") << 320.0 << qint64(2);
        QTest::newRow("statements") << 599.0 << qint64(3);
        QTest::newRow("other") << 700.0 << qint64(0);
        QTest::newRow("far right") << 900.0 << qint64(0);
    }
    void selectorHitTest()
    {
        QFETCH(double, x);
        QFETCH(qint64, tag);
        QCOMPARE(ZVNSelectionsButtonViewInEDocuments::tagForX(x), tag);
        ZVNSelectionsButtonViewInEDocuments selector;
        selector.resize(900, 40);
        // The height of 40 makes 39 the last row of points inside the widget, so a hit near the
        // lower edge is covered as well.
        QCOMPARE(selector.tagForLocation(QPointF(x, 39)), tag);
    }

    void selectorRectsAndClicks()
    {
        ZVNSelectionsButtonViewInEDocuments selector;
        selector.resize(900, 40);
        // "All" has no rectangle, which agrees with the drop test below, where it takes no
        // documents. The others start at index times 150: tag 0 has index 4 and starts at 600, tag
        // 2 has index 2 and starts at 300.
        QCOMPARE(selector.rectForTag(100), QRectF());
        QCOMPARE(selector.rectForTag(0), QRectF(600, 0, 150, 40));
        QCOMPARE(selector.rectForTag(2), QRectF(300, 0, 150, 40));
        QCOMPARE(ZVNSelectionsButtonViewInEDocuments::indexForSelectedTag(100), 0);
        QCOMPARE(ZVNSelectionsButtonViewInEDocuments::indexForSelectedTag(0), 4);
        QSignalSpy clicks(&selector, &ZVNSelectionsButtonView::clickedButton);
        // At 800 the click lies right of the last tab, which ends at 750, and still counts for
        // "other".
        QTest::mouseClick(&selector, Qt::LeftButton, {}, QPoint(800, 20));
        QCOMPARE(clicks.size(), 1);
        const QVariantMap info = clicks.first().first().toMap();
        QCOMPARE(info.value(QStringLiteral("tag")).toLongLong(), 0);
        QCOMPARE(info.value(QStringLiteral("sender")).toString(), QStringLiteral("ZVNSelectionsButtonViewInEDocuments"));
        QCOMPARE(selector.selected(), 0);
    }

    void selectorDrops()
    {
        ZVNSelectionsButtonViewInEDocuments selector;
        selector.resize(900, 40);
        selector.setSelected(0); // "other" shown
        QSignalSpy filed(&selector, &ZVNSelectionsButtonViewInEDocuments::fileEDocumentsIntoType);
        FakeEDocumentsStore store;
        fillStore(store);
        ZVNEDocumentsVC vc;
        vc.setStore(&store);
        vc.displayEDocumentsForAccountYearQuarterType(QStringLiteral("all"), QStringLiteral("all"),
                                                      QStringLiteral("all"), 100);
        // The payload is owned here and must outlive the events below, because a drag or drop
        // event keeps just a pointer to it.
        std::unique_ptr<QMimeData> rows(vc.mimeData({vc.index(0, 0), vc.index(1, 0)}));
        const QStringList ids = ZVNEDocumentsVC::idsFromMimeData(rows.get());
        QCOMPARE(ids.size(), 2);

        // As a drag manager delivers it: the pointer enters the selector at the point.
        auto dragTo = [&](const QPointF& point) {
            QDragEnterEvent enter(point.toPoint(), Qt::CopyAction | Qt::MoveAction, rows.get(), Qt::LeftButton, {});
            QCoreApplication::sendEvent(&selector, &enter);
            return enter.isAccepted();
        };
        // Onto "all" or onto the folder shown: no highlight, nothing filed.
        QVERIFY(!dragTo(QPointF(50, 20)));
        // No highlight is -1 and not 0, since 0 is the tag of "other".
        QCOMPARE(selector.enteredTag(), -1);
        QVERIFY(!dragTo(QPointF(700, 20)));
        QCOMPARE(selector.enteredTag(), -1);
        // Onto "credit": highlighted, and the drop files both records there.
        const bool credit = dragTo(QPointF(320, 20));
        QCOMPARE(selector.enteredTag(), 2);
        QVERIFY(credit);
        QDropEvent drop(QPointF(320, 20), Qt::CopyAction | Qt::MoveAction, rows.get(), Qt::LeftButton, {});
        QCoreApplication::sendEvent(&selector, &drop);
        // The drop has to clear the highlight itself, as no leave event follows a drop.
        QCOMPARE(selector.enteredTag(), -1);
        QCOMPARE(filed.size(), 1);
        // The signal carries the ids and the target type. Nothing but the spy is connected here,
        // so the records in the store keep their types.
        QCOMPARE(filed.first().at(0).toStringList(), ids);
        QCOMPARE(filed.first().at(1).toInt(), 2);
        // A payload that cannot be read files nothing.
        QMimeData broken;
        // As with the foreign payload in the filing test, the format is right and the content is
        // not. The signal count must stay at 1 although the drop point is a valid folder.
        broken.setData(ZVNEDocumentsVC::indexesPasteboardType(), QByteArray("not ids"));
        QDropEvent brokenDrop(QPointF(320, 20), Qt::CopyAction, &broken, Qt::LeftButton, {});
        QCoreApplication::sendEvent(&selector, &brokenDrop);
        QCOMPARE(filed.size(), 1);
    }

    void folderPictures()
    {
        const QImage normal = ZVNSelectionsButtonViewInEDocuments::folderWithLabel(QStringLiteral("All"), false);
        const QImage selected = ZVNSelectionsButtonViewInEDocuments::folderWithLabel(QStringLiteral("All"), true);
        // The size is compared in device-independent units, so the check also holds for a picture
        // drawn at a higher pixel ratio.
        QCOMPARE(normal.deviceIndependentSize(), QSizeF(105, 30));
        QVERIFY(normal != selected);
    }
};

ZV_TEST_CLASS(EDocumentsVC)
#include "tst_EDocumentsVC.moc"
