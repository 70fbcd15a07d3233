// Helpers of the payment kind tests: archives as the earlier editions wrote them, round trips through the
// keyed-archive form, and comparisons of every attribute a kind lists.
#pragma once

#include "model/AllPayments.h"
#include "model/Payment.h"
#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"

#include <QTest>
#include <utility>
#include <vector>

// A record of a payment kind written key by key, as an earlier edition wrote it.
class LegacyKindArchive : public ArchiveObject
{
public:
    LegacyKindArchive(QString className, QStringList chain,
                      std::vector<std::pair<QString, ArchiveValue>> keys)
        : className_(std::move(className)), chain_(std::move(chain)), keys_(std::move(keys))
    {}
    QString archiveClassName() const override { return className_; }
    QStringList archiveClassChain() const override { return chain_; }
    void encodeWithCoder(KeyedArchiver& coder) const override
    {
        for (const auto& [key, value] : keys_) {
            if (value.kind() == ArchiveValue::Kind::Boolean)
                coder.encodeBoolForKey(value.toBool(), key);
            else
                coder.encodeObjectForKey(value, key);
        }
    }
    bool initWithCoder(KeyedUnarchiver&) override { return false; }

private:
    QString className_;
    QStringList chain_;
    std::vector<std::pair<QString, ArchiveValue>> keys_;
};

// The payment an earlier edition's archive decodes to, or null (with the reason in `error`).
inline std::shared_ptr<Payment> decodeLegacy(const LegacyKindArchive& record, QString* error)
{
    const QByteArray data = KeyedArchiver::archivedDataWithRootObject(
        ArchiveValue(std::shared_ptr<ArchiveObject>(new LegacyKindArchive(record))), error);
    if (data.isEmpty())
        return nullptr;
    return std::dynamic_pointer_cast<Payment>(
        Entry::entryWithArchivedData(data, AllPayments::archiveClassSet(), error));
}

// The payment written and read back through the keyed-archive form.
inline std::shared_ptr<Payment> archiveRoundTrip(const Payment& payment, QString* error)
{
    const QByteArray data = payment.archivedData(error);
    if (data.isEmpty())
        return nullptr;
    return std::dynamic_pointer_cast<Payment>(
        Entry::entryWithArchivedData(data, AllPayments::archiveClassSet(), error));
}

// The first listed attribute whose value differs between the two payments; null when all agree.
inline QString firstDifferingAttribute(const Payment& a, const Payment& b)
{
    for (const QString& name : a.attributesNames()) {
        if (a.valueForKey(name) != b.valueForKey(name))
            return name;
    }
    return QString();
}

inline QStringList line(const QString& a, const QString& b, const QString& c, const QString& d,
                        const QString& e)
{
    return {a, b, c, d, e};
}
