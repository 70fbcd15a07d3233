// Reading and writing the records' own archive keys. A record reads some sixty keys from the values of its
// archive, most of them absent; a binder holds tens of thousands of records. The keys are literals whose
// hash is worked out by the compiler (KindArchive::Key), and while a record is decoded from an archive its
// values are indexed once by that hash (KindArchive::FastLookup), so a key costs a probe instead of a search
// of the map with text comparisons. Without an index the map is searched as usual: the answer is the same.
#pragma once

#include "model/AttributeTable.h"

#include <QString>
#include <QVariantMap>
#include <array>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

class KeyedUnarchiver;

namespace KindArchive {

// A key literal with its length and hash, both known at compile time (consteval: only constant texts,
// which live as long as the program).
struct Key
{
    static constexpr quint64 hashSeed = 14695981039346656037ull;
    static constexpr quint64 hashStep(quint64 hash, char16_t unit)
    {
        return (hash ^ unit) * 1099511628211ull;
    }

    consteval Key(const char* key) : text(key)
    {
        while (key[length] != '\0') {
            hash = hashStep(hash, char16_t(static_cast<unsigned char>(key[length])));
            ++length;
        }
    }
    const char* text;
    qsizetype length = 0;
    quint64 hash = hashSeed;
};

class FastLookup;
inline const QVariant* find(const QVariantMap& values, const Key& key);

namespace detail {
// The numbers of key literals in the archive being read, asked of the reader once per literal and archive
// (one table per thread): a literal keeps its address for the program's life, and the reader's serial tells
// archives apart (the numbers are forgotten when a look-up of another archive asks).
struct LiteralNumbers
{
    struct Slot
    {
        const char* literal = nullptr;
        uint32_t number = 0;
    };
    uint64_t serial = 0;
    static constexpr size_t kPlaces = 512;
    std::array<Slot, kPlaces> places{};

    static size_t placeOf(const char* literal) { return (quintptr(literal) >> 3) % kPlaces; }
};
// The latest look-up made on this thread, or null: records are decoded one at a time, so a look-up asked
// for is nearly always the latest (the key look-up below answers it without a call).
extern thread_local constinit const FastLookup* currentLookup;
const QVariant* findSlowly(const QVariantMap& values, const Key& key);
} // namespace detail

// Indexes the values of one record while it is decoded: the look-ups of this thread into exactly this map
// use the index. The map must stay unchanged while the index lives (it is a const reference throughout).
class FastLookup
{
public:
    explicit FastLookup(const QVariantMap& values);
    // The look-ups into `values` (left as it is, usually empty) answered from `read` instead: the values as
    // a map of them would hold them (of a key read twice, the value read last), without making the map.
    FastLookup(const QVariantMap& values, const std::vector<std::pair<QString, QVariant>>& read);
    // A value as read from an archive, with its key's number there (KeyedUnarchiver::keyNumberOf).
    struct NumberedValue
    {
        QString key;
        QVariant value;
        uint32_t number;
    };
    // The same for values read from `coder`'s archive with their keys' numbers: a key asked for is
    // numbered once per archive and answered from a table by its number, absent keys without a search.
    // Only while the coder reads its archive (the numbers are its own).
    FastLookup(const QVariantMap& values, const std::vector<NumberedValue>& read, KeyedUnarchiver& coder);
    ~FastLookup();
    FastLookup(const FastLookup&) = delete;
    FastLookup& operator=(const FastLookup&) = delete;

    // The index of this thread for the map, or null.
    static const FastLookup* forMap(const QVariantMap& values);

    // The stored value of the key; null when absent.
    const QVariant* find(const Key& key) const;

private:
    friend const QVariant* find(const QVariantMap& values, const Key& key);
    friend const QVariant* detail::findSlowly(const QVariantMap& values, const Key& key);
    struct Slot
    {
        quint64 hash = 0;
        const QString* key = nullptr;
        const QVariant* value = nullptr;
    };
    void sizeFor(size_t keys);
    Slot* table() { return spill_.empty() ? inline_.data() : spill_.data(); }
    const Slot* table() const { return spill_.empty() ? inline_.data() : spill_.data(); }

    const QVariant* findNumbered(const Key& key) const
    {
        const detail::LiteralNumbers::Slot& slot =
            literals_->places[detail::LiteralNumbers::placeOf(key.text)];
        const uint32_t number =
            slot.literal == key.text && literals_->serial == serial_ ? slot.number : numberOfLiteral(key);
        return number < numbers_ ? numberTable_[number] : nullptr;
    }
    uint32_t numberOfLiteral(const Key& key) const;

    const QVariantMap* map_;
    const FastLookup* previous_;
    // Numbered: the coder, the values read and this lookup's table (the value of each number, or null).
    KeyedUnarchiver* coder_ = nullptr;
    detail::LiteralNumbers* literals_ = nullptr; // this thread's
    uint64_t serial_ = 0; // the coder's
    const std::vector<NumberedValue>* numbered_ = nullptr;
    std::vector<const QVariant*>* byNumber_ = nullptr;
    const QVariant* const* numberTable_ = nullptr; // byNumber_'s, as it stands once filled
    size_t numbers_ = 0;
    size_t mask_ = 0;
    std::array<Slot, 64> inline_{};
    std::vector<Slot> spill_; // for records of more than 32 keys
};

// The stored value of the key; null when absent.
inline const QVariant* find(const QVariantMap& values, const Key& key)
{
    const FastLookup* latest = detail::currentLookup;
    if (latest && latest->map_ == &values && latest->byNumber_) [[likely]]
        return latest->findNumbered(key);
    return detail::findSlowly(values, key);
}

namespace detail {
// The key text of a literal, known again by its address; only through the functions below, which take
// nothing but literals.
const QString& literalKeyText(const char* literal);
} // namespace detail

// The key as a text, made once per key and thread. Keys are literals: a key is known again by its address,
// so a pointer to changing characters (a buffer, a text's data) must not compile.
template <size_t N> const QString& keyText(const char (&key)[N])
{
    return detail::literalKeyText(key);
}
inline const QString& keyText(const Key& key)
{
    return detail::literalKeyText(key.text);
}

// The value stored under the key, read as T the way attributes read values (a default T when absent or
// not readable as T; dates also from the texts older editions stored).
template <typename T> T read(const QVariantMap& values, const Key& key)
{
    // Every conversion gives a default T for an absent value, which is what most keys are.
    T out{};
    if (const QVariant* stored = find(values, key))
        AttributeValue::to(*stored, out);
    return out;
}
// The text stored under the key; null when absent or not readable as text.
inline QString text(const QVariantMap& values, const Key& key)
{
    const QVariant* stored = find(values, key);
    if (!stored)
        return QString();
    // A text is taken as it stands, which is what the general conversion gives for one (also for a null
    // value of the text type: a null text).
    if (stored->metaType() == QMetaType::fromType<QString>())
        return *static_cast<const QString*>(stored->constData());
    QString out;
    AttributeValue::to(*stored, out);
    return out;
}
// Whether the key is stored.
inline bool contains(const QVariantMap& values, const Key& key)
{
    return find(values, key) != nullptr;
}
// Stores the text under the key unless it is null (a null text writes nothing).
template <size_t N> void putText(QVariantMap& values, const char (&key)[N], const QString& text)
{
    if (!text.isNull())
        values.insert(keyText(key), text);
}
// Stores the value under the key unless it is absent (invalid or null): an unset attribute writes nothing.
template <size_t N> void put(QVariantMap& values, const char (&key)[N], const QVariant& value)
{
    if (value.isValid() && !value.isNull())
        values.insert(keyText(key), value);
}

// A key of the records' archives: its text, and its place among every key this thread has met, in the
// order of the texts (which is the order a map keeps them in).
struct KeyInfo
{
    QString text;
    quint32 rank = 0;
};

// The values a record writes into its archive, gathered as they are written and handed out in the order
// of their keys, each key once with the value written last: what a map of them would hold, without a map
// node and a search of texts per value. A binder writes tens of thousands of records of some forty values.
class Values
{
public:
    struct Item
    {
        const KeyInfo* key;
        QVariant value;
    };
    Values() { items_.reserve(64); }
    // Stores the value under the key, absent or not (a later value of the key replaces it). `key` is a
    // literal, known again by its address; a pointer does not compile (it would not silently become a
    // text either: name the key with a QString for that).
    template <size_t N> void insert(const char (&key)[N], QVariant value)
    {
        insertLiteral(key, std::move(value));
    }
    template <typename Pointer>
    requires std::is_pointer_v<Pointer>
    void insert(Pointer key, QVariant value) = delete;
    void insert(const QString& key, QVariant value);
    // Calls f(item) in key order, each key once.
    template <class F> void forEachInKeyOrder(F&& f) const
    {
        if (ordered_) {
            for (const Item& item : items_)
                f(item);
            return;
        }
        for (const quint32 i : keyOrder())
            f(items_[i]);
    }
    QVariantMap toMap() const;
    // Puts the values in key order for good, each key once: handing them out then needs no sorting, and
    // no look at the places of the keys, which belong to the thread that wrote the values (values made on
    // one thread are handed out on another while the first still runs).
    void putInKeyOrder();
    // Gives back the room made for values never written (kept for long, the values take less memory).
    void shrinkToFit() { items_.shrink_to_fit(); }
    // The values in key order, each key once, in room of their own size; this object is left empty and
    // keeps its room for the next record's values. Values gathered for many records through one such
    // object cost one allocation each, and no memory that is written once and thrown away.
    Values takeInKeyOrder();

private:
    struct Unreserved
    {
    };
    explicit Values(Unreserved) {}
    void insertLiteral(const char* key, QVariant value);
    // The places of the items in key order, each key's last written only.
    std::vector<quint32> keyOrder() const;

    std::vector<Item> items_;
    bool ordered_ = true; // written in key order, no key twice
};

// The same for the values a record writes. Their keys are literals: a key is known again by its address.
template <size_t N> void putText(Values& values, const char (&key)[N], const QString& text)
{
    if (!text.isNull())
        values.insert(key, text);
}
template <size_t N> void put(Values& values, const char (&key)[N], QVariant value)
{
    if (value.isValid() && !value.isNull())
        values.insert(key, std::move(value));
}
template <size_t N> void insert(Values& values, const char (&key)[N], QVariant value)
{
    values.insert(key, std::move(value));
}
// The value stored under the key as it stands; invalid when absent.
inline QVariant value(const QVariantMap& values, const Key& key)
{
    const QVariant* stored = find(values, key);
    return stored ? *stored : QVariant();
}

} // namespace KindArchive
