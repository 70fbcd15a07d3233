// links: zv_platform
// Decodes arbitrary bytes as a keyed archive against an allow-list like a binder's: the Foundation classes,
// a stored class with texts, numbers, decimals, dates, collections and a weak back reference, and two
// tolerated classes of an earlier edition. Whatever decodes must archive again and decode again.
#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"

#include <cstdlib>

namespace {

class FuzzRecord : public ArchiveObject
{
public:
    static QString staticArchiveClassName() { return QStringLiteral("PaymentB"); }
    QString archiveClassName() const override { return staticArchiveClassName(); }
    QStringList archiveClassChain() const override { return {"PaymentB", "Payment", "Entry", "NSObject"}; }
    void encodeWithCoder(KeyedArchiver& coder) const override
    {
        coder.encodeStringForKey(name, "beneficiaryName");
        if (amount)
            coder.encodeDecimalForKey(*amount, "amount");
        coder.encodeDateForKey(date, "dueDate");
        coder.encodeIntForKey(status, "status");
        coder.encodeObjectForKey(owner.lock(), "owner");
        coder.encodeObjectForKey(items, "items");
        coder.encodeObjectForKey(info, "info");
    }
    bool initWithCoder(KeyedUnarchiver& coder) override
    {
        name = coder.decodeStringForKey("beneficiaryName");
        amount = coder.decodeDecimalForKey("amount");
        date = coder.decodeDateForKey("dueDate");
        status = coder.decodeIntForKey("status");
        owner = coder.decodeObjectOfClassForKey<FuzzRecord>("owner");
        items = coder.decodeObjectForKey("items");
        info = coder.decodeObjectForKey("info");
        coder.decodeDataForKey("data");
        coder.decodeBoolForKey("flag");
        coder.decodeDoubleForKey("rate");
        return true;
    }
    QString name;
    std::optional<Decimal> amount;
    QDateTime date;
    int status = 0;
    std::weak_ptr<FuzzRecord> owner;
    ArchiveValue items;
    ArchiveValue info;
};

const ArchiveClassSet& classes()
{
    static const ArchiveClassSet set =
        ArchiveClassSet()
            .addFoundation({"NSString", "NSMutableString", "NSNumber", "NSDecimalNumber", "NSDate", "NSData", "NSNull",
                            "NSArray", "NSMutableArray", "NSSet", "NSMutableSet", "NSDictionary", "NSMutableDictionary"})
            .add<FuzzRecord>()
            .tolerate({"NSMenuItem", "ZVNEDocumentsManager"});
    return set;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ArchiveLimits limits;
    limits.maxBytes = 1 << 20;
    limits.maxObjects = 100000;
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    QString error;
    const ArchiveValue root = KeyedUnarchiver::unarchivedObjectOfClasses(classes(), bytes, &error, limits);
    if (root.isNil()) {
        if (error.isEmpty())
            abort(); // every refusal says why
        return 0;
    }
    const QByteArray again = KeyedArchiver::archivedDataWithRootObject(root, &error);
    if (again.isEmpty())
        abort(); // a graph that was read must be writable
    limits.maxBytes = 64 << 20;
    const ArchiveValue back = KeyedUnarchiver::unarchivedObjectOfClasses(classes(), again, &error, limits);
    if (back.isNil())
        abort();
    return 0;
}
