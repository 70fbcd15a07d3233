#include "model/KindArchive.h"

#include <QHash>

namespace KindArchive {

namespace {

thread_local const FastLookup* kindArchiveCurrentLookup = nullptr;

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

FastLookup::FastLookup(const QVariantMap& values) : map_(&values), previous_(kindArchiveCurrentLookup)
{
    size_t capacity = inline_.size();
    while (capacity < size_t(values.size()) * 2)
        capacity *= 2;
    if (capacity > inline_.size())
        spill_.resize(capacity);
    mask_ = capacity - 1;
    Slot* slotTable = table();
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const quint64 hash = kindArchiveHashOf(it.key());
        size_t i = size_t(hash) & mask_;
        while (slotTable[i].value)
            i = (i + 1) & mask_;
        slotTable[i] = Slot{hash, &it.key(), &it.value()};
    }
    kindArchiveCurrentLookup = this;
}

FastLookup::~FastLookup()
{
    kindArchiveCurrentLookup = previous_;
}

const FastLookup* FastLookup::forMap(const QVariantMap& values)
{
    for (const FastLookup* lookup = kindArchiveCurrentLookup; lookup; lookup = lookup->previous_) {
        if (lookup->map_ == &values)
            return lookup;
    }
    return nullptr;
}

const QVariant* FastLookup::find(const Key& key) const
{
    const Slot* slotTable = table();
    for (size_t i = size_t(key.hash) & mask_; slotTable[i].value; i = (i + 1) & mask_) {
        if (slotTable[i].hash == key.hash && kindArchiveEquals(*slotTable[i].key, key))
            return slotTable[i].value;
    }
    return nullptr;
}

const QString& keyText(const char* key)
{
    // By the literal's address, checked against its characters in case an address is used again.
    thread_local QHash<const char*, QString> texts;
    QString& text = texts[key];
    if (text.isNull() || text != QLatin1StringView(key))
        text = QString::fromLatin1(key);
    return text;
}

const QVariant* find(const QVariantMap& values, const Key& key)
{
    if (const FastLookup* lookup = FastLookup::forMap(values))
        return lookup->find(key);
    const auto it = values.constFind(keyText(key.text));
    return it == values.cend() ? nullptr : &*it;
}

void putText(QVariantMap& values, const char* key, const QString& text)
{
    if (!text.isNull())
        values.insert(keyText(key), text);
}

void put(QVariantMap& values, const char* key, const QVariant& value)
{
    if (value.isValid() && !value.isNull())
        values.insert(keyText(key), value);
}

} // namespace KindArchive
