#include "model/KindArchive.h"

#include "platform/KeyedUnarchiver.h"

#include <QHash>

#include <algorithm>
#include <iterator>
#include <array>
#include <deque>

namespace KindArchive {

thread_local constinit const FastLookup* detail::currentLookup = nullptr;

namespace {

quint64 kindArchiveHashOf(const QString& text)
{
    quint64 hash = Key::hashSeed;
    for (const QChar c : text)
        hash = Key::hashStep(hash, c.unicode());
    return hash;
}

bool kindArchiveEquals(const QString& text, const Key& key)
{
    if (text.size() != key.length)
        return false;
    const char16_t* units = reinterpret_cast<const char16_t*>(text.constData());
    for (qsizetype i = 0; i < key.length; ++i) {
        if (units[i] != char16_t(static_cast<unsigned char>(key.text[i])))
            return false;
    }
    return true;
}

} // namespace

void FastLookup::sizeFor(size_t keys)
{
    size_t capacity = inline_.size();
    while (capacity < keys * 2)
        capacity *= 2;
    if (capacity > inline_.size())
        spill_.resize(capacity);
    mask_ = capacity - 1;
}

FastLookup::FastLookup(const QVariantMap& values, const std::vector<std::pair<QString, QVariant>>& read)
    : map_(&values), previous_(detail::currentLookup)
{
    sizeFor(read.size());
    Slot* slotTable = table();
    for (const auto& [key, value] : read) {
        const quint64 hash = kindArchiveHashOf(key);
        size_t i = size_t(hash) & mask_;
        while (slotTable[i].value && !(slotTable[i].hash == hash && *slotTable[i].key == key))
            i = (i + 1) & mask_;
        // A key read again replaces its value, as inserting it into a map does.
        slotTable[i] = Slot{hash, &key, &value};
    }
    detail::currentLookup = this;
}

FastLookup::FastLookup(const QVariantMap& values) : map_(&values), previous_(detail::currentLookup)
{
    sizeFor(size_t(values.size()));
    Slot* slotTable = table();
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const quint64 hash = kindArchiveHashOf(it.key());
        size_t i = size_t(hash) & mask_;
        while (slotTable[i].value)
            i = (i + 1) & mask_;
        slotTable[i] = Slot{hash, &it.key(), &it.value()};
    }
    detail::currentLookup = this;
}

namespace {

// The tables of the numbered look-ups of this thread, one per look-up alive (a record decoded while another
// is): kept from record to record, so a record costs writing and clearing its own values' places only.
struct NumberedTables
{
    std::deque<std::vector<const QVariant*>> tables; // a deque: a table stays where it is as more come
    size_t inUse = 0;
};
thread_local NumberedTables kindArchiveNumberedTables;

thread_local detail::LiteralNumbers kindArchiveLiteralNumbers;

} // namespace

FastLookup::FastLookup(const QVariantMap& values, const std::vector<NumberedValue>& read,
                       KeyedUnarchiver& coder)
    : map_(&values), previous_(detail::currentLookup), coder_(&coder), serial_(coder.serial()),
      numbered_(&read)
{
    literals_ = &kindArchiveLiteralNumbers;
    NumberedTables& tables = kindArchiveNumberedTables;
    if (tables.inUse == tables.tables.size())
        tables.tables.emplace_back();
    byNumber_ = &tables.tables[tables.inUse++];
    std::vector<const QVariant*>& table = *byNumber_;
    for (const NumberedValue& item : read) {
        if (item.number >= table.size())
            table.resize(std::max<size_t>(size_t(item.number) + 1, table.size() * 2), nullptr);
        // A key read again replaces its value, as inserting it into a map does.
        table[item.number] = &item.value;
    }
    numberTable_ = table.data();
    numbers_ = table.size();
    detail::currentLookup = this;
}

FastLookup::~FastLookup()
{
    if (byNumber_) {
        // The table goes back cleared, for the next record.
        for (const NumberedValue& item : *numbered_)
            (*byNumber_)[item.number] = nullptr;
        // An archive of very many distinct keys does not leave its table behind.
        if (byNumber_->size() > 4096)
            std::vector<const QVariant*>().swap(*byNumber_);
        --kindArchiveNumberedTables.inUse;
    }
    detail::currentLookup = previous_;
}

Q_NEVER_INLINE uint32_t FastLookup::numberOfLiteral(const Key& key) const
{
    detail::LiteralNumbers& known = *literals_;
    if (known.serial != serial_) {
        known.serial = serial_;
        known.places.fill({});
    }
    const uint32_t number = coder_->keyNumberOf(QLatin1StringView(key.text, key.length));
    known.places[detail::LiteralNumbers::placeOf(key.text)] = {key.text, number};
    return number;
}

const FastLookup* FastLookup::forMap(const QVariantMap& values)
{
    for (const FastLookup* lookup = detail::currentLookup; lookup; lookup = lookup->previous_) {
        if (lookup->map_ == &values)
            return lookup;
    }
    return nullptr;
}

const QVariant* FastLookup::find(const Key& key) const
{
    if (byNumber_)
        return findNumbered(key);
    const Slot* slotTable = table();
    for (size_t i = size_t(key.hash) & mask_; slotTable[i].value; i = (i + 1) & mask_) {
        if (slotTable[i].hash == key.hash && kindArchiveEquals(*slotTable[i].key, key))
            return slotTable[i].value;
    }
    return nullptr;
}

namespace {

// Every key this thread has met, each once, and their places in the order of their texts. A key keeps
// its address for the thread's life; a new key renumbers the places (there are a few hundred keys).
struct KindArchiveKeys
{
    std::deque<KeyInfo> keys;
    QHash<QString, KeyInfo*> byText;
    std::vector<KeyInfo*> ordered;
    // The last keys met by a literal's address: a probe instead of a hash of the text. The keys written
    // are literals (see put).
    struct Recent
    {
        const char* address = nullptr;
        KeyInfo* key = nullptr;
    };
    std::array<Recent, 512> recent{};

    KeyInfo* forText(const QString& text)
    {
        if (KeyInfo* known = byText.value(text))
            return known;
        KeyInfo* key = &keys.emplace_back(KeyInfo{text, 0});
        byText.insert(text, key);
        const auto at =
            std::lower_bound(ordered.begin(), ordered.end(), key,
                             [](const KeyInfo* a, const KeyInfo* b) { return a->text < b->text; });
        ordered.insert(at, key);
        for (size_t i = 0; i < ordered.size(); ++i)
            ordered[i]->rank = quint32(i);
        return key;
    }
    static bool sameLatin1(const QString& text, const char* literal)
    {
        const char16_t* units = reinterpret_cast<const char16_t*>(text.constData());
        qsizetype i = 0;
        for (; i < text.size(); ++i)
            if (literal[i] == '\0' || units[i] != char16_t(static_cast<unsigned char>(literal[i])))
                return false;
        return literal[i] == '\0';
    }
    KeyInfo* forLiteral(const char* literal)
    {
        Recent& slot = recent[(quintptr(literal) >> 3) % recent.size()];
        if (slot.address == literal) {
            // A literal keeps its characters at its address for the program's life.
            Q_ASSERT(sameLatin1(slot.key->text, literal));
            return slot.key;
        }
        KeyInfo* key = forText(QString::fromLatin1(literal));
        slot = Recent{literal, key};
        return key;
    }
};

KindArchiveKeys& kindArchiveKeys()
{
    thread_local KindArchiveKeys keys;
    return keys;
}

} // namespace

const QString& detail::literalKeyText(const char* literal)
{
    return kindArchiveKeys().forLiteral(literal)->text;
}

void Values::insertLiteral(const char* key, QVariant value)
{
    const KeyInfo* info = kindArchiveKeys().forLiteral(key);
    if (!items_.empty() && items_.back().key->rank >= info->rank)
        ordered_ = false;
    items_.push_back(Item{info, std::move(value)});
}

void Values::insert(const QString& key, QVariant value)
{
    const KeyInfo* info = kindArchiveKeys().forText(key);
    ordered_ = false; // a new key may have renumbered the places of those written before
    items_.push_back(Item{info, std::move(value)});
}

std::vector<quint32> Values::keyOrder() const
{
    // By key and then by the order written, as numbers: of the values of one key the last written is
    // kept.
    std::vector<quint64> places;
    places.reserve(items_.size());
    for (size_t i = 0; i < items_.size(); ++i)
        places.push_back(quint64(items_[i].key->rank) << 32 | i);
    std::sort(places.begin(), places.end());
    std::vector<quint32> order;
    order.reserve(places.size());
    for (size_t k = 0; k < places.size(); ++k) {
        if (k + 1 < places.size() && places[k + 1] >> 32 == places[k] >> 32)
            continue;
        order.push_back(quint32(places[k] & 0xffffffffu));
    }
    return order;
}

void Values::putInKeyOrder()
{
    if (ordered_)
        return;
    const std::vector<quint32> order = keyOrder();
    std::vector<Item> sorted;
    sorted.reserve(order.size());
    for (const quint32 i : order)
        sorted.push_back(std::move(items_[i]));
    items_ = std::move(sorted);
    ordered_ = true;
}

Values Values::takeInKeyOrder()
{
    Values taken{Unreserved{}};
    if (ordered_) {
        taken.items_.reserve(items_.size());
        std::move(items_.begin(), items_.end(), std::back_inserter(taken.items_));
    } else {
        const std::vector<quint32> order = keyOrder();
        taken.items_.reserve(order.size());
        for (const quint32 i : order)
            taken.items_.push_back(std::move(items_[i]));
    }
    items_.clear();
    ordered_ = true;
    return taken;
}

QVariantMap Values::toMap() const
{
    QVariantMap map;
    forEachInKeyOrder([&map](const Item& item) { map.insert(map.cend(), item.key->text, item.value); });
    return map;
}

Q_NEVER_INLINE const QVariant* detail::findSlowly(const QVariantMap& values, const Key& key)
{
    if (const FastLookup* lookup = FastLookup::forMap(values))
        return lookup->find(key);
    const auto it = values.constFind(keyText(key));
    return it == values.cend() ? nullptr : &*it;
}

} // namespace KindArchive
