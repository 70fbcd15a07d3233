// Reads a keyed archive of the platform's form (binary or XML property list) against the caller's
// allow-list of classes (ArchiveClassSet) and limits (ArchiveLimits). The binary form is read where it lies
// (BinaryPlistView), without a value tree of the whole file: only objects reached from the root are looked
// at, each checked as it is read. An XML archive is brought into the binary form first.
//
// Every object is decoded once: a UID reached again gives the same value, so shared objects stay shared and
// cycles through stored objects resolve (see ArchiveObject for the two-phase creation). A cycle closed by a
// collection (an array, set or dictionary whose element leads back to it or to an object still being
// decoded) is refused: a collection owns its elements, and shared_ptr ownership cannot hold such a ring.
// Anything outside the allow-list, a reference past "$objects", a damaged class description, a broken limit
// or a stored class that refuses its keys fails the whole read with a message naming the class or limit;
// nothing of the partial graph is kept. Classes the set tolerates are read as inert ArchivePlaceholder
// objects. In the set's foreign-class mode every class outside Foundation's is read by the set's foreign
// factory, and cycles through such objects read as ArchiveBackReference (see ArchiveClassSet).
//
// A stored class reads its fields in ArchiveObject::initWithCoder with the decode...ForKey operations; each
// gives nil, a null text, zero or no value for an absent key (containsValueForKey tells them apart).
#pragma once

#include "platform/ArchiveBinaryPlist.h"
#include "platform/ArchiveObject.h"
#include "platform/FlatHashMap.h"

#include <QAnyStringView>
#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <functional>
#include <unordered_map>

class KeyedUnarchiver
{
public:
    // The root object, or nil and a message in `error`.
    static ArchiveValue unarchivedObjectOfClasses(const ArchiveClassSet& classes, const QByteArray& data,
                                                  QString* error = nullptr, const ArchiveLimits& limits = {});
    // The root as T; null (and a message) when it is of another class.
    template <typename T>
    static std::shared_ptr<T> unarchivedObjectOfClass(const ArchiveClassSet& classes, const QByteArray& data,
                                                      QString* error = nullptr,
                                                      const ArchiveLimits& limits = {})
    {
        const ArchiveValue root = unarchivedObjectOfClasses(classes, data, error, limits);
        std::shared_ptr<T> object = root.toObjectOfClass<T>();
        if (!object && !root.isNil() && error)
            *error = QStringLiteral("The archive's root is a %1, not a %2.")
                         .arg(root.archiveClassName(), T::staticArchiveClassName());
        return object;
    }
    static ArchiveValue unarchivedObjectFromFile(const ArchiveClassSet& classes, const QString& path,
                                                 QString* error = nullptr, const ArchiveLimits& limits = {});

    // For initWithCoder: the keys of the object being decoded.
    bool containsValueForKey(QAnyStringView key);
    ArchiveValue decodeObjectForKey(QAnyStringView key);
    template <typename T> std::shared_ptr<T> decodeObjectOfClassForKey(QAnyStringView key)
    {
        return decodeObjectForKey(key).toObjectOfClass<T>();
    }
    QString decodeStringForKey(QAnyStringView key); // NSString or NSMutableString; else a null text
    int decodeIntForKey(QAnyStringView key);        // a value beyond 32 bits fails the read
    int64_t decodeInt64ForKey(QAnyStringView key);
    bool decodeBoolForKey(QAnyStringView key);
    double decodeDoubleForKey(QAnyStringView key);
    QDateTime decodeDateForKey(QAnyStringView key);  // invalid when absent
    QByteArray decodeDataForKey(QAnyStringView key); // NSData, NSMutableData or plain bytes
    std::optional<Decimal> decodeDecimalForKey(QAnyStringView key);
    // The keys of the current object, "$class" left out.
    QStringList allKeys();
    // Every key of the current object with its decoded value, in stored order, "$class" left out: what
    // allKeys() and decodeObjectForKey() of each give, without looking each key up again. Stops at a
    // failure.
    void decodeAllKeys(const std::function<void(const QString& key, const ArchiveValue& value)>& take);
    // The same with each key's number in this archive (see keyNumberOf): a reader that asks for its keys
    // by number finds them in a table instead of comparing texts.
    void decodeAllKeys(
        const std::function<void(const QString& key, uint32_t number, const ArchiveValue& value)>& take);
    // The number of a key text in this archive: equal texts, equal numbers, the keys of the file and the
    // texts asked for alike (a text the file does not hold gets a number no key of the file has). Valid
    // while the archive is being read; serial() tells the readers apart.
    uint32_t keyNumberOf(QLatin1StringView key) { return keyNumber(key); }
    // Unique to this reader among those of the process.
    uint64_t serial() const { return serial_; }
    // The keys a stored class reads from each of its objects, listed once (a static of the class, at most
    // 64 keys): each archive numbers them once, and decodeKeys reads them in one pass over the object's
    // keys instead of one look-up per key.
    class KeyList
    {
    public:
        KeyList(std::initializer_list<QLatin1StringView> names);
        qsizetype size() const { return qsizetype(names_.size()); }

    private:
        friend class KeyedUnarchiver;
        std::vector<QLatin1StringView> names_;
        uint64_t serial_ = 0; // tells lists apart for the readers' tables
    };
    // values[i] = what decodeObjectForKey gives for key i of the list (nil when absent). Keys of the object
    // not in the list are not decoded; a key stored twice gives its first value. Stops at a failure.
    void decodeKeys(const KeyList& keys, ArchiveValue* values);
    // decodeObjectForKey for an array or set of many stored objects of one class (`elementClass`) whose keys
    // hold plain values only (texts, numbers, dates, decimals, data, null): a second reader of its own
    // decodes the last part of the elements on another thread while this one decodes the first part. The
    // result is what decodeObjectForKey gives, failures and their messages included: what the second
    // reader does not take (an element of another class or holding a collection or object, an element
    // listed twice or met before, any failure) is decoded here afterwards, in order, as decodeObjectForKey
    // would. Fewer than `minimum` elements are all decoded here. The stored class's initWithCoder must be
    // safe to run on another thread (no shared caches or logs).
    // When the result is an array or set, `take` (if any) is given each element in order on this thread,
    // with the number of elements: those of the first part as soon as each is decoded, so that the caller
    // files them while the other thread still decodes. Elements handed over belong to a failed read when
    // hasFailed() is true afterwards.
    using ElementTaker = std::function<void(const ArchiveValue& element, qsizetype count)>;
    ArchiveValue decodeFlatCollectionForKey(QAnyStringView key, QLatin1StringView elementClass,
                                            const ElementTaker& take = {}, qsizetype minimum = 4096);
    // The decimal decodeDecimalForKey makes of a decoded value.
    static std::optional<Decimal> decimalOfValue(const ArchiveValue& value);
    // A date of this archive in local time, converted once per distinct instant (records of one archive
    // share their order and creation dates, and each conversion asks the C library for the zone).
    QDateTime localDateTime(const ArchiveValue& date);
    // The current object's dictionary as stored (references unresolved), and the value of a key when it is
    // plain (a text, number, boolean or data, stored in place or referenced); nil otherwise. For
    // ArchivePlaceholder, which must not decode objects of classes nobody allowed.
    const PlistValue& rawObject();
    ArchiveValue decodePlainValueForKey(QAnyStringView key);
    // Runs `step` once the whole archive is read and the reader's tables are freed (only when the read
    // succeeds), with the object being decoded kept alive until then: for work on the finished object graph
    // that should not share the memory peak of decoding (a binder's indexes). Steps run in the order asked.
    void finishAfterDecoding(std::function<void()> step);
    // Whether the object is still being decoded (the current object or one that contains it): a reference
    // to it from here points back up the graph, so a class that keeps it must not own it.
    bool isBeingDecoded(const ArchiveValue& value) const;
    // Refuses the archive from inside initWithCoder, with a message naming the problem.
    void failWithError(const QString& message);
    bool hasFailed() const { return !error_.isEmpty(); }

private:
    KeyedUnarchiver(const ArchiveClassSet& classes, const ArchiveLimits& limits)
        : classes_(classes), limits_(limits), serial_(nextSerial())
    {}
    static uint64_t nextSerial();
    // The second reader of decodeFlatCollectionForKey: shares the first's view and allow-list, nothing else.
    KeyedUnarchiver(const KeyedUnarchiver& first, QLatin1StringView flatClass);
    template <class Take> void decodeAllKeysWith(Take&& take);
    using PlistObject = BinaryPlistView::Object;
    // What decoding an object of a class takes, worked out once per class description.
    enum class Form : uint8_t {
        Array,
        Set,
        Dictionary,
        String,
        Data,
        Date,
        Null,
        Decimal,
        Unreadable,
        Stored
    };
    struct ClassInfo
    {
        QString name;
        QStringList chain;
        Form form = Form::Stored;
        bool isMutable = false;
        ArchiveClassSet::Factory factory = nullptr; // null for a tolerated class: read as a placeholder
        bool foreign = false;                       // made by the set's foreign-class factory
    };
    // Whether a second reader takes this object: an element of its class, or a plain value below one.
    bool flatReads(const PlistObject& stored, const ClassInfo* info) const;
    ArchiveValue decodeFlatCollection(uint64_t uid, const PlistObject& stored, QLatin1StringView elementClass,
                                      const ElementTaker& take, qsizetype minimum, bool* taken);
    // A stored object being decoded: its dictionary and where the last key was found (objects are mostly
    // read in the order they were written, so the next key is usually the next entry). At its first key
    // look-up the frame learns the key numbers of its dictionary (keyIds_ of its depth) and a mask of them,
    // so that a key the object does not hold, which records of earlier editions ask for often, is known
    // absent without a walk through its keys.
    struct Frame
    {
        std::shared_ptr<ArchiveObject> object;
        PlistObject dict;
        uint64_t ref = 0;
        uint64_t cursor = 0;
        std::unique_ptr<PlistValue> raw; // built on demand by rawObject()
        uint64_t keyMask = 0;            // bit (number % 64) of each key of the dictionary
        bool keysKnown = false;
    };
    // Every object decoded so far, by UID, in blocks made when a UID of theirs is first decoded: readers that
    // follow only part of a large archive (the statement store skips its index copy) never pay for the rest.
    class DecodedTable
    {
    public:
        void reset(uint64_t count);
        ArchiveValue& operator[](uint64_t uid);

    private:
        static constexpr int kShift = 12;
        std::vector<std::unique_ptr<ArchiveValue[]>> blocks_;
    };
    static constexpr uint32_t kNotAKey = ~0u;
    // A key text asked for before: where it lay, its size, encoding (0 UTF-8, 1 Latin-1, 2 UTF-16), its
    // bytes and its number.
    struct KeyCacheSlot
    {
        const void* data = nullptr;
        qsizetype size = -1;
        int encoding = -1;
        char bytes[48];
        uint32_t number = 0;
    };
    ArchiveValue run(const QByteArray& data);
    bool openPlist(const QByteArray& data);
    bool plistObject(uint64_t ref, PlistObject* out);
    bool find(const PlistObject& dict, uint64_t& cursor, QAnyStringView key, PlistObject* value);
    bool rootOf(const PlistObject& topObjects, PlistObject* root);
    bool findNumber(const PlistObject& dict, uint64_t& cursor, uint32_t wanted, PlistObject* value);
    // Keys are compared by number: each distinct key text gets one, the texts asked for and the key objects
    // of the file alike, so a look-up compares integers instead of texts.
    uint32_t keyNumber(QAnyStringView key);
    // `report`: whether a key that is no readable object fails the read (else it only answers false).
    bool keyNumberOfRef(uint64_t ref, uint32_t* number, bool report = true);
    bool learnFrameKeys(Frame& frame);
    // The keys of a dictionary as numbers, learnt once per distinct run of key references: the records of
    // a class are written with the same keys in the same order, so a dictionary seen before is recognised
    // by comparing its key references as bytes. Null (and no failure) for a dictionary with more than 64
    // keys or a key that is no readable object: the walks over its keys then read it and fail where they
    // failed before.
    struct KeyLayout
    {
        std::vector<uchar> bytes; // the key references as stored
        std::vector<uint32_t> numbers;
        uint64_t mask = 0;          // as Frame::keyMask
        int classPosition = -1;     // the first "$class"
        uint64_t listSerial = 0;    // the KeyList `listSlots` were made for
        std::vector<int8_t> listSlots; // per key: its index in that list, -1 when not read (or read before)
        // Per key, its text (null for "$class" and for a key that is no text) and number, made when
        // decodeAllKeys first meets the layout; shared, so a layout replaced meanwhile leaves a reader its
        // keys.
        struct NamedKeys
        {
            std::vector<QString> names;
            std::vector<uint32_t> numbers;
        };
        std::shared_ptr<const NamedKeys> named;
    };
    KeyLayout* keyLayout(const PlistObject& dict);
    // One pass over a dictionary's keys: objects[i] for key i of the list, bit i of `found` set when there.
    bool findKeys(const PlistObject& dict, const KeyList& keys, PlistObject* objects, uint64_t* found);
    ArchiveValue decodeReference(uint64_t uid);
    ArchiveValue decodeValue(const PlistObject& value); // an inline value or a UID
    ArchiveValue plainValue(const PlistObject& value) const;
    ArchiveValue decodeObjectAt(uint64_t uid, uint64_t ref, const PlistObject& stored);
    ArchiveValue decodeFoundation(uint64_t uid, const ClassInfo& info, const PlistObject& dict);
    ArchiveValue decodeStoredObject(uint64_t uid, uint64_t ref, const ClassInfo& info,
                                    const PlistObject& dict);
    const ClassInfo* classOf(uint64_t uid, const PlistObject& dict);
    bool requireFoundation(const QString& name);
    std::vector<ArchiveValue> decodeReferences(const PlistObject& dict, uint64_t& cursor, QAnyStringView key,
                                               const QString& className);
    ArchiveValue fail(const QString& message);
    bool currentValue(QAnyStringView key, PlistObject* value);

    const ArchiveClassSet& classes_;
    const ArchiveLimits& limits_;
    uint64_t serial_;
    QByteArray converted_; // an XML archive in the binary form the view reads
    BinaryPlistView view_;
    PlistObject objects_;       // the "$objects" array
    bool plainAllowed_[4] = {}; // NSString, NSNumber, NSData, NSDate
    DecodedTable decoded_;
    std::vector<uint8_t> state_;                        // 0 not decoded, 1 being decoded, 2 decoded
    std::unordered_map<uint64_t, ClassInfo> classInfo_; // node-based: references stay valid
    std::unordered_map<uint64_t, QString> keyNames_;    // for allKeys()
    FlatHashMap<QString, uint32_t> keyNumbers_;         // key text -> number
    FlatHashMap<uint64_t, uint32_t> keyNumberByRef_;    // key object -> number; kNotAKey for no text
    std::vector<std::vector<uint32_t>> keyIds_;         // per frame depth: its dictionary's key numbers
    KeyCacheSlot keyCache_[64];
    std::pair<uint64_t, uint32_t> refKeyCache_[256] = {}; // key object + 1 -> number, before keyNumberByRef_
    std::unordered_map<uint64_t, std::vector<uint8_t>> keyListPositions_; // per list: number -> index + 1
    uint64_t lastKeyList_ = 0;                    // the list findKeys served last, and its positions
    std::vector<uint8_t>* lastKeyListPositions_ = nullptr;
    KeyLayout keyLayouts_[64];
    uint32_t classKey_ = kNotAKey;                // the number of "$class"
    FlatHashMap<uint64_t, QDateTime> localDates_; // for localDateTime(), by the bits of seconds since 2001
    std::vector<Frame> frames_;
    std::vector<std::pair<std::shared_ptr<ArchiveObject>, std::function<void()>>> finishing_;
    int depth_ = 0;
    int flatBase_ = -1;           // a second reader's depth of the collection; -1 for a first reader
    QLatin1StringView flatClass_; // the class of the elements a second reader takes
    QString error_;
};

// The name readers of the program's archives use for it.
using ZVNKeyedUnarchiver = KeyedUnarchiver;
