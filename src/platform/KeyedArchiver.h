// Writes an object graph as a keyed archive of the platform's form: a binary property list with
// "$archiver" "NSKeyedArchiver", "$version" 100000, "$top" {"root": UID} and "$objects" starting with
// "$null", each object a dictionary whose "$class" refers to {"$classname", "$classes"}.
//
// One object, one UID: a collection or stored object reached twice is written once and referred to twice,
// so cycles are written as they are. Equal texts, numbers, dates and decimals are written once too.
// A stored class writes its fields in ArchiveObject::encodeWithCoder with the encode...ForKey operations;
// a nil value or null text writes nothing (reading gives nil again). Lives for one archiving call.
#pragma once

#include "platform/ArchiveBinaryPlist.h"
#include "platform/ArchiveObject.h"
#include "platform/LargePageAllocator.h"

#include <QAnyStringView>
#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <span>
#include <vector>

class KeyedArchiver;

// An archive whose graph is encoded and whose file is being finished on another thread (the bytes still to
// be written, the flush and the rename into place). Dropping it waits for the end.
class FinishingArchiveWrite
{
public:
    ~FinishingArchiveWrite();
    FinishingArchiveWrite(const FinishingArchiveWrite&) = delete;
    FinishingArchiveWrite& operator=(const FinishingArchiveWrite&) = delete;
    // Waits until the file is in place or the write failed: true when it is in place; else the reason.
    bool wait(QString* error = nullptr);

private:
    friend class KeyedArchiver;
    struct State;
    explicit FinishingArchiveWrite(std::unique_ptr<State> state);
    std::unique_ptr<State> d_;
};

class KeyedArchiver
{
public:
    // The archive of the graph; an empty array and a message when it cannot be written (nesting past
    // maxDepth objects, a nil root).
    static QByteArray archivedDataWithRootObject(const ArchiveValue& root, QString* error = nullptr,
                                                 int maxDepth = 2000);
    // Writes atomically: a failure keeps the previous file and says why.
    static bool archiveRootObjectToFile(const ArchiveValue& root, const QString& path,
                                        QString* error = nullptr);
    // The same, returning once the graph is encoded (on this thread, the only one that reads it): the rest
    // of the bytes, the flush and the rename into place go on on the file's writing thread, which calls
    // `finished` (there) with the outcome at the end; wait() gives it too. As atomic as
    // archiveRootObjectToFile. Null with the reason, and `finished` never called, when the file could not
    // be opened or the graph not encoded: nothing then changed on disk.
    static std::unique_ptr<FinishingArchiveWrite> archiveRootObjectToFileFinishingElsewhere(
        const ArchiveValue& root, const QString& path, std::function<void(bool ok, const QString& error)> finished,
        QString* error = nullptr);

    // A copy of the graph of `root` as it stands now, for archiving on another thread while the graph goes on
    // changing on this one: each stored object is replaced by what it encodes at this moment (its fields as
    // values) and each collection by a copy, shared where the graph shares, so that the archive of the copy,
    // made at any time on any thread, is byte for byte the archive of `root` made now. Nil and the reason
    // when the graph cannot be archived. Values that objects hand over through encodeLater may name their
    // keys by texts of this thread (record values): the thread stays until the copy is archived.
    static ArchiveValue snapshotOfGraph(const ArchiveValue& root, QString* error = nullptr, int maxDepth = 2000);
    // Archives a copy made by snapshotOfGraph to the file: the file is opened here, the copy is encoded and
    // the file written, flushed and renamed on other threads; `finished` is called there with the outcome.
    // Null with the reason, `finished` never called, when the file could not be opened.
    static std::unique_ptr<FinishingArchiveWrite> archiveSnapshotToFileElsewhere(
        ArchiveValue snapshot, const QString& path, std::function<void(bool ok, const QString& error)> finished,
        QString* error = nullptr);
    // While snapshotOfGraph copies a graph: an object's encodeWithCoder may, instead of encoding its fields,
    // hand over `later`, which encodes a copy of them when the copy is archived; what the copy refers to
    // among collections and stored objects is passed through snapshotValue first.
    bool isTakingSnapshot() const { return snapshot_ != nullptr; }
    ArchiveValue snapshotValue(const ArchiveValue& value);
    void encodeLater(std::function<void(KeyedArchiver&)> later);

    // The keys a stored class writes in each of its objects, listed once (a static of the class): each
    // archiver writes a key's text once and finds it again by its place in the list, not by its text. The
    // archive is the one the same keys given as texts make.
    class KeyList
    {
    public:
        KeyList(std::initializer_list<QLatin1StringView> names);
        struct Key
        {
            const KeyList* list;
            int index;
        };
        Key operator[](int i) const
        {
            Q_ASSERT(i >= 0 && size_t(i) < names_.size());
            return {this, i};
        }

    private:
        friend class KeyedArchiver;
        std::vector<QLatin1StringView> names_;
        size_t serial_ = 0; // tells lists apart for the archivers' tables
    };
    using Key = KeyList::Key;
    void encodeObjectForKey(const ArchiveValue& object, Key key);
    void encodeStringForKey(const QString& text, Key key);
    void encodeIntForKey(int value, Key key);
    void encodeInt64ForKey(int64_t value, Key key);
    void encodeDateForKey(const QDateTime& moment, Key key);
    void encodeDecimalForKey(const Decimal& value, Key key);

    // For encodeWithCoder. Objects (texts, collections, stored objects, ...) are referenced by UID;
    // encodeInt/Int64/Bool/Double/Bytes store the plain value in the object itself.
    void encodeObjectForKey(const ArchiveValue& object, QAnyStringView key);
    void encodeStringForKey(const QString& text, QAnyStringView key);        // NSString; null writes nothing
    void encodeMutableStringForKey(const QString& text, QAnyStringView key); // NSMutableString
    void encodeIntForKey(int value, QAnyStringView key);
    void encodeInt64ForKey(int64_t value, QAnyStringView key);
    void encodeBoolForKey(bool value, QAnyStringView key);
    void encodeDoubleForKey(double value, QAnyStringView key);
    void encodeDateForKey(const QDateTime& moment, QAnyStringView key);  // NSDate; invalid writes nothing
    void encodeDataForKey(const QByteArray& data, QAnyStringView key);   // NSData; null writes nothing
    void encodeBytesForKey(const QByteArray& bytes, QAnyStringView key); // plain data in the object
    void encodeDecimalForKey(const Decimal& value, QAnyStringView key);  // NSDecimalNumber
    void encodeNumberForKey(const ArchiveValue& number, QAnyStringView key)
    {
        encodeObjectForKey(number, key);
    }

    // About how many records the rest of the archive holds (each with its own texts, numbers and dates): the
    // tables are made that large at once instead of growing step by step. Changes nothing in the archive.
    void expectRecords(size_t records);

    // For large graphs built by hand (an index of many small collections over objects stored elsewhere in
    // the archive), without an ArchiveValue per member: the UID of a value (encoded now unless it was
    // already); a new collection object of `className` ("NSSet", "NSMutableSet", "NSArray", ...) or
    // dictionary ("NSDictionary", "NSMutableDictionary") of UIDs, never shared with another; and a UID
    // stored under a key. UIDs come from this archiver only.
    uint64_t encodedReference(const ArchiveValue& value) { return reference(value); }
    uint64_t encodedCollection(const QString& className, std::span<const uint64_t> members);
    // Asks early for what writing a reference to `uid` will look up, for a collection written soon.
    void prefetchReference(uint64_t uid) const;
    uint64_t encodedDictionary(const QString& className, std::span<const uint64_t> keys,
                               std::span<const uint64_t> values);
    void encodeReferenceForKey(uint64_t uid, QAnyStringView key);

    // Encoding in parallel, for graphs of many independent objects. A part sees everything this archiver
    // encoded so far (which must stay untouched while parts exist) and encodes into its own objects, on its
    // own thread; joinParts() then appends the parts in their order, as if they had been encoded one after
    // another here, and the UIDs a part gave become joinedReference(uid) of it. A value that several parts
    // encoded is held once per part (an equivalent archive); so is a collection or stored object, which is
    // why a part's objects are referred to afterwards by their joined UIDs only, never encoded again.
    // `bytesEach`: about what each part will write (its buffer is laid out for that).
    std::vector<std::unique_ptr<KeyedArchiver>> parts(size_t count, size_t bytesEach = 0) const;
    void joinParts(std::vector<std::unique_ptr<KeyedArchiver>>& parts);
    uint64_t joinedReference(uint64_t uid) const { return uid >= firstOwnUid_ ? uid + uidShift_ : uid; }
    // Written here once, before parts are made, so that they refer to them instead of writing each their own.
    void shareReferences(std::span<const uint64_t> uids);
    void shareClass(const QString& className) { classReference(className, nullptr); }
    // The threads parts are encoded on: the processors this process may use, less one for the thread that
    // writes the file meanwhile (where there are at least four).
    static unsigned encodingThreads();
    // Runs work(0) ... work(count - 1) on up to `threads` threads (0: encodingThreads()), the calling one
    // included, and returns when all have run.
    static void runConcurrently(size_t count, const std::function<void(size_t)>& work, unsigned threads = 0);

private:
    struct Tables;
    using Entry = std::pair<uint32_t, uint32_t>; // key and value references of one object
    KeyedArchiver();
    KeyedArchiver(const KeyedArchiver& parent, size_t bytes);
    // Archives the graph of `root` and hands the writer and the top object to `finish`.
    // `handOut`, when given, takes the file's bytes up to each join of parts as they become final.
    static bool archive(const ArchiveValue& root, QString* error, int maxDepth,
                        const std::function<bool(ArchiveBinaryPlistWriter&, uint32_t)>& finish,
                        const std::function<void(QByteArray&&)>& handOut = {});

public:
    ~KeyedArchiver();

private:
    uint64_t reference(const ArchiveValue& value);
    // A key text written before: where it lay, its size, encoding (0 UTF-8, 1 Latin-1, 2 UTF-16), its
    // bytes and the reference of its text.
    struct KeyCacheSlot
    {
        const void* data = nullptr;
        qsizetype size = -1;
        int encoding = -1;
        char bytes[64];
        uint32_t ref = 0;
    };
    uint32_t keyReference(QAnyStringView key);
    uint64_t plainReference(uint32_t written);
    uint32_t& uidByRef(int table, uint32_t written);
    uint32_t nextUid() const { return uint32_t(firstOwnUid_ + objects_.size()); }
    void setObject(uint64_t uid, uint32_t written) { objects_[size_t(uid - firstOwnUid_)] = written; }
    uint64_t textReference(const QString& text, bool isMutable);
    uint64_t dateReference(double secondsSince2001);
    uint64_t decimalReference(const Decimal& value);
    // A new decimal of a compacted 64-bit mantissa written from the layout of those written before; 0 when
    // the layout does not know all its values yet.
    uint64_t writtenFromLayout(uint64_t mantissa, int exponent, bool negative);
    uint64_t encodeShared(const ArchiveValue& value, const void* identity);
    uint64_t classReference(const QString& name, const ArchiveObject* object);
    uint64_t foundationClass(int which);
    uint32_t key(int which);
    uint64_t newObject();
    uint32_t foundationObject(int which, const QString& name, std::initializer_list<Entry> keys);
    uint32_t references(const std::vector<ArchiveValue>& values);
    void sizeTablesFor(size_t members, const ArchiveBinaryPlistWriter::ValueCounts& counts, size_t objects,
                       size_t identities, size_t dates, size_t decimals);
    void put(QAnyStringView key, uint32_t value);
    void put(Key key, uint32_t value);
    void putReference(uint32_t keyRef, uint32_t value);
    static QAnyStringView keyText(QAnyStringView key) { return key; }
    static QAnyStringView keyText(Key key) { return key.list->names_[size_t(key.index)]; }
    // The encode...ForKey operations, for keys given as texts or from a list.
    template <typename K> void encodeObject(const ArchiveValue& object, K key);
    template <typename K> void encodeString(const QString& text, K key, bool isMutable);
    template <typename K> void encodeInteger(int64_t value, K key, bool is64);
    template <typename K> void encodeDate(const QDateTime& moment, K key);
    template <typename K> void encodeDecimal(const Decimal& value, K key);
    void fail(const QString& message);

    std::unique_ptr<ArchiveBinaryPlistWriter> writer_; // objects go straight into the file's form
    std::unique_ptr<Tables> tables_;
    // "$objects": the written object of each UID (of a part: of its own). Megabytes in a large archive.
    std::vector<uint32_t, LargePageAllocator<uint32_t>> objects_;
    const KeyedArchiver* parent_ = nullptr;     // of a part
    uint64_t firstOwnUid_ = 0;                  // a part's first UID
    uint32_t firstOwnRef_ = 0;                  // a part's first written object
    uint64_t uidShift_ = 0;                     // what joining added to a part's UIDs
    std::function<void(QByteArray&&)> handOut_; // see archive()
    struct Snapshot;
    class SnapshotRecord;
    Snapshot* snapshot_ = nullptr; // while snapshotOfGraph copies a graph
    // The encode call a copied object made, asked again of the archiver that writes the copy.
    enum class Recorded : uint8_t { Object, Text, MutableText, Int, Int64, Bool, Double, Date, Bytes, Decimal, Later };
    // Keeps the call in the object being copied: true while a copy is taken (nothing is encoded then).
    bool recorded(QAnyStringView key, Recorded call, ArchiveValue value, const QDateTime& date = {});
    void reserveSnapshot(size_t records);
    int depth_ = 0;
    int maxDepth_ = 2000;
    bool failed_ = false;
    QString error_;
};
