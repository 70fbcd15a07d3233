#include "platform/KeyedUnarchiver.h"

#include <QFile>
#include <limits>

namespace {

const QString kClass = QStringLiteral("$class");

const PlistValue& noValue()
{
    static const PlistValue none;
    return none;
}

bool isPlainScalar(const PlistValue& v)
{
    switch (v.type()) {
    case PlistValue::Type::String:
    case PlistValue::Type::Integer:
    case PlistValue::Type::UnsignedInteger:
    case PlistValue::Type::Real:
    case PlistValue::Type::Boolean:
    case PlistValue::Type::Data:
    case PlistValue::Type::Date:
        return true;
    default:
        return false;
    }
}

ArchiveValue plainValue(const PlistValue& v)
{
    switch (v.type()) {
    case PlistValue::Type::String:
        return ArchiveValue(v.toString());
    case PlistValue::Type::Integer:
        return ArchiveValue(v.toInt64());
    case PlistValue::Type::UnsignedInteger: // beyond the signed range: kept as its nearest real
        return ArchiveValue(v.toDouble());
    case PlistValue::Type::Real:
        return ArchiveValue(v.toDouble());
    case PlistValue::Type::Boolean:
        return ArchiveValue(v.toBool());
    case PlistValue::Type::Data:
        return ArchiveValue::data(v.toData());
    case PlistValue::Type::Date:
        return ArchiveValue(v.toDate());
    default:
        return ArchiveValue();
    }
}

QString plainClassName(const PlistValue& v)
{
    switch (v.type()) {
    case PlistValue::Type::String:
        return QStringLiteral("NSString");
    case PlistValue::Type::Data:
        return QStringLiteral("NSData");
    case PlistValue::Type::Date:
        return QStringLiteral("NSDate");
    default:
        return QStringLiteral("NSNumber");
    }
}

} // namespace

ArchiveValue KeyedUnarchiver::unarchivedObjectOfClasses(const ArchiveClassSet& classes,
                                                        const QByteArray& data, QString* error,
                                                        const ArchiveLimits& limits)
{
    KeyedUnarchiver unarchiver(classes, limits);
    ArchiveValue root = unarchiver.run(data);
    if (unarchiver.hasFailed()) {
        if (error)
            *error = unarchiver.error_;
        return ArchiveValue();
    }
    return root;
}

ArchiveValue KeyedUnarchiver::unarchivedObjectFromFile(const ArchiveClassSet& classes, const QString& path,
                                                       QString* error, const ArchiveLimits& limits)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return ArchiveValue();
    }
    if (file.size() > limits.maxBytes) {
        if (error)
            *error =
                QStringLiteral("%1: the archive is larger than %2 bytes.").arg(path).arg(limits.maxBytes);
        return ArchiveValue();
    }
    QString message;
    ArchiveValue root = unarchivedObjectOfClasses(classes, file.readAll(), &message, limits);
    if (root.isNil() && error)
        *error = QStringLiteral("%1: %2").arg(path, message);
    return root;
}

ArchiveValue KeyedUnarchiver::fail(const QString& message)
{
    if (error_.isEmpty())
        error_ = message;
    return ArchiveValue();
}

void KeyedUnarchiver::failWithError(const QString& message)
{
    fail(message.isEmpty() ? QStringLiteral("An object of the archive refused its contents.") : message);
}

ArchiveValue KeyedUnarchiver::run(const QByteArray& data)
{
    if (data.size() > limits_.maxBytes)
        return fail(QStringLiteral("The archive is larger than %1 bytes.").arg(limits_.maxBytes));
    PlistLimits plistLimits;
    plistLimits.maxBytes = limits_.maxBytes;
    plistLimits.maxObjects = std::max<qint64>(limits_.maxBytes, 64); // each object takes at least a byte
    plistLimits.maxDepth = 16; // a keyed archive nests by reference, never deeply in place
    QString plistError;
    std::optional<PlistValue> plist = PropertyList::read(data, &plistError, plistLimits);
    if (!plist)
        return fail(QStringLiteral("The archive is not readable: %1").arg(plistError));
    root_ = std::move(*plist);
    if (root_.value(QStringLiteral("$archiver")).toString() != QLatin1String("NSKeyedArchiver"))
        return fail(QStringLiteral("The data is not a keyed archive."));
    const PlistValue& objects = root_.value(QStringLiteral("$objects"));
    const std::optional<PlistUid> top =
        root_.value(QStringLiteral("$top")).value(QStringLiteral("root")).toUid();
    if (!objects.isArray() || !top)
        return fail(QStringLiteral("The keyed archive lacks its objects or its root."));
    objects_ = &objects.items();
    if (qint64(objects_->size()) > limits_.maxObjects)
        return fail(QStringLiteral("The archive holds more than %1 objects.").arg(limits_.maxObjects));
    decoded_.resize(objects_->size());
    state_.assign(objects_->size(), 0);
    ArchiveValue result = decodeReference(top->value);
    if (result.isNil() && !hasFailed())
        fail(QStringLiteral("The archive holds no root object."));
    // Dropping the table frees every object not reachable from the result, and all of them on failure.
    decoded_.clear();
    return hasFailed() ? ArchiveValue() : result;
}

ArchiveValue KeyedUnarchiver::decodeReference(uint64_t uid)
{
    if (hasFailed())
        return ArchiveValue();
    if (uid >= objects_->size())
        return fail(QStringLiteral("The archive refers to object %1, past its %2 objects.")
                        .arg(uid)
                        .arg(objects_->size()));
    if (uid == 0)
        return ArchiveValue(); // "$null"
    if (state_[uid] == 2)
        return decoded_[uid];
    if (state_[uid] == 1) {
        // A stored object still being decoded: the reference back to it gets the object itself.
        if (decoded_[uid].kind() == ArchiveValue::Kind::Object)
            return decoded_[uid];
        return fail(QStringLiteral("Object %1 of the archive contains itself.").arg(uid));
    }
    if (depth_ >= limits_.maxDepth)
        return fail(QStringLiteral("The archive nests objects deeper than %1 levels.").arg(limits_.maxDepth));
    state_[uid] = 1;
    ++depth_;
    ArchiveValue value = decodeObjectAt(uid, (*objects_)[uid]);
    --depth_;
    if (hasFailed())
        return ArchiveValue();
    decoded_[uid] = value;
    state_[uid] = 2;
    return value;
}

bool KeyedUnarchiver::requireFoundation(const QString& name)
{
    if (classes_.allowsFoundation(name))
        return true;
    fail(QStringLiteral("The archive holds an object of class %1, which is not allowed here.").arg(name));
    return false;
}

ArchiveValue KeyedUnarchiver::decodeObjectAt(uint64_t uid, const PlistValue& stored)
{
    if (isPlainScalar(stored))
        return requireFoundation(plainClassName(stored)) ? plainValue(stored) : ArchiveValue();
    if (!stored.isDictionary() || !stored.contains(kClass))
        return fail(QStringLiteral("Object %1 of the archive is not an archived object.").arg(uid));
    const ClassInfo* info = classOf(uid, stored);
    if (!info)
        return ArchiveValue();
    if (ArchiveClassSet::isFoundationClass(info->name)) {
        if (!requireFoundation(info->name))
            return ArchiveValue();
        return decodeFoundation(uid, ArchiveClassSet::familyName(info->name), info->name, stored);
    }
    if (!classes_.factory(info->name) && !classes_.tolerates(info->name))
        return fail(QStringLiteral("The archive holds an object of class %1, which is not allowed here.")
                        .arg(info->name));
    return decodeStoredObject(uid, *info, stored);
}

const KeyedUnarchiver::ClassInfo* KeyedUnarchiver::classOf(uint64_t uid, const PlistValue& dict)
{
    const std::optional<PlistUid> classUid = dict.value(kClass).toUid();
    if (!classUid || classUid->value == 0 || classUid->value >= objects_->size()) {
        fail(QStringLiteral("Object %1 of the archive has no valid class reference.").arg(uid));
        return nullptr;
    }
    if (auto it = classInfo_.find(classUid->value); it != classInfo_.end())
        return &it->second;
    const PlistValue& description = (*objects_)[classUid->value];
    const PlistValue& name = description.value(QStringLiteral("$classname"));
    const PlistValue& chain = description.value(QStringLiteral("$classes"));
    if (!name.isString() || description.contains(kClass) || (!chain.isNone() && !chain.isArray())) {
        fail(QStringLiteral("The class description of object %1 of the archive is damaged.").arg(uid));
        return nullptr;
    }
    ClassInfo info{name.toString(), {}};
    for (const PlistValue& c : chain.items()) {
        if (!c.isString() || info.chain.contains(c.toString()) || info.chain.size() >= 64) {
            fail(QStringLiteral("The class chain of %1 in the archive is damaged or repeats itself.")
                     .arg(info.name));
            return nullptr;
        }
        info.chain.append(c.toString());
    }
    if (info.chain.isEmpty())
        info.chain = QStringList{info.name, QStringLiteral("NSObject")};
    return &classInfo_.emplace(classUid->value, std::move(info)).first->second;
}

std::vector<ArchiveValue> KeyedUnarchiver::decodeReferences(const PlistValue& list, const QString& className)
{
    std::vector<ArchiveValue> values;
    if (!list.isArray()) {
        fail(QStringLiteral("A %1 of the archive lacks its elements.").arg(className));
        return values;
    }
    values.reserve(list.items().size());
    for (const PlistValue& item : list.items()) {
        const std::optional<PlistUid> ref = item.toUid();
        if (!ref) {
            values.push_back(plainValue(item)); // written in place by some writers
            if (values.back().isNil() && !hasFailed())
                fail(QStringLiteral("A %1 of the archive holds an element that is not an object.")
                         .arg(className));
        } else if (ref->value < state_.size() && state_[ref->value] == 1) {
            // A collection owns its elements: one that leads back to an object still being decoded would
            // be an ownership cycle, which cannot be held.
            fail(QStringLiteral("A %1 of the archive contains an object that contains the %1.")
                     .arg(className));
        } else {
            values.push_back(decodeReference(ref->value));
        }
        if (hasFailed())
            return {};
    }
    return values;
}

ArchiveValue KeyedUnarchiver::decodeFoundation(uint64_t uid, const QString& family, const QString& name,
                                               const PlistValue& dict)
{
    const bool isMutable = name.startsWith(QLatin1String("NSMutable"));
    const auto inlineOrReferenced = [&](QAnyStringView key) -> ArchiveValue {
        const PlistValue& v = dict.value(key);
        return v.isUid() ? decodeReference(v.toUid()->value) : plainValue(v);
    };
    if (family == QLatin1String("NSArray") || family == QLatin1String("NSSet")) {
        std::vector<ArchiveValue> items = decodeReferences(dict.value(QStringLiteral("NS.objects")), name);
        if (hasFailed())
            return ArchiveValue();
        if (family == QLatin1String("NSArray"))
            return ArchiveValue(ArchiveArray::make(std::move(items), isMutable));
        return ArchiveValue(ArchiveSet::make(std::move(items), isMutable));
    }
    if (family == QLatin1String("NSDictionary")) {
        std::vector<ArchiveValue> keys = decodeReferences(dict.value(QStringLiteral("NS.keys")), name);
        std::vector<ArchiveValue> values = decodeReferences(dict.value(QStringLiteral("NS.objects")), name);
        if (hasFailed())
            return ArchiveValue();
        if (keys.size() != values.size())
            return fail(QStringLiteral("A %1 of the archive has %2 keys for %3 values.")
                            .arg(name)
                            .arg(keys.size())
                            .arg(values.size()));
        auto dictionary = ArchiveDictionary::make(isMutable);
        dictionary->entries.reserve(keys.size());
        for (size_t i = 0; i < keys.size(); ++i)
            dictionary->entries.emplace_back(std::move(keys[i]), std::move(values[i]));
        return ArchiveValue(dictionary);
    }
    if (family == QLatin1String("NSString")) {
        const ArchiveValue text = inlineOrReferenced(QStringLiteral("NS.string"));
        if (text.kind() != ArchiveValue::Kind::String)
            return fail(QStringLiteral("A %1 of the archive (object %2) has no text.").arg(name).arg(uid));
        return ArchiveValue(text.toString(), isMutable);
    }
    if (family == QLatin1String("NSData")) {
        const ArchiveValue data = inlineOrReferenced(QStringLiteral("NS.data"));
        if (data.kind() != ArchiveValue::Kind::Data)
            return fail(QStringLiteral("A %1 of the archive (object %2) has no bytes.").arg(name).arg(uid));
        return ArchiveValue::data(data.toData(), isMutable);
    }
    if (family == QLatin1String("NSDate")) {
        const PlistValue& time = dict.value(QStringLiteral("NS.time"));
        if (time.type() != PlistValue::Type::Real && !time.isInteger())
            return fail(QStringLiteral("An NSDate of the archive (object %1) has no time.").arg(uid));
        return ArchiveValue(PlistDate{time.toDouble()});
    }
    if (family == QLatin1String("NSNull"))
        return ArchiveValue::null();
    if (family == QLatin1String("NSDecimalNumber")) {
        const PlistValue& exponent = dict.value(QStringLiteral("NS.exponent"));
        const PlistValue& length = dict.value(QStringLiteral("NS.length"));
        const PlistValue& mantissa = dict.value(QStringLiteral("NS.mantissa"));
        const PlistValue& order = dict.value(QStringLiteral("NS.mantissa.bo"));
        std::optional<Decimal> d;
        if (exponent.isInteger() && length.isInteger() && mantissa.type() == PlistValue::Type::Data &&
            exponent.toInt64() >= Decimal::minExponent && exponent.toInt64() <= Decimal::maxExponent &&
            length.toInt64() >= 0 && length.toInt64() <= 8)
            d = Decimal::fromArchive(mantissa.toData(), int(exponent.toInt64()), int(length.toInt64()),
                                     dict.value(QStringLiteral("NS.negative")).toBool(),
                                     order.toInt64(1) == 1);
        if (!d)
            return fail(QStringLiteral("An NSDecimalNumber of the archive (object %1) is damaged.").arg(uid));
        return ArchiveValue(*d);
    }
    return fail(QStringLiteral("An %1 of the archive (object %2) has a form this program does not read.")
                    .arg(name)
                    .arg(uid));
}

ArchiveValue KeyedUnarchiver::decodeStoredObject(uint64_t uid, const ClassInfo& info, const PlistValue& dict)
{
    std::shared_ptr<ArchiveObject> object;
    if (ArchiveClassSet::Factory factory = classes_.factory(info.name)) {
        object = factory();
    } else {
        auto placeholder = std::make_shared<ArchivePlaceholder>();
        placeholder->className = info.name;
        placeholder->classChain = info.chain;
        object = placeholder;
    }
    decoded_[uid] = ArchiveValue(object); // registered before its keys, so references back find it
    current_.push_back(&dict);
    const bool ok = object->initWithCoder(*this);
    current_.pop_back();
    if (!ok)
        failWithError(QStringLiteral("The %1 of the archive (object %2) could not be decoded.")
                          .arg(info.name)
                          .arg(uid));
    return hasFailed() ? ArchiveValue() : ArchiveValue(object);
}

const PlistValue& KeyedUnarchiver::currentValue(QAnyStringView key) const
{
    return current_.empty() ? noValue() : current_.back()->value(key);
}

const PlistValue& KeyedUnarchiver::rawObject() const
{
    return current_.empty() ? noValue() : *current_.back();
}

bool KeyedUnarchiver::containsValueForKey(QAnyStringView key) const
{
    return !currentValue(key).isNone();
}

QStringList KeyedUnarchiver::allKeys() const
{
    QStringList keys;
    for (const PlistValue::Entry& e : rawObject().entries())
        if (e.first != kClass)
            keys.append(e.first);
    return keys;
}

ArchiveValue KeyedUnarchiver::decodeValue(const PlistValue& value)
{
    if (const std::optional<PlistUid> uid = value.toUid())
        return decodeReference(uid->value);
    return plainValue(value);
}

ArchiveValue KeyedUnarchiver::decodeObjectForKey(QAnyStringView key)
{
    return decodeValue(currentValue(key));
}

ArchiveValue KeyedUnarchiver::decodePlainValueForKey(QAnyStringView key)
{
    const PlistValue& v = currentValue(key);
    if (const std::optional<PlistUid> uid = v.toUid()) {
        if (uid->value == 0 || uid->value >= objects_->size() || !isPlainScalar((*objects_)[uid->value]))
            return ArchiveValue();
        return plainValue((*objects_)[uid->value]);
    }
    return plainValue(v);
}

QString KeyedUnarchiver::decodeStringForKey(QAnyStringView key)
{
    return decodeObjectForKey(key).toString();
}

int KeyedUnarchiver::decodeIntForKey(QAnyStringView key)
{
    const int64_t v = decodeInt64ForKey(key);
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) {
        failWithError(
            QStringLiteral("The value of \"%1\" in the archive does not fit 32 bits.").arg(key.toString()));
        return 0;
    }
    return int(v);
}

int64_t KeyedUnarchiver::decodeInt64ForKey(QAnyStringView key)
{
    return decodeObjectForKey(key).toInt64();
}

bool KeyedUnarchiver::decodeBoolForKey(QAnyStringView key)
{
    return decodeObjectForKey(key).toBool();
}

double KeyedUnarchiver::decodeDoubleForKey(QAnyStringView key)
{
    return decodeObjectForKey(key).toDouble();
}

QDateTime KeyedUnarchiver::decodeDateForKey(QAnyStringView key)
{
    return decodeObjectForKey(key).toDateTime();
}

QByteArray KeyedUnarchiver::decodeDataForKey(QAnyStringView key)
{
    return decodeObjectForKey(key).toData();
}

std::optional<Decimal> KeyedUnarchiver::decodeDecimalForKey(QAnyStringView key)
{
    const ArchiveValue v = decodeObjectForKey(key);
    if (v.kind() == ArchiveValue::Kind::Real)
        return Decimal::fromDouble(v.toDouble()); // an amount an earlier edition stored as a double
    return v.toDecimal();
}
