// Copies of object graphs taken for archiving on another thread (KeyedArchiver::snapshotOfGraph). The copy
// is made of the archiver's own calls: each stored object is walked once, as the archiver walks it, and what
// its encodeWithCoder asks to encode is kept, in order, to be asked again of the archiver that writes the
// copy. The archive of the copy then comes from the same calls in the same order as the archive of the graph
// would have: it is the same byte for byte.
#include "platform/KeyedArchiver.h"

#include "platform/FlatHashMap.h"

#include <QHash>
#include <array>

// What one stored object encoded when the copy was taken.
class KeyedArchiver::SnapshotRecord final : public ArchiveObject
{
public:
    struct Call
    {
        QString key;
        Recorded call;
        ArchiveValue value;
        QDateTime date;
    };

    SnapshotRecord(QString className, QStringList chain)
        : className_(std::move(className)), chain_(std::move(chain))
    {}
    QString archiveClassName() const override { return className_; }
    QStringList archiveClassChain() const override { return chain_; }
    bool initWithCoder(KeyedUnarchiver&) override { return false; } // a copy is only ever written

    void encodeWithCoder(KeyedArchiver& coder) const override
    {
        if (firstLater_)
            firstLater_(coder);
        size_t later = 0;
        for (const Call& c : calls_) {
            switch (c.call) {
            case Recorded::Object:
                coder.encodeObjectForKey(c.value, c.key);
                break;
            case Recorded::Text:
                coder.encodeStringForKey(c.value.toString(), c.key);
                break;
            case Recorded::MutableText:
                coder.encodeMutableStringForKey(c.value.toString(), c.key);
                break;
            case Recorded::Int:
                coder.encodeIntForKey(int(c.value.toInt64()), c.key);
                break;
            case Recorded::Int64:
                coder.encodeInt64ForKey(c.value.toInt64(), c.key);
                break;
            case Recorded::Bool:
                coder.encodeBoolForKey(c.value.toBool(), c.key);
                break;
            case Recorded::Double:
                coder.encodeDoubleForKey(c.value.toDouble(), c.key);
                break;
            case Recorded::Date:
                coder.encodeDateForKey(c.date, c.key);
                break;
            case Recorded::Bytes:
                coder.encodeBytesForKey(c.value.toData(), c.key);
                break;
            case Recorded::Decimal:
                coder.encodeDecimalForKey(c.value.toDecimal().value_or(Decimal()), c.key);
                break;
            case Recorded::Later:
                laters_[later++](coder);
                break;
            }
        }
    }

    // An object that hands over its fields to be encoded later usually makes no other call: that one is
    // kept here, without a call list of its own (a binder copies tens of thousands of such records).
    std::function<void(KeyedArchiver&)> firstLater_;
    std::vector<Call> calls_; // after firstLater_
    std::vector<std::function<void(KeyedArchiver&)>> laters_;

private:
    QString className_;
    QStringList chain_;
};

struct KeyedArchiver::Snapshot
{
    // Each collection and stored object of the graph once, by its address, with its copy.
    FlatHashMap<const void*, ArchiveValue> copies;
    // The originals are held until the copy is complete: a value built for the occasion and freed could
    // otherwise leave its address to the next one, which would be taken for the first.
    std::vector<ArchiveValue> originals;
    std::vector<SnapshotRecord*> open; // the records being filled, innermost last (null: a copy of its own)
    // The chain of the first object of each class name: the one the archive writes for the name.
    QHash<QString, QStringList> chains;
    // Keys are literals or texts of the objects, known again by where they lie and what they say.
    struct KeySlot
    {
        const void* data = nullptr;
        qsizetype size = -1;
        int encoding = -1;
        QString text;
    };
    std::array<KeySlot, 512> keys;
    int depth = 0;
    int maxDepth = 2000;

    QString keyText(QAnyStringView key)
    {
        const int encoding = key.visit([](auto k) {
            using View = decltype(k);
            return std::is_same_v<View, QStringView> ? 2 : std::is_same_v<View, QLatin1StringView> ? 1 : 0;
        });
        const auto address = reinterpret_cast<uintptr_t>(key.data());
        KeySlot& slot = keys[((address ^ size_t(key.size_bytes())) * 0x9E3779B97F4A7C15ull) >> 55 &
                             (keys.size() - 1)];
        if (slot.data == key.data() && slot.size == key.size() && slot.encoding == encoding &&
            QAnyStringView::equal(slot.text, key))
            return slot.text;
        slot = KeySlot{key.data(), key.size(), encoding, key.toString()};
        return slot.text;
    }
};

ArchiveValue KeyedArchiver::snapshotOfGraph(const ArchiveValue& root, QString* error, int maxDepth)
{
    if (root.isNil()) {
        if (error)
            *error = QStringLiteral("There is no object to archive.");
        return ArchiveValue();
    }
    KeyedArchiver archiver;
    Snapshot snapshot;
    snapshot.maxDepth = maxDepth;
    archiver.snapshot_ = &snapshot;
    ArchiveValue copy = archiver.snapshotValue(root);
    if (archiver.failed_) {
        if (error)
            *error = archiver.error_;
        return ArchiveValue();
    }
    return copy;
}

ArchiveValue KeyedArchiver::snapshotValue(const ArchiveValue& value)
{
    if (!snapshot_ || failed_)
        return ArchiveValue();
    const ArchiveValue::Kind kind = value.kind();
    if (kind != ArchiveValue::Kind::Array && kind != ArchiveValue::Kind::Set &&
        kind != ArchiveValue::Kind::Dictionary && kind != ArchiveValue::Kind::Object)
        return value; // texts, numbers, dates, data: values already
    Snapshot& s = *snapshot_;
    const void* identity = value.sharedIdentity();
    if (const ArchiveValue* known = s.copies.find(identity))
        return *known;
    if (s.depth >= s.maxDepth) {
        fail(QStringLiteral("The objects to archive nest deeper than %1 levels.").arg(s.maxDepth));
        return ArchiveValue();
    }
    s.originals.push_back(value);
    ++s.depth;
    ArchiveValue copy;
    // Each copy is known before its contents are copied, so a reference back to it finds it.
    if (const auto object = value.toObject()) {
        const QString name = object->archiveClassName();
        auto chain = s.chains.constFind(name);
        if (chain == s.chains.cend())
            chain = s.chains.insert(name, object->archiveClassChain());
        if (auto own = object->makeSnapshotCopy(name, *chain)) {
            copy = ArchiveValue(own);
            s.copies.insert(identity, copy);
            // No record is open meanwhile: an encode call from the filling is refused, not taken for the
            // enclosing object's.
            s.open.push_back(nullptr);
            object->fillSnapshotCopy(*own, *this);
            s.open.pop_back();
        } else {
            auto record = std::make_shared<SnapshotRecord>(name, *chain);
            copy = ArchiveValue(record);
            s.copies.insert(identity, copy);
            s.open.push_back(record.get());
            object->encodeWithCoder(*this);
            s.open.pop_back();
        }
    } else if (const auto dictionary = value.toDictionary()) {
        auto entries = ArchiveDictionary::make(dictionary->isMutable);
        copy = ArchiveValue(entries);
        s.copies.insert(identity, copy);
        entries->entries.reserve(dictionary->entries.size());
        for (const auto& [key, item] : dictionary->entries) {
            ArchiveValue keyCopy = snapshotValue(key);
            entries->entries.emplace_back(std::move(keyCopy), snapshotValue(item));
        }
    } else {
        std::vector<ArchiveValue> items;
        items.reserve(value.elements().size());
        std::shared_ptr<ArchiveArray> array;
        std::shared_ptr<ArchiveSet> set;
        if (kind == ArchiveValue::Kind::Array) {
            array = ArchiveArray::make({}, value.isMutable());
            copy = ArchiveValue(array);
        } else {
            set = ArchiveSet::make({}, value.isMutable());
            copy = ArchiveValue(set);
        }
        s.copies.insert(identity, copy);
        for (const ArchiveValue& item : value.elements())
            items.push_back(snapshotValue(item));
        (array ? array->items : set->items) = std::move(items);
    }
    --s.depth;
    return copy;
}

void KeyedArchiver::reserveSnapshot(size_t records)
{
    snapshot_->copies.reserve(snapshot_->copies.size() + records);
    snapshot_->originals.reserve(snapshot_->originals.size() + records);
}

void KeyedArchiver::encodeLater(std::function<void(KeyedArchiver&)> later)
{
    if (!snapshot_ || snapshot_->open.empty() || !snapshot_->open.back()) {
        fail(QStringLiteral("Encoding later is for objects copied for another thread."));
        return;
    }
    SnapshotRecord& record = *snapshot_->open.back();
    if (record.calls_.empty() && !record.firstLater_) {
        record.firstLater_ = std::move(later);
        return;
    }
    record.calls_.push_back({QString(), Recorded::Later, ArchiveValue(), QDateTime()});
    record.laters_.push_back(std::move(later));
}

bool KeyedArchiver::recorded(QAnyStringView key, Recorded call, ArchiveValue value, const QDateTime& date)
{
    if (!snapshot_)
        return false;
    if (failed_)
        return true;
    if (snapshot_->open.empty() || !snapshot_->open.back()) {
        fail(QStringLiteral("A value for \"%1\" was encoded outside of an object.").arg(key.toString()));
        return true;
    }
    SnapshotRecord& record = *snapshot_->open.back();
    record.calls_.push_back({snapshot_->keyText(key), call, std::move(value), date});
    return true;
}
