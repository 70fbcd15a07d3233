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

KeyedArchiver::KeyedArchiver() : writer_(std::make_unique<ArchiveBinaryPlistWriter>(4, 1 << 20)) {}

KeyedArchiver::~KeyedArchiver() = default;

QByteArray KeyedArchiver::archivedDataWithRootObject(const ArchiveValue& root, QString* error, int maxDepth)
{
    if (root.isNil()) {
        if (error)
            *error = QStringLiteral("There is no object to archive.");
        return QByteArray();
    }
    KeyedArchiver archiver;
    archiver.maxDepth_ = maxDepth;
    archiver.objects_.push_back(archiver.writer_->string(QStringLiteral("$null")));
    const uint64_t rootUid = archiver.reference(root);
    if (!archiver.error_.isEmpty()) {
        if (error)
            *error = archiver.error_;
        return QByteArray();
    }
    ArchiveBinaryPlistWriter& w = *archiver.writer_;
    const uint32_t objects = w.array(archiver.objects_);
    const uint32_t top = w.dictionary({{w.string(QStringLiteral("root")), w.uid(rootUid)}});
    const uint32_t plist = w.dictionary({
        {w.string(QStringLiteral("$version")), w.integer(100000)},
        {w.string(QStringLiteral("$archiver")), w.string(QStringLiteral("NSKeyedArchiver"))},
        {w.string(QStringLiteral("$top")), top},
        {w.string(QStringLiteral("$objects")), objects},
    });
    return w.finish(plist);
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
    objects_.push_back(0);
    return objects_.size() - 1;
}

uint64_t KeyedArchiver::classReference(const QString& name, const QStringList& chain)
{
    if (auto it = classes_.constFind(name); it != classes_.constEnd())
        return *it;
    std::vector<uint32_t> names;
    names.reserve(size_t(chain.size()));
    for (const QString& c : chain)
        names.push_back(writer_->string(c));
    const uint64_t uid = newObject();
    objects_[uid] =
        writer_->dictionary({{writer_->string(QStringLiteral("$classname")), writer_->string(name)},
                             {writer_->string(QStringLiteral("$classes")), writer_->array(names)}});
    classes_.insert(name, uid);
    return uid;
}

uint32_t KeyedArchiver::foundationObject(const QString& name, Frame keys)
{
    keys.insert(keys.begin(), {writer_->string(kClass), writer_->uid(classReference(name, chainFor(name)))});
    return writer_->dictionary(keys);
}

uint32_t KeyedArchiver::references(const std::vector<ArchiveValue>& values)
{
    std::vector<uint32_t> refs;
    refs.reserve(values.size());
    for (const ArchiveValue& v : values)
        refs.push_back(writer_->uid(reference(v)));
    return writer_->array(refs);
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
        const uint32_t written = make();
        objects_[uid] = written;
        return uid;
    };
    ArchiveBinaryPlistWriter& w = *writer_;
    switch (value.kind()) {
    case ArchiveValue::Kind::Nil:
        return 0;
    case ArchiveValue::Kind::String:
        if (!value.isMutable())
            return unique(strings_, value.toString(), [&] { return w.string(value.toString()); });
        return unique(mutableStrings_, value.toString(), [&] {
            return foundationObject(QStringLiteral("NSMutableString"),
                                    {{w.string(QStringLiteral("NS.string")), w.string(value.toString())}});
        });
    case ArchiveValue::Kind::Integer:
        return unique(integers_, value.toInt64(), [&] { return w.integer(value.toInt64()); });
    case ArchiveValue::Kind::Real:
        return unique(reals_, doubleBits(value.toDouble()), [&] { return w.real(value.toDouble()); });
    case ArchiveValue::Kind::Boolean:
        return unique(booleans_, char(value.toBool() ? 1 : 0), [&] { return w.boolean(value.toBool()); });
    case ArchiveValue::Kind::Data: {
        const uint64_t uid = newObject();
        const uint32_t written =
            value.isMutable()
                ? foundationObject(QStringLiteral("NSMutableData"),
                                   {{w.string(QStringLiteral("NS.data")), w.data(value.toData())}})
                : w.data(value.toData());
        objects_[uid] = written;
        return uid;
    }
    case ArchiveValue::Kind::Null:
        return unique(booleans_, char(2), [&] { return foundationObject(QStringLiteral("NSNull"), {}); });
    case ArchiveValue::Kind::Date:
        return unique(dates_, doubleBits(value.toDate().secondsSince2001), [&] {
            return foundationObject(QStringLiteral("NSDate"), {{w.string(QStringLiteral("NS.time")),
                                                                w.real(value.toDate().secondsSince2001)}});
        });
    case ArchiveValue::Kind::Decimal: {
        const Decimal d = value.toDecimal()->compacted();
        return unique(decimals_, d.isNaN() ? QStringLiteral("NaN") : d.toString(), [&] {
            return foundationObject(
                QStringLiteral("NSDecimalNumber"),
                {{w.string(QStringLiteral("NS.exponent")), w.integer(d.exponent())},
                 {w.string(QStringLiteral("NS.length")), w.integer(d.archiveLength())},
                 {w.string(QStringLiteral("NS.negative")), w.boolean(d.isNaN() || d.isNegative())},
                 {w.string(QStringLiteral("NS.compact")), w.boolean(true)},
                 {w.string(QStringLiteral("NS.mantissa.bo")), w.integer(1)},
                 {w.string(QStringLiteral("NS.mantissa")), w.data(d.archiveMantissa())}});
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
    uint32_t written = 0;
    if (const auto object = value.toObject()) {
        Frame frame;
        frame.reserve(24);
        frame.emplace_back(writer_->string(kClass),
                           writer_->uid(classReference(name, object->archiveClassChain())));
        frames_.push_back(std::move(frame));
        object->encodeWithCoder(*this);
        written = writer_->dictionary(frames_.back());
        frames_.pop_back();
    } else if (const auto dictionary = value.toDictionary()) {
        std::vector<ArchiveValue> keys, values;
        keys.reserve(dictionary->entries.size());
        values.reserve(dictionary->entries.size());
        for (const auto& [k, v] : dictionary->entries) {
            keys.push_back(k);
            values.push_back(v);
        }
        const uint32_t keyRefs = references(keys);
        const uint32_t valueRefs = references(values);
        written = foundationObject(name, {{writer_->string(QStringLiteral("NS.keys")), keyRefs},
                                          {writer_->string(QStringLiteral("NS.objects")), valueRefs}});
    } else {
        const uint32_t refs = references(value.elements());
        written = foundationObject(name, {{writer_->string(QStringLiteral("NS.objects")), refs}});
    }
    --depth_;
    objects_[uid] = written;
    return uid;
}

void KeyedArchiver::put(QAnyStringView key, uint32_t value)
{
    if (frames_.empty()) {
        fail(QStringLiteral("A value for \"%1\" was encoded outside of an object.").arg(key.toString()));
        return;
    }
    const uint32_t keyRef = writer_->string(key.toString());
    for (auto& entry : frames_.back())
        if (entry.first == keyRef) { // the same key again replaces the value
            entry.second = value;
            return;
        }
    frames_.back().emplace_back(keyRef, value);
}

void KeyedArchiver::encodeObjectForKey(const ArchiveValue& object, QAnyStringView key)
{
    if (!object.isNil())
        put(key, writer_->uid(reference(object)));
}

void KeyedArchiver::encodeStringForKey(const QString& text, QAnyStringView key)
{
    encodeObjectForKey(ArchiveValue(text), key);
}

void KeyedArchiver::encodeMutableStringForKey(const QString& text, QAnyStringView key)
{
    encodeObjectForKey(ArchiveValue(text, true), key);
}

void KeyedArchiver::encodeIntForKey(int value, QAnyStringView key)
{
    put(key, writer_->integer(value));
}

void KeyedArchiver::encodeInt64ForKey(int64_t value, QAnyStringView key)
{
    put(key, writer_->integer(value));
}

void KeyedArchiver::encodeBoolForKey(bool value, QAnyStringView key)
{
    put(key, writer_->boolean(value));
}

void KeyedArchiver::encodeDoubleForKey(double value, QAnyStringView key)
{
    put(key, writer_->real(value));
}

void KeyedArchiver::encodeDateForKey(const QDateTime& moment, QAnyStringView key)
{
    encodeObjectForKey(ArchiveValue::fromDateTime(moment), key);
}

void KeyedArchiver::encodeDataForKey(const QByteArray& data, QAnyStringView key)
{
    encodeObjectForKey(ArchiveValue::data(data), key);
}

void KeyedArchiver::encodeBytesForKey(const QByteArray& bytes, QAnyStringView key)
{
    put(key, writer_->data(bytes));
}

void KeyedArchiver::encodeDecimalForKey(const Decimal& value, QAnyStringView key)
{
    encodeObjectForKey(ArchiveValue(value), key);
}
