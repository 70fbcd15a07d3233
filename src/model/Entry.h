// The base record of every payment order: its serial and creation date, the beneficiary's list name, memo,
// amount and currency, and the five accounting fields. It fixes the conventions of the whole payment model:
// attributes addressed by name through one static table per class, one comparator per list column, storage
// under the record's own archive keys, and copies made by an archive round trip. Records are held by
// std::shared_ptr and compared by identity; they belong to the main thread.
#pragma once

#include "model/AttributeTable.h"
#include "platform/ArchiveObject.h"
#include "platform/Decimal.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <memory>
#include <optional>

class SerialGenerator;
namespace KindArchive {
class Values;
}

class Entry : public ArchiveObject
{
public:
    virtual ~Entry() = default;
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;

    // A new record of the class with every default of its kind (constructed, then init()).
    template <class T> static std::shared_ptr<T> create()
    {
        auto record = makeBlank<T>();
        record->init();
        return record;
    }
    // A record of the class as constructed, not yet initialised, in one allocation with its count: a
    // binder makes tens of thousands of them at once.
    template <class T> static std::shared_ptr<T> makeBlank()
    {
        return std::allocate_shared<T>(BlankAllocator<T>());
    }

    // The record's class name as it appears in archives.
    virtual QString className() const { return QStringLiteral("Entry"); }
    // A fresh record of the same class, not yet initialised.
    virtual std::shared_ptr<Entry> newBlankInstance() const;

    // --- Creation, identity, copying ---
    // Gives the record a serial, the kind's default currency and the creation date now; all else absent.
    virtual void init();
    void updateSerial();
    // A new serial from the process's generator (see SerialGenerator).
    static qint64 uniqueID();
    QString serialAsString() const { return QString::number(serial_); }
    // A copy through the record's archive form: the archived fields, a new serial and creation date now.
    std::shared_ptr<Entry> copy() const;
    // Made less than two hours from now, in either direction.
    bool createdRecently() const;
    bool createdRecently(const QDateTime& now) const;

    // --- Archive ---
    QString archiveClassName() const override { return className(); }
    QStringList archiveClassChain() const override { return staticArchiveClassChain(); }
    static QStringList staticArchiveClassChain()
    {
        return {QStringLiteral("Entry"), QStringLiteral("NSObject")};
    }
    // Writes the archive values under their keys.
    void encodeWithCoder(KeyedArchiver& coder) const override;
    // Copied for another thread as its values at this moment (a binder copies tens of thousands).
    std::shared_ptr<ArchiveObject> makeSnapshotCopy(const QString& className,
                                                    const QStringList& classChain) const override;
    void fillSnapshotCopy(ArchiveObject& copy, KeyedArchiver& coder) const override;
    // Runs init() (the kind's defaults; no serial is issued, the stored one is taken), then
    // initWithArchiveValues() with the stored keys.
    bool initWithCoder(KeyedUnarchiver& coder) override;
    // How the archive reader makes a blank record of this class.
    virtual ArchiveClassSet::Factory archiveFactory() const;
    // The record as a keyed archive; empty with a message on failure.
    QByteArray archivedData(QString* error = nullptr) const;
    // The record of an archive whose root is a record of one of the classes; null with a message otherwise.
    static std::shared_ptr<Entry>
    entryWithArchivedData(const QByteArray& data, const ArchiveClassSet& classes, QString* error = nullptr);
    // The record's archive keys and values (absent values are left out).
    QVariantMap archiveValues() const;
    // Writes them, each kind its own after its parent's.
    virtual void archiveValuesInto(KindArchive::Values& values) const;
    // Sets every archived field from the values through its setter: a missing key leaves the field absent,
    // not at the default of init(). Legacy forms (an amount stored as text) are converted here. Decoding an
    // archive, the classes of AllPayments::readsArchiveValuesByKeyOnly get an empty map whose look-ups
    // through KindArchive answer from the values read: they read `values` only through those look-ups.
    virtual void initWithArchiveValues(const QVariantMap& values);
    // The value classes a record's archive holds.
    static const QStringList& secureCodingClasses();

    // --- Attributes by name ---
    static const AttributeTable& entryAttributeTable();
    virtual const AttributeTable& attributeTable() const { return entryAttributeTable(); }
    QStringList attributesNames() const { return attributeTable().attributesNames(); }
    // Virtual for the kinds whose requested fields depend on their own values.
    virtual QStringList requestedFields() const { return attributeTable().requestedFields(); }
    // Whether the record answers the attribute by name (has its getter).
    bool respondsToAttribute(const QString& name) const;
    bool respondsToSetter(const QString& name) const;
    // The attribute's value; an invalid QVariant when absent or when the record has no such attribute.
    QVariant valueForKey(const QString& name) const;
    // Writes through the attribute's setter; false when the record has no setter of that name.
    bool setValueForKey(const QString& name, const QVariant& value);
    // "set" + the name with its first letter in upper case; a null text for an empty name.
    static QString setterFromGetterString(const QString& name);
    // Upper-cases the first character; an empty text is returned unchanged.
    static QString firstLetterCapitalizedStringWithString(const QString& text);

    // Announces a changed attribute value so that the binder re-indexes the record. Posts
    // "ZVNPaymentShouldBeIndexedNotification" unless both values are equal (absent values count as equal
    // to each other) or a binder is being read on this thread (see QuietReading).
    void indexWithOldValue(const QVariant& oldValue, const QVariant& newValue,
                           const QString& attribute) const;
    // Every listed attribute on its own line as "name: value", for logs and error reports.
    QString description() const;

    // --- Sorting (-1 ascending, 0 same, 1 descending) ---
    // A strict weak ordering for every attribute: a record lacking the attribute sorts after one that has
    // it, a missing value after a present one, and two records both lacking it compare as the same.
    int compareForAttribute(const Entry& other, const QString& attribute) const;
    int compare(const Entry& other) const { return compareForSerial(other); }
    int compareForSerial(const Entry& other) const;
    using Comparator = int (Entry::*)(const Entry&) const;
    // The comparator of a list column ("compareFor" + capitalised attribute); null for a column without one.
    static Comparator comparatorForAttribute(const QString& attribute);

    int compareForStatus(const Entry& o) const
    {
        return compareForAttribute(o, QStringLiteral("calculatedStatus"));
    }
    int compareForDate(const Entry& o) const { return compareForAttribute(o, QStringLiteral("date")); }
    int compareForBankName(const Entry& o) const
    {
        return compareForAttribute(o, QStringLiteral("bankName"));
    }
    int compareForBenCommunications(const Entry& o) const
    {
        return compareForAttribute(o, QStringLiteral("benCommunications"));
    }
    int compareForBenReference(const Entry& o) const
    {
        return compareForAttribute(o, QStringLiteral("benReference"));
    }
    int compareForMyName(const Entry& o) const { return compareForAttribute(o, QStringLiteral("myName")); }
    int compareForMyAccount(const Entry& o) const
    {
        return compareForAttribute(o, QStringLiteral("myAccount"));
    }
    int compareForMyAccountName(const Entry& o) const
    {
        return compareForAttribute(o, QStringLiteral("myAccountName"));
    }
    int compareForBenName(const Entry& o) const { return compareForAttribute(o, QStringLiteral("benName")); }
    int compareForBenAccount(const Entry& o) const
    {
        return compareForAttribute(o, QStringLiteral("benAccount"));
    }
    int compareForCurrency(const Entry& o) const
    {
        return compareForAttribute(o, QStringLiteral("currency"));
    }
    int compareForAmount(const Entry& o) const { return compareForAttribute(o, QStringLiteral("amount")); }
    int compareForMemo(const Entry& o) const { return compareForAttribute(o, QStringLiteral("memo")); }
    int compareForBeneficiary(const Entry& o) const
    {
        return compareForAttribute(o, QStringLiteral("beneficiary"));
    }
    int compareForAccMyAccountNumber(const Entry& o) const
    {
        return compareForAttribute(o, QStringLiteral("accMyAccountNumber"));
    }
    int compareForAccAccountNumber(const Entry& o) const
    {
        return compareForAttribute(o, QStringLiteral("accAccountNumber"));
    }
    int compareForAccDate(const Entry& o) const { return compareForAttribute(o, QStringLiteral("accDate")); }
    int compareForAccText(const Entry& o) const { return compareForAttribute(o, QStringLiteral("accText")); }
    int compareForAccAnything(const Entry& o) const
    {
        return compareForAttribute(o, QStringLiteral("accAnything"));
    }
    int compareForUnstructuredInfos(const Entry& o) const
    {
        return compareForAttribute(o, QStringLiteral("unstructuredInfos"));
    }
    int compareForSwico10(const Entry& o) const { return compareForAttribute(o, QStringLiteral("swico10")); }
    int compareForSwico11(const Entry& o) const { return compareForAttribute(o, QStringLiteral("swico11")); }
    int compareForSwico20(const Entry& o) const { return compareForAttribute(o, QStringLiteral("swico20")); }
    int compareForSwico30(const Entry& o) const { return compareForAttribute(o, QStringLiteral("swico30")); }
    int compareForSwico31(const Entry& o) const { return compareForAttribute(o, QStringLiteral("swico31")); }
    int compareForSwico31a(const Entry& o) const
    {
        return compareForAttribute(o, QStringLiteral("swico31a"));
    }
    int compareForSwico31b(const Entry& o) const
    {
        return compareForAttribute(o, QStringLiteral("swico31b"));
    }
    int compareForSwico32(const Entry& o) const { return compareForAttribute(o, QStringLiteral("swico32")); }
    int compareForSwico33(const Entry& o) const { return compareForAttribute(o, QStringLiteral("swico33")); }
    int compareForSwico40(const Entry& o) const { return compareForAttribute(o, QStringLiteral("swico40")); }

    // --- Overridable defaults ---
    virtual QString defaultCurrency() const { return QStringLiteral("CHF"); }
    virtual QString bankName() const;
    virtual void setBankName(const QString& value) { Q_UNUSED(value); }
    virtual QString vat() const { return accAnything(); }
    // A printing line is five texts, one per column of the printed payment list.
    virtual QList<QStringList> oneLineForPrinting() const;
    virtual QList<QStringList> severalLinesForPrinting() const;
    virtual QList<QStringList> severalLinesForPrintingForVAT() const;
    static QStringList emptyLineForPrinting();
    // No line without memo; else the memo in the second column.
    std::optional<QStringList> memoLineForPrinting() const;

    // --- Fields ---
    qint64 serial() const { return serial_; }
    void setSerial(qint64 value) { serial_ = value; }
    QDateTime creationDate() const { return creationDate_; }
    void setCreationDate(const QDateTime& value) { creationDate_ = value; }
    virtual QString beneficiary() const { return beneficiary_; }
    virtual void setBeneficiary(const QString& value) { beneficiary_ = value; }
    void setBeneficiaryNoIndex(const QString& value) { beneficiary_ = value; }
    QString memo() const { return memo_; }
    void setMemo(const QString& value) { memo_ = value; }
    // The amount in currency units, always whole cents: every value is rounded half to even to two decimals
    // when it is set, so each written amount and every total made of them agree.
    virtual std::optional<Decimal> amount() const { return amount_; }
    virtual void setAmount(const std::optional<Decimal>& value);
    virtual QString currency() const { return currency_; }
    virtual void setCurrency(const QString& value) { currency_ = value; }
    QString accMyAccountNumber() const { return accMyAccountNumber_; }
    void setAccMyAccountNumber(const QString& value) { accMyAccountNumber_ = value; }
    QString accAccountNumber() const { return accAccountNumber_; }
    void setAccAccountNumber(const QString& value) { accAccountNumber_ = value; }
    QString accDate() const { return accDate_; }
    void setAccDate(const QString& value) { accDate_ = value; }
    QString accText() const { return accText_; }
    void setAccText(const QString& value) { accText_ = value; }
    QString accAnything() const { return accAnything_; }
    void setAccAnything(const QString& value) { accAnything_ = value; }

    // The amount of a legacy text ("12.50"), read as a decimal; a text that is no number gives 0.
    static Decimal amountFromLegacyText(const QString& text);

    // The process's serial generator. Records take their serials from it under a lock (they are made on
    // several threads); a caller of its own on another thread would race with them.
    static SerialGenerator& sharedSerialGenerator();

    // While one lives, records changed on this thread announce nothing. A binder read on another thread
    // than the main one (to check, copy or import it) belongs to that thread: its announcements, queued to
    // the main thread, would name addresses that may by then be other records'. Records of the main
    // thread's binders changed on a worker (the export writing identifiers) still announce.
    class QuietReading {
    public:
        QuietReading();
        ~QuietReading();
        QuietReading(const QuietReading&) = delete;
        QuietReading& operator=(const QuietReading&) = delete;
    };

protected:
    Entry() = default;

private:
    // Constructs records for std::allocate_shared: the records' constructors are open to Entry only.
    template <class T> struct BlankAllocator
    {
        using value_type = T;
        BlankAllocator() = default;
        template <class U> BlankAllocator(const BlankAllocator<U>&) noexcept {}
        T* allocate(std::size_t count) { return std::allocator<T>().allocate(count); }
        void deallocate(T* pointer, std::size_t count) noexcept
        {
            std::allocator<T>().deallocate(pointer, count);
        }
        template <class U> void construct(U* pointer) { ::new (static_cast<void*>(pointer)) U(); }
        template <class U> void destroy(U* pointer) { pointer->~U(); }
        template <class U> bool operator==(const BlankAllocator<U>&) const noexcept { return true; }
    };

private:
    qint64 serial_ = 0;
    QDateTime creationDate_;
    QString beneficiary_;
    QString memo_;
    std::optional<Decimal> amount_;
    QString currency_;
    QString accMyAccountNumber_;
    QString accAccountNumber_;
    QString accDate_;
    QString accText_;
    QString accAnything_;
};

// Declares the class name, blank instances, archive class chain and attribute table of a record class;
// every kind puts it at the top of its class body and defines `classAttributeTable()` (its own attributes
// over its parent's).
#define ZVN_RECORD_CLASS(Name, Parent)                                                                       \
public:                                                                                                      \
    QString className() const override                                                                       \
    {                                                                                                        \
        return QStringLiteral(#Name);                                                                        \
    }                                                                                                        \
    static std::shared_ptr<Entry> classBlankInstance()                                                       \
    {                                                                                                        \
        return Entry::makeBlank<Name>();                                                                     \
    }                                                                                                        \
    std::shared_ptr<Entry> newBlankInstance() const override                                                 \
    {                                                                                                        \
        return classBlankInstance();                                                                         \
    }                                                                                                        \
    static std::shared_ptr<ArchiveObject> classArchiveInstance()                                             \
    {                                                                                                        \
        return classBlankInstance();                                                                         \
    }                                                                                                        \
    ArchiveClassSet::Factory archiveFactory() const override                                                 \
    {                                                                                                        \
        return &Name::classArchiveInstance;                                                                  \
    }                                                                                                        \
    static QStringList staticArchiveClassChain()                                                             \
    {                                                                                                        \
        return QStringList{QStringLiteral(#Name)} + Parent::staticArchiveClassChain();                       \
    }                                                                                                        \
    QStringList archiveClassChain() const override                                                           \
    {                                                                                                        \
        return staticArchiveClassChain();                                                                    \
    }                                                                                                        \
    const AttributeTable& attributeTable() const override                                                    \
    {                                                                                                        \
        return classAttributeTable();                                                                        \
    }                                                                                                        \
    static const AttributeTable& classAttributeTable();                                                      \
                                                                                                             \
protected:                                                                                                   \
    friend class Entry;                                                                                      \
                                                                                                             \
private:
