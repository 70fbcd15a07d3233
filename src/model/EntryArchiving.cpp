// The keyed-archive form of the payment records and the copy made through it. Each record writes the
// values of archiveValues() under their keys in the platform's types: texts as strings, counts and flags
// stored as numbers as number objects, the Booleans and the pain.002 status as plain values, dates as dates,
// the amount as a number in currency units (what every edition reads), the pain.002 reasons as an array of
// dictionaries and the matched beneficiaries as an array of payments.
#include "foundation/ErrorLogBridge.h"
#include "model/AllPayments.h"
#include "model/ArchiveVariants.h"
#include "model/Entry.h"
#include "model/KindArchive.h"
#include "model/Payment.h"
#include "model/PreparedArchiveValues.h"
#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"

extern thread_local bool entryInitForArchive;

namespace {

// Keys written as plain 32-bit integers in the record itself rather than as number objects.
bool isPlainIntegerKey(const QString& key)
{
    return key == QLatin1String("isoStatus");
}

// Amounts are written as numbers in currency units (what every edition reads); matched beneficiaries as an
// array of the payments themselves.
ArchiveValue archiveValueOf(const QVariant& value)
{
    return ArchiveVariants::toArchiveValue(
        value, false, [](const QVariant& v) -> std::optional<ArchiveValue> {
            if (v.metaType() == QMetaType::fromType<Decimal>())
                return ArchiveValue(v.value<Decimal>().toDouble());
            if (v.metaType() == QMetaType::fromType<PaymentList>()) {
                std::vector<ArchiveValue> items;
                for (const std::shared_ptr<Payment>& payment : v.value<PaymentList>()) {
                    if (payment)
                        items.emplace_back(payment);
                }
                return ArchiveValue(ArchiveArray::make(std::move(items)));
            }
            return std::nullopt;
        });
}

// Decimals stay decimals, an array holding payments is the list of those payments, data is not a
// record's value, and dates are local times converted once per instant of the archive.
QVariant variantOf(const ArchiveValue& value, KeyedUnarchiver& coder)
{
    // The plain values of a record at once, as the general conversion below gives them.
    switch (value.kind()) {
    case ArchiveValue::Kind::String:
        return value.toString();
    case ArchiveValue::Kind::Integer:
        return qlonglong(value.toInt64());
    case ArchiveValue::Kind::Real:
        return value.toDouble();
    case ArchiveValue::Kind::Boolean:
        return value.toBool();
    case ArchiveValue::Kind::Date:
        return coder.localDateTime(value);
    default:
        break;
    }
    return ArchiveVariants::toVariant(value, [&coder](const ArchiveValue& v) -> std::optional<QVariant> {
        switch (v.kind()) {
        case ArchiveValue::Kind::Date:
            return coder.localDateTime(v);
        case ArchiveValue::Kind::Decimal:
            return QVariant::fromValue(*v.toDecimal());
        case ArchiveValue::Kind::Data:
            return QVariant();
        case ArchiveValue::Kind::Array:
        case ArchiveValue::Kind::Set: {
            PaymentList payments;
            for (const ArchiveValue& item : v.elements()) {
                if (auto payment = item.toObjectOfClass<Payment>())
                    payments.append(payment);
            }
            if (!payments.isEmpty())
                return QVariant::fromValue(payments);
            return std::nullopt;
        }
        default:
            return std::nullopt;
        }
    });
}

// Values written as they are: texts, numbers, dates and flags. The others (matched beneficiaries, reasons)
// become archive collections first.
bool entryValueIsPlain(const KindArchive::Values::Item& item)
{
    const int type = item.value.metaType().id();
    return type == QMetaType::Bool || isPlainIntegerKey(item.key->text) || type == QMetaType::QDateTime ||
           type == QMetaType::QString || type == QMetaType::LongLong ||
           item.value.metaType() == QMetaType::fromType<Decimal>();
}

// `made`, when given, holds in key order the collections of the values that are not plain, made before.
void entryEncodeValues(KeyedArchiver& coder, const KindArchive::Values& values,
                       const std::vector<ArchiveValue>* made)
{
    size_t nextMade = 0;
    // In the order of the keys, as every edition writes them.
    values.forEachInKeyOrder([&coder, made, &nextMade](const KindArchive::Values::Item& item) {
        const QString& key = item.key->text;
        const QVariant& value = item.value;
        const int type = value.metaType().id();
        if (!entryValueIsPlain(item))
            coder.encodeObjectForKey(made ? made->at(nextMade++) : archiveValueOf(value), key);
        else if (type == QMetaType::Bool)
            coder.encodeBoolForKey(value.toBool(), key);
        else if (isPlainIntegerKey(key))
            coder.encodeIntForKey(value.toInt(), key);
        else if (type == QMetaType::QDateTime)
            coder.encodeDateForKey(*static_cast<const QDateTime*>(value.constData()), key);
        else if (type == QMetaType::QString)
            coder.encodeStringForKey(*static_cast<const QString*>(value.constData()), key);
        else if (type == QMetaType::LongLong)
            coder.encodeObjectForKey(ArchiveValue(int64_t(*static_cast<const qlonglong*>(value.constData()))),
                                     key);
        else
            coder.encodeObjectForKey(ArchiveValue(static_cast<const Decimal*>(value.constData())->toDouble()),
                                     key);
    });
}

// A record copied for another thread: its values as they were, in key order, and the copies of the
// collections among them. Written as the record would have been written then.
class EntrySnapshotCopy final : public ArchiveObject
{
public:
    EntrySnapshotCopy(const QString& className, const QStringList& classChain)
        : className_(className), classChain_(classChain)
    {}
    QString archiveClassName() const override { return className_; }
    QStringList archiveClassChain() const override { return classChain_; }
    bool initWithCoder(KeyedUnarchiver&) override { return false; } // a copy is only ever written
    void encodeWithCoder(KeyedArchiver& coder) const override
    {
        if (values)
            entryEncodeValues(coder, *values, &made);
    }

    std::optional<KindArchive::Values> values;
    std::vector<ArchiveValue> made;

private:
    QString className_;
    QStringList classChain_;
};

} // namespace

std::shared_ptr<ArchiveObject> Entry::makeSnapshotCopy(const QString& className,
                                                       const QStringList& classChain) const
{
    return std::make_shared<EntrySnapshotCopy>(className, classChain);
}

void Entry::fillSnapshotCopy(ArchiveObject& copy, KeyedArchiver& coder) const
{
    // The values as they are now (gathered ahead or here; whoever gathered them stays until the copy is
    // archived), and the records and collections they refer to copied with the graph, so the other thread
    // never reads a record.
    auto& own = static_cast<EntrySnapshotCopy&>(copy);
    std::optional<KindArchive::Values>& values = own.values;
    values = PreparedArchiveValues::take(*this);
    if (!values) {
        KindArchive::Values gathered;
        archiveValuesInto(gathered);
        values.emplace(gathered.takeInKeyOrder());
    }
    values->forEachInKeyOrder([&coder, &own](const KindArchive::Values::Item& item) {
        if (!entryValueIsPlain(item))
            own.made.push_back(coder.snapshotValue(archiveValueOf(item.value)));
    });
}

void Entry::encodeWithCoder(KeyedArchiver& coder) const
{
    std::optional<KindArchive::Values> values = PreparedArchiveValues::take(*this);
    if (!values)
        archiveValuesInto(values.emplace());
    entryEncodeValues(coder, *values, nullptr);
}

bool Entry::initWithCoder(KeyedUnarchiver& coder)
{
    entryInitForArchive = true;
    init();
    entryInitForArchive = false;
    // The values as read, in the archive's order (a nested record read meanwhile has its own list).
    std::vector<KindArchive::FastLookup::NumberedValue> read;
    read.reserve(32);
    coder.decodeAllKeys([&read, &coder](const QString& key, uint32_t number, const ArchiveValue& value) {
        read.push_back({key, variantOf(value, coder), number});
    });
    if (coder.hasFailed())
        return false;
    if (AllPayments::readsArchiveValuesByKeyOnly(*this)) {
        // Looked up by key only: each key asked for by its number in this archive, without a map node per
        // value.
        const QVariantMap none;
        const KindArchive::FastLookup lookup(none, read, coder);
        initWithArchiveValues(none);
        return true;
    }
    // Other classes may read the map itself. Written in key order, so each key usually goes right after
    // the one before; a key read again keeps its last value.
    QVariantMap values;
    for (const auto& item : read)
        values.insert(values.cend(), item.key, item.value);
    const KindArchive::FastLookup lookup(values);
    initWithArchiveValues(values);
    return true;
}

ArchiveClassSet::Factory Entry::archiveFactory() const
{
    return [] { return std::shared_ptr<ArchiveObject>(std::shared_ptr<Entry>(new Entry())); };
}

QByteArray Entry::archivedData(QString* error) const
{
    // The archiver only reads the record during the call: a non-owning handle is enough.
    const std::shared_ptr<Entry> self(const_cast<Entry*>(this), [](Entry*) {});
    return KeyedArchiver::archivedDataWithRootObject(ArchiveValue(self), error);
}

std::shared_ptr<Entry> Entry::entryWithArchivedData(const QByteArray& data, const ArchiveClassSet& classes,
                                                    QString* error)
{
    const ArchiveValue root = KeyedUnarchiver::unarchivedObjectOfClasses(classes, data, error);
    auto entry = root.toObjectOfClass<Entry>();
    if (!entry && !root.isNil() && error)
        *error =
            QStringLiteral("The archive's root is a %1, not a payment record.").arg(root.archiveClassName());
    return entry;
}

std::shared_ptr<Entry> Entry::copy() const
{
    const QString context = QStringLiteral("-[Entry copyWithZone:]");
    QString error;
    const QByteArray data = archivedData(&error);
    if (data.isEmpty()) {
        errorLogReport(QStringLiteral("Could not copy with error: %1").arg(error), context);
        return nullptr;
    }
    // The copy is read as the receiver's own class, with the kinds its matched beneficiaries may hold.
    ArchiveClassSet classes = AllPayments::archiveClassSet();
    classes.add(className(), archiveFactory());
    if (const auto* payment = dynamic_cast<const Payment*>(this)) {
        for (const std::shared_ptr<Payment>& matched : payment->matchedBeneficiaries())
            classes.add(matched->className(), matched->archiveFactory());
    }
    std::shared_ptr<Entry> duplicate = entryWithArchivedData(data, classes, &error);
    if (!duplicate) {
        errorLogReport(error, context);
        return nullptr;
    }
    duplicate->updateSerial();
    duplicate->setCreationDate(QDateTime::currentDateTime());
    return duplicate;
}
