// A stored object whose class this program keeps without working with it yet: every key of the object is
// read (objects through the reader's allow-list) and written back unchanged, in its order and form (a value
// stored in the object itself stays there, a referenced object stays referenced). So a binder keeps the
// parts that later subsystems own (bills index, an earlier edition's
// e-documents) through any number of saves, and those subsystems take the values over by key.
//
// A key whose value is an object that contains the record (the record itself, or one it lies inside, as a
// crafted file can have it) holds that object without owning it: the two would otherwise keep each other
// alive forever. It is written back as the same object while that object lives.
//
// The kept classes below derive from it; each names its class as the earlier editions wrote it and gives a
// new object the keys such an object is written with. Owned by the data root that holds it.
#pragma once

#include "platform/ArchiveObject.h"

#include <QString>
#include <memory>
#include <vector>

class RetainedArchiveRecord : public ArchiveObject
{
public:
    struct Field
    {
        QString key;
        ArchiveValue value;
        bool storedInPlace = false; // an integer, real, Boolean or data kept in the object itself
        // Set instead of `value` for an object that contains the record.
        std::weak_ptr<ArchiveObject> containingObject;
        // The value, an object that contains the record included (nil once it is gone).
        ArchiveValue currentValue() const;
    };

    void encodeWithCoder(KeyedArchiver& coder) const override;
    bool initWithCoder(KeyedUnarchiver& coder) override;

    const std::vector<Field>& fields() const { return fields_; }
    // The value under the key; nil when absent.
    ArchiveValue value(const QString& key) const;
    // Replaces the value of the key (or appends the key); nil removes it.
    void setValue(const QString& key, const ArchiveValue& value, bool storedInPlace = false);
    // Same keys, same values all the way down.
    bool hasSameContents(const RetainedArchiveRecord& other) const;

private:
    std::vector<Field> fields_;
};

#define ZVN_RETAINED_CLASS(Name) ZVN_RETAINED_CLASS_NAMED(Name, #Name)
#define ZVN_RETAINED_CLASS_NAMED(Name, ArchiveName)                                                          \
    class Name : public RetainedArchiveRecord                                                                \
    {                                                                                                        \
    public:                                                                                                  \
        static QString staticArchiveClassName() { return QStringLiteral(ArchiveName); }                      \
        QString archiveClassName() const override { return staticArchiveClassName(); }                       \
        /* A new object with the keys a fresh one of the class is written with. */                           \
        static std::shared_ptr<Name> makeNew();                                                              \
    };

// An earlier edition's e-documents store, found in old binders and never written again.
ZVN_RETAINED_CLASS_NAMED(RetainedEDocumentsManager, "ZVNEDocumentsManager")
// The records such a store holds, and the statement entries they refer to (kept as they are: the
// working statement entry class, ZVNBankEntry, lives with the shared statement store above the binder).
ZVN_RETAINED_CLASS_NAMED(RetainedEDocument, "ZVNEDocument")
ZVN_RETAINED_CLASS_NAMED(RetainedBankEntry, "ZVNBankEntry")

#undef ZVN_RETAINED_CLASS
#undef ZVN_RETAINED_CLASS_NAMED

// The binder's bank logins grew out of the kept classes and keep their unknown keys the same way; files that
// met the class here still find it.
#include "binder/ZVNBankLogins.h"
// So did the binder's bills index.
#include "binder/ZVNPdfOcrManager.h"
