// The index of received status reports: keys of message identification and creation time, kept in an XML
// property list that survives the process and is replaced atomically.
#include "TestMain.h"
#include "platform/PropertyList.h"
#include "statements/iso20022/ZVNPain002Manager.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// All tests use one path in a temporary folder, and init() deletes the file there so that each
// test or row starts without an index. Several managers on that path, one after the other, stand
// for several runs of the program: what they share is the file alone.
class TestPain002Index : public QObject
{
    Q_OBJECT
    QTemporaryDir work;

    QString indexPath() const { return work.filePath(QStringLiteral("PAIN002_Index")); }

private slots:
    void init() { QFile::remove(indexPath()); }

    void keys_data()
    {
        QTest::addColumn<QString>("msgId");
        QTest::addColumn<QString>("created");
        QTest::addColumn<QString>("key");
        // The two parts are joined by " | ", and a null part is written as NULL. An empty part
        // stays empty, so "" and a missing value give different keys.
        QTest::newRow("both") << "R1"
                              << "2026-12-14T10:00:00"
                              << "R1 | 2026-12-14T10:00:00";
        QTest::newRow("no creation time") << "R1" << QString() << "R1 | NULL";
        QTest::newRow("neither") << QString() << QString() << "NULL | NULL";
        QTest::newRow("empty is not missing") << ""
                                              << ""
                                              << " | ";
    }
    void keys()
    {
        QFETCH(QString, msgId);
        QFETCH(QString, created);
        QFETCH(QString, key);
        QCOMPARE(ZVNPain002Manager::keyForMsgIdDatestamp(msgId, created), key);
        ZVNPain002Manager index(indexPath());
        // Asked before anything was added, and with no file on disk, the index has to answer no
        // and not fail.
        QVERIFY(!index.hasFileBeenDownloadedWithMsgIdDatestamp(msgId, created));
        index.addMsgIdDatestamp(msgId, created);
        QVERIFY(index.hasFileBeenDownloadedWithMsgIdDatestamp(msgId, created));
        // Another creation time is another report.
        QVERIFY(!index.hasFileBeenDownloadedWithMsgIdDatestamp(msgId, QStringLiteral("2026-12-15T10:00:00")));
    }

    // What one process adds, the next knows; loading merges with what is held.
    void survivesTheProcess()
    {
        {
            // The inner scope ends this instance before the next one is created, so R1 and R2 can
            // reach it only through the file.
            ZVNPain002Manager first(indexPath());
            first.addMsgIdDatestamp(QStringLiteral("R1"), QStringLiteral("T1"));
            first.addMsgIdDatestamp(QStringLiteral("R2"), QString());
        }
        ZVNPain002Manager second(indexPath());
        // Adding merges what the file holds first, so no key of another instance is lost.
        second.addMsgIdDatestamp(QStringLiteral("R3"), QStringLiteral("T3"));
        // No load() was called on this instance: R1 and R2 are here because adding R3 read the
        // file first.
        QCOMPARE(second.msgIdsDateStamped(),
                 (QSet<QString>{QStringLiteral("R1 | T1"), QStringLiteral("R2 | NULL"),
                                QStringLiteral("R3 | T3")}));
        const std::optional<PlistValue> file = PropertyList::readFile(indexPath());
        QVERIFY(file && file->isArray());
        // The count shows what the set above cannot, namely that merging wrote no key twice.
        QCOMPARE(file->size(), 3);
    }

    void reset()
    {
        ZVNPain002Manager index(indexPath());
        index.addMsgIdDatestamp(QStringLiteral("R1"), QStringLiteral("T1"));
        index.reset();
        QVERIFY(index.msgIdsDateStamped().isEmpty());
        // The file must be emptied along with the memory, since the next addition merges what the
        // file holds and would bring R1 back. It stays a readable array of size 0.
        const std::optional<PlistValue> file = PropertyList::readFile(indexPath());
        QVERIFY(file && file->isArray());
        QCOMPARE(file->size(), 0);
    }

    void damagedFileIsEmpty_data()
    {
        QTest::addColumn<QByteArray>("content");
        // The rows fail at different depths: content that is no property list, a valid list whose
        // root is not an array, and an array whose only element is not a string.
        QTest::newRow("no property list") << QByteArray("garbage");
        QTest::newRow("a dictionary")
            << PropertyList::write(PlistValue::dictionary(), PropertyList::Format::Xml);
        QTest::newRow("numbers only")
            << PropertyList::write(PlistValue::array({PlistValue(1)}), PropertyList::Format::Xml);
    }
    void damagedFileIsEmpty()
    {
        QFETCH(QByteArray, content);
        QFile file(indexPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        // Closing flushes the content to disk before the manager reads the same path.
        file.close();
        ZVNPain002Manager index(indexPath());
        index.load();
        QVERIFY(index.msgIdsDateStamped().isEmpty());
        // A damaged file must not block later use: this addition replaces it with a readable
        // index, which a fresh instance then proves.
        index.addMsgIdDatestamp(QStringLiteral("R1"), QStringLiteral("T1"));
        ZVNPain002Manager again(indexPath());
        again.load();
        QVERIFY(again.hasFileBeenDownloadedWithMsgIdDatestamp(QStringLiteral("R1"), QStringLiteral("T1")));
    }
};

ZV_TEST_CLASS(TestPain002Index)
#include "tst_Pain002Index.moc"
