#include "platform/KeyedArchiver.h"

#include <QSaveFile>
#include <cstring>

namespace {

const QString kClass = QStringLiteral("$class");

uint64_t doubleBits(double d)
{
    uint64_t bits = 0;
    memcpy(&bits, &d, sizeof bits);
    return bits;
}

QStringList chainFor(const QString& name)
{
    if (name == QLatin1String("NSDecimalNumber"))
        return {name, QStringLiteral("NSNumber"), QStringLiteral("NSValue"), QStringLiteral("NSObject")};
    if (name.startsWith(QLatin1String("NSMutable")))
        return {name, QStringLiteral("NS") + name.mid(9), QStringLiteral("NSObject")};
    return {name, QStringLiteral("NSObject")};
}

} // namespace

QByteArray KeyedArchiver::archivedDataWithRootObject(const ArchiveValue& root, QString* error, int maxDepth)
{
    if (root.isNil()) {
        if (error)
            *error = QStringLiteral("There is no object to archive.");
        return QByteArray();
    }
    KeyedArchiver archiver;
    archiver.maxDepth_ = maxDepth;
    archiver.objects_.emplace_back(QStringLiteral("$null"));
    const uint64_t rootUid = archiver.reference(root);
    if (!archiver.error_.isEmpty()) {
        if (error)
            *error = archiver.error_;
        return QByteArray();
    }
    PlistValue top = PlistValue::dictionary({{QStringLiteral("root"), PlistValue(PlistUid{rootUid})}});
    PlistValue plist = PlistValue::dictionary({
        {QStringLiteral("$version"), PlistValue(100000)},
        {QStringLiteral("$archiver"), PlistValue(QStringLiteral("NSKeyedArchiver"))},
        {QStringLiteral("$top"), std::move(top)},
        {QStringLiteral("$objects"), PlistValue::array(std::move(archiver.objects_))},
    });
    return PropertyList::write(plist, PropertyList::Format::Binary, error);
}

bool KeyedArchiver::archiveRootObjectToFile(const ArchiveValue& root, const QString& path, QString* error)
{
    const QByteArray data = archivedDataWithRootObject(root, error);
    if (data.isEmpty())
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        file.cancelWriting();
        return false;
    }
    return true;
}

void KeyedArchiver::fail(const QString& message)
{
    if (error_.isEmpty())
        error_ = message;
}

uint64_t KeyedArchiver::newObject()
{
    objects_.emplace_back();
    return objects_.size() - 1;
}

uint64_t KeyedArchiver::classReference(const QString& name, const QStringList& chain)
{
    if (auto it = classes_.constFind(name); it != classes_.constEnd())
        return *it;
    PlistValue::Array names;
    names.reserve(size_t(chain.size()));
    for (const QString& c : chain)
        names.emplace_back(c);
    const uint64_t uid = newObject();
    objects_[uid] =
        PlistValue::dictionary({{QStringLiteral("$classname"), PlistValue(name)},
                                {QStringLiteral("$classes"), PlistValue::array(std::move(names))}});
    classes_.insert(name, uid);
    return uid;
}

PlistValue KeyedArchiver::references(const std::vector<ArchiveValue>& values)
{
    PlistValue::Array refs;
    refs.reserve(values.size());
    for (const ArchiveValue& v : values)
        refs.emplace_back(PlistUid{reference(v)});
    return PlistValue::array(std::move(refs));
}

uint64_t KeyedArchiver::reference(const ArchiveValue& value)
{
    if (!error_.isEmpty())
        return 0;
    // Plain values are stored in "$objects" as themselves and written once per value.
    const auto unique = [this](auto& table, const auto& key, auto make) -> uint64_t {
        if (auto it = table.constFind(key); it != table.constEnd())
            return *it;
        const uint64_t uid = newObject();
        table.insert(key, uid);
        PlistValue v = make();
        objects_[uid] = std::move(v);
        return uid;
    };
    const auto foundationObject = [this](const QString& name, std::vector<PlistValue::Entry> keys) {
        std::vector<PlistValue::Entry> entries;
        entries.reserve(keys.size() + 1);
        entries.emplace_back(kClass, PlistValue(PlistUid{classReference(name, chainFor(name))}));
        for (auto& e : keys)
            entries.push_back(std::move(e));
        return PlistValue::dictionary(std::move(entries));
    };
    switch (value.kind()) {
    case ArchiveValue::Kind::Nil:
        return 0;
    case ArchiveValue::Kind::String:
        if (!value.isMutable())
            return unique(strings_, value.toString(), [&] { return PlistValue(value.toString()); });
        return unique(mutableStrings_, value.toString(), [&] {
            return foundationObject(QStringLiteral("NSMutableString"),
                                    {{QStringLiteral("NS.string"), PlistValue(value.toString())}});
        });
    case ArchiveValue::Kind::Integer:
        return unique(integers_, value.toInt64(), [&] { return PlistValue(value.toInt64()); });
    case ArchiveValue::Kind::Real:
        return unique(reals_, doubleBits(value.toDouble()), [&] { return PlistValue(value.toDouble()); });
    case ArchiveValue::Kind::Boolean:
        return unique(booleans_, char(value.toBool() ? 1 : 0), [&] { return PlistValue(value.toBool()); });
    case ArchiveValue::Kind::Data: {
        const uint64_t uid = newObject();
        objects_[uid] = value.isMutable()
                            ? foundationObject(QStringLiteral("NSMutableData"),
                                               {{QStringLiteral("NS.data"), PlistValue(value.toData())}})
                            : PlistValue(value.toData());
        return uid;
    }
    case ArchiveValue::Kind::Null:
        return unique(booleans_, char(2), [&] { return foundationObject(QStringLiteral("NSNull"), {}); });
    case ArchiveValue::Kind::Date:
        return unique(dates_, doubleBits(value.toDate().secondsSince2001), [&] {
            return foundationObject(
                QStringLiteral("NSDate"),
                {{QStringLiteral("NS.time"), PlistValue(value.toDate().secondsSince2001)}});
        });
    case ArchiveValue::Kind::Decimal: {
        const Decimal d = value.toDecimal()->compacted();
        return unique(decimals_, d.isNaN() ? QStringLiteral("NaN") : d.toString(), [&] {
            return foundationObject(QStringLiteral("NSDecimalNumber"),
                                    {{QStringLiteral("NS.exponent"), PlistValue(d.exponent())},
                                     {QStringLiteral("NS.length"), PlistValue(d.archiveLength())},
                                     {QStringLiteral("NS.negative"), PlistValue(d.isNaN() || d.isNegative())},
                                     {QStringLiteral("NS.compact"), PlistValue(true)},
                                     {QStringLiteral("NS.mantissa.bo"), PlistValue(1)},
                                     {QStringLiteral("NS.mantissa"), PlistValue(d.archiveMantissa())}});
        });
    }
    case ArchiveValue::Kind::Array:
    case ArchiveValue::Kind::Set:
    case ArchiveValue::Kind::Dictionary:
    case ArchiveValue::Kind::Object:
        return encodeShared(value);
    }
    return 0;
}

uint64_t KeyedArchiver::encodeShared(const ArchiveValue& value)
{
    const void* identity = value.toArray()        ? static_cast<const void*>(value.toArray().get())
                           : value.toSet()        ? static_cast<const void*>(value.toSet().get())
                           : value.toDictionary() ? static_cast<const void*>(value.toDictionary().get())
                                                  : static_cast<const void*>(value.toObject().get());
    if (auto it = byIdentity_.constFind(identity); it != byIdentity_.constEnd())
        return *it;
    if (depth_ >= maxDepth_) {
        fail(QStringLiteral("The objects to archive nest deeper than %1 levels.").arg(maxDepth_));
        return 0;
    }
    // The UID is taken before the contents are encoded, so a reference back to this object finds it.
    const uint64_t uid = newObject();
    byIdentity_.insert(identity, uid);
    ++depth_;
    const QString name = value.archiveClassName();
    PlistValue object;
    if (const auto object_ = value.toObject()) {
        std::vector<PlistValue::Entry> keys;
        keys.reserve(24);
        keys.emplace_back(kClass, PlistValue(PlistUid{classReference(name, object_->archiveClassChain())}));
        frames_.push_back(PlistValue::dictionary(std::move(keys)));
        object_->encodeWithCoder(*this);
        object = std::move(frames_.back());
        frames_.pop_back();
    } else {
        std::vector<PlistValue::Entry> entries;
        entries.emplace_back(kClass, PlistValue(PlistUid{classReference(name, chainFor(name))}));
        if (const auto dictionary = value.toDictionary()) {
            std::vector<ArchiveValue> keys, values;
            keys.reserve(dictionary->entries.size());
            values.reserve(dictionary->entries.size());
            for (const auto& [k, v] : dictionary->entries) {
                keys.push_back(k);
                values.push_back(v);
            }
            entries.emplace_back(QStringLiteral("NS.keys"), references(keys));
            entries.emplace_back(QStringLiteral("NS.objects"), references(values));
        } else {
            entries.emplace_back(QStringLiteral("NS.objects"), references(value.elements()));
        }
        object = PlistValue::dictionary(std::move(entries));
    }
    --depth_;
    objects_[uid] = std::move(object);
    return uid;
}

void KeyedArchiver::put(const QString& key, PlistValue value)
{
    if (frames_.empty()) {
        fail(QStringLiteral("A value for \"%1\" was encoded outside of an object.").arg(key));
        return;
    }
    frames_.back().insert(key, std::move(value));
}

void KeyedArchiver::encodeObjectForKey(const ArchiveValue& object, const QString& key)
{
    if (!object.isNil())
        put(key, PlistValue(PlistUid{reference(object)}));
}

void KeyedArchiver::encodeStringForKey(const QString& text, const QString& key)
{
    encodeObjectForKey(ArchiveValue(text), key);
}

void KeyedArchiver::encodeMutableStringForKey(const QString& text, const QString& key)
{
    encodeObjectForKey(ArchiveValue(text, true), key);
}

void KeyedArchiver::encodeIntForKey(int value, const QString& key)
{
    put(key, PlistValue(value));
}

void KeyedArchiver::encodeInt64ForKey(int64_t value, const QString& key)
{
    put(key, PlistValue(value));
}

void KeyedArchiver::encodeBoolForKey(bool value, const QString& key)
{
    put(key, PlistValue(value));
}

void KeyedArchiver::encodeDoubleForKey(double value, const QString& key)
{
    put(key, PlistValue(value));
}

void KeyedArchiver::encodeDateForKey(const QDateTime& moment, const QString& key)
{
    encodeObjectForKey(ArchiveValue::fromDateTime(moment), key);
}

void KeyedArchiver::encodeDataForKey(const QByteArray& data, const QString& key)
{
    encodeObjectForKey(ArchiveValue::data(data), key);
}

void KeyedArchiver::encodeBytesForKey(const QByteArray& bytes, const QString& key)
{
    put(key, PlistValue(bytes));
}

void KeyedArchiver::encodeDecimalForKey(const Decimal& value, const QString& key)
{
    encodeObjectForKey(ArchiveValue(value), key);
}
