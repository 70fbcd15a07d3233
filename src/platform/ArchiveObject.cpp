#include "platform/ArchiveObject.h"

#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"

namespace {

// Family name -> the names in it, immutable first.
const QHash<QString, QStringList>& foundationFamilies()
{
    static const QHash<QString, QStringList> families = {
        {QStringLiteral("NSString"), {QStringLiteral("NSString"), QStringLiteral("NSMutableString")}},
        {QStringLiteral("NSNumber"), {QStringLiteral("NSNumber")}},
        {QStringLiteral("NSDecimalNumber"), {QStringLiteral("NSDecimalNumber")}},
        {QStringLiteral("NSDate"), {QStringLiteral("NSDate")}},
        {QStringLiteral("NSData"), {QStringLiteral("NSData"), QStringLiteral("NSMutableData")}},
        {QStringLiteral("NSNull"), {QStringLiteral("NSNull")}},
        {QStringLiteral("NSArray"), {QStringLiteral("NSArray"), QStringLiteral("NSMutableArray")}},
        {QStringLiteral("NSSet"), {QStringLiteral("NSSet"), QStringLiteral("NSMutableSet")}},
        {QStringLiteral("NSDictionary"),
         {QStringLiteral("NSDictionary"), QStringLiteral("NSMutableDictionary")}},
    };
    return families;
}

} // namespace

void ArchivePlaceholder::encodeWithCoder(KeyedArchiver& coder) const
{
    for (const auto& [key, value] : plainValues) {
        switch (value.kind()) {
        case ArchiveValue::Kind::Integer:
            coder.encodeInt64ForKey(value.toInt64(), key);
            break;
        case ArchiveValue::Kind::Real:
            coder.encodeDoubleForKey(value.toDouble(), key);
            break;
        case ArchiveValue::Kind::Boolean:
            coder.encodeBoolForKey(value.toBool(), key);
            break;
        default:
            coder.encodeObjectForKey(value, key);
        }
    }
}

bool ArchivePlaceholder::initWithCoder(KeyedUnarchiver& coder)
{
    // The raw dictionary keeps every key except the class reference, including those whose values
    // are not plain and so are missing from plainValues.
    rawKeys = coder.rawObject();
    rawKeys.remove(QStringLiteral("$class"));
    for (const QString& key : coder.allKeys()) {
        ArchiveValue value = coder.decodePlainValueForKey(key);
        // Nil means there is no plain value to keep, so encodeWithCoder never meets a nil from
        // here.
        if (!value.isNil())
            plainValues.emplace_back(key, std::move(value));
    }
    return true;
}

ArchiveValue ArchivePlaceholder::plainValue(const QString& key) const
{
    for (const auto& [k, v] : plainValues)
        if (k == key)
            return v;
    // A nil value tells the caller that the key was absent or its value not plain.
    return ArchiveValue();
}

ArchiveClassSet& ArchiveClassSet::addFoundation(const QStringList& names)
{
    for (const QString& name : names) {
        Q_ASSERT_X(isFoundationClass(name), "ArchiveClassSet::addFoundation", qPrintable(name));
        foundation_.insert(familyName(name), true);
    }
    return *this;
}

ArchiveClassSet& ArchiveClassSet::add(const QString& className, Factory factory)
{
    factories_.insert(className, factory);
    return *this;
}

ArchiveClassSet& ArchiveClassSet::tolerate(const QStringList& classNames)
{
    for (const QString& name : classNames)
        tolerated_.insert(name, true);
    return *this;
}

QString ArchiveBackReference::archiveClassName() const
{
    // The lock keeps the target alive during the call; once the target is gone the name is empty.
    const auto object = target.lock();
    return object ? object->archiveClassName() : QString();
}

ArchiveClassSet& ArchiveClassSet::readForeignClassesWith(ForeignFactory factory)
{
    foreign_ = factory;
    return *this;
}

ArchiveClassSet& ArchiveClassSet::unite(const ArchiveClassSet& other)
{
    // Where both sets have a factory for the same class name, the one from the other set wins.
    factories_.insert(other.factories_);
    foundation_.insert(other.foundation_);
    tolerated_.insert(other.tolerated_);
    // A set without a foreign factory must not switch off the mode already chosen here.
    if (other.foreign_)
        foreign_ = other.foreign_;
    return *this;
}

bool ArchiveClassSet::isFoundationClass(const QString& name)
{
    return foundationFamilies().contains(familyName(name));
}

QString ArchiveClassSet::familyName(const QString& name)
{
    // The prefix is 9 characters long, so "NSMutableArray" leaves "Array" and becomes "NSArray";
    // any other name is its own family.
    if (name.startsWith(QLatin1String("NSMutable")))
        return QStringLiteral("NS") + name.mid(9);
    return name;
}

bool ArchiveClassSet::allowsFoundation(const QString& name) const
{
    return foundation_.contains(familyName(name));
}

ArchiveClassSet::Factory ArchiveClassSet::factory(const QString& className) const
{
    // Null means the exact name was never added.
    return factories_.value(className, nullptr);
}

bool ArchiveClassSet::tolerates(const QString& className) const
{
    return tolerated_.contains(className);
}
