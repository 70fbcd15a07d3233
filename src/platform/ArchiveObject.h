// What a stored class of the program implements to live in a keyed archive, and the allow-list of classes a
// reader accepts.
//
// A stored class derives from ArchiveObject, names its class and class chain as the archive writes them,
// encodes its fields in encodeWithCoder and decodes them in initWithCoder. Reading is two-phase: the
// unarchiver first makes the object empty (the factory in the allow-list), registers it under its UID, then
// calls initWithCoder. So a reference back to an object still being decoded resolves to that same object
// and cycles read correctly. Hold such back references as std::weak_ptr (as every back reference of the
// model is): a strong back reference would be an ownership cycle that never frees.
//
// Example:
//     class BenGroup : public ArchiveObject {
//     public:
//         static QString staticArchiveClassName() { return QStringLiteral("BenGroup"); }
//         QString archiveClassName() const override { return staticArchiveClassName(); }
//         void encodeWithCoder(KeyedArchiver& coder) const override { coder.encodeStringForKey(name, "name");
//         } bool initWithCoder(KeyedUnarchiver& coder) override { name = coder.decodeStringForKey("name");
//         return true; } QString name;
//     };
//     static const ArchiveClassSet classes = ArchiveClassSet().add<BenGroup>().addFoundation({"NSString"});
#pragma once

#include "platform/ArchiveValue.h"

#include <QHash>
#include <QStringList>
#include <functional>

class KeyedArchiver;
class KeyedUnarchiver;

class ArchiveObject
{
public:
    virtual ~ArchiveObject() = default;
    // The class name written as "$classname".
    virtual QString archiveClassName() const = 0;
    // The class chain written as "$classes": the class, its ancestors, "NSObject" last.
    virtual QStringList archiveClassChain() const { return {archiveClassName(), QStringLiteral("NSObject")}; }
    virtual void encodeWithCoder(KeyedArchiver& coder) const = 0;
    // Fills the object made by its factory. False (or coder.failWithError) refuses the whole archive.
    virtual bool initWithCoder(KeyedUnarchiver& coder) = 0;
    // While KeyedArchiver::snapshotOfGraph copies a graph: a class whose objects are copied by the tens of
    // thousands may make the copy itself instead of having its encode calls recorded. makeSnapshotCopy
    // gives the copy empty (known before it is filled, so that a reference back to the object finds it);
    // fillSnapshotCopy fills it, passing what it refers to through coder.snapshotValue and encoding
    // nothing. The copy's encodeWithCoder must make the calls this object's would have made. Null (the
    // default): the calls are recorded.
    virtual std::shared_ptr<ArchiveObject> makeSnapshotCopy(const QString& className,
                                                            const QStringList& classChain) const
    {
        Q_UNUSED(className);
        Q_UNUSED(classChain);
        return nullptr;
    }
    virtual void fillSnapshotCopy(ArchiveObject& copy, KeyedArchiver& coder) const
    {
        Q_UNUSED(copy);
        Q_UNUSED(coder);
    }
};

// An object of a class the reader tolerates without knowing it (a class of an earlier edition). It keeps
// its class, the raw archive keys (references unresolved) and, for keys whose value is a plain text,
// number, date or data, that value. It does nothing; written again, it keeps only those plain values.
class ArchivePlaceholder : public ArchiveObject
{
public:
    QString archiveClassName() const override { return className; }
    QStringList archiveClassChain() const override { return classChain; }
    void encodeWithCoder(KeyedArchiver& coder) const override;
    bool initWithCoder(KeyedUnarchiver& coder) override;

    QString className;
    QStringList classChain;
    PlistValue rawKeys; // the object's dictionary as stored, without "$class"
    std::vector<std::pair<QString, ArchiveValue>> plainValues;
    ArchiveValue plainValue(const QString& key) const;
};

// In the foreign-class mode (ArchiveClassSet::readForeignClassesWith): a reference to an object still being
// decoded, met inside it. The object that holds it does not own what it points to (the object is owned
// higher up the graph), so a cycle of another program's archive reads without an ownership ring.
class ArchiveBackReference : public ArchiveObject
{
public:
    QString archiveClassName() const override;
    void encodeWithCoder(KeyedArchiver&) const override {}
    bool initWithCoder(KeyedUnarchiver&) override { return true; }

    std::weak_ptr<ArchiveObject> target;
};

// The classes a reader accepts, each with what builds it. Foundation classes are built in; a mutable and an
// immutable name of the same family accept each other ("NSArray" also admits "NSMutableArray" and back),
// since earlier editions wrote either. Each reader keeps its set in a function-local static.
class ArchiveClassSet
{
public:
    using Factory = std::shared_ptr<ArchiveObject> (*)();
    using ForeignFactory = std::shared_ptr<ArchiveObject> (*)(const QString& className);

    // NSString, NSMutableString, NSNumber, NSDecimalNumber, NSDate, NSData, NSMutableData, NSNull,
    // NSArray, NSMutableArray, NSSet, NSMutableSet, NSDictionary, NSMutableDictionary.
    ArchiveClassSet& addFoundation(const QStringList& names);
    ArchiveClassSet& add(const QString& className, Factory factory);
    template <typename T> ArchiveClassSet& add()
    {
        return add(T::staticArchiveClassName(),
                   [] { return std::shared_ptr<ArchiveObject>(std::make_shared<T>()); });
    }
    // Classes read as ArchivePlaceholder instead of being refused.
    ArchiveClassSet& tolerate(const QStringList& classNames);
    ArchiveClassSet& unite(const ArchiveClassSet& other);
    // The foreign-class mode, for archives another program wrote of its own classes: every class outside
    // Foundation's value classes is read by an object `factory` makes for its name (nothing else is built
    // from a name in the file); an object met again while it is still being decoded is given as an
    // ArchiveBackReference; and the root is the archive's first top-level key as stored, whatever its name.
    ArchiveClassSet& readForeignClassesWith(ForeignFactory factory);
    ForeignFactory foreignFactory() const { return foreign_; }

    static bool isFoundationClass(const QString& name);
    // The family name shared by a mutable and an immutable class ("NSMutableArray" -> "NSArray").
    static QString familyName(const QString& name);
    bool allowsFoundation(const QString& name) const;
    Factory factory(const QString& className) const;
    bool tolerates(const QString& className) const;

private:
    QHash<QString, Factory> factories_;
    QHash<QString, bool> foundation_; // by family name
    QHash<QString, bool> tolerated_;
    ForeignFactory foreign_ = nullptr;
};

// Bounds for archives from outside.
struct ArchiveLimits
{
    qint64 maxBytes = 256 * 1024 * 1024;
    qint64 maxObjects = 10 * 1000 * 1000;
    int maxDepth = 200; // objects inside objects
};
