// Shared helpers of the binder tests: reading back what an archive holds under the root's keys, and
// archives written the way an earlier edition wrote them.
#pragma once

#include "binder/ZVNData.h"
#include "model/Payment.h"
#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"
#include "platform/PropertyList.h"

#include <QFile>
#include <QString>
#include <functional>

namespace bindertest {

inline QString referenceBinderPath(int version)
{
    return QStringLiteral(ZV_TEST_DATA_DIR "/archives/binder-v%1.archive").arg(version);
}

inline QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The stored dictionary of the archive's root object (references unresolved), or a None value.
inline PlistValue rootObject(const QByteArray& archive)
{
    const auto plist = PropertyList::read(archive);
    if (!plist)
        return {};
    const auto uid = plist->value(u"$top").value(u"root").toUid();
    if (!uid)
        return {};
    return plist->value(u"$objects").at(qsizetype(uid->value));
}

// The object a key of a stored dictionary refers to.
inline PlistValue referenced(const QByteArray& archive, const PlistValue& object, QAnyStringView key)
{
    const auto plist = PropertyList::read(archive);
    const auto uid = object.value(key).toUid();
    if (!plist || !uid)
        return {};
    return plist->value(u"$objects").at(qsizetype(uid->value));
}

// A stored object written by a function, under a class name of choice: the form of an earlier edition.
class WrittenBy : public ArchiveObject
{
public:
    WrittenBy(QString name, std::function<void(KeyedArchiver&)> write)
        : name_(std::move(name)), write_(std::move(write))
    {}
    QString archiveClassName() const override { return name_; }
    void encodeWithCoder(KeyedArchiver& coder) const override { write_(coder); }
    bool initWithCoder(KeyedUnarchiver&) override { return false; }

private:
    QString name_;
    std::function<void(KeyedArchiver&)> write_;
};

inline QByteArray archiveOf(const QString& className, std::function<void(KeyedArchiver&)> write)
{
    return KeyedArchiver::archivedDataWithRootObject(
        ArchiveValue(std::make_shared<WrittenBy>(className, std::move(write))));
}

// Checks that every member stands exactly once under its present value of every attribute and that the
// lists hold nothing else; names the first difference.
inline QString differenceFromScan(const ZVNData& data, const PaymentList& members)
{
    const PaymentAttributeIndex& index = data.allIndexedPayments();
    for (int i = 0; i < PaymentAttributeIndex::attributeCount; ++i) {
        const QString attribute = PaymentAttributeIndex::indexedAttributes().at(i);
        for (const auto& p : members) {
            const QVariant value = index.valueOf(*p, i);
            const qsizetype found = index.payments(i, value).count(p);
            if (found != 1)
                return QStringLiteral("payment %1 stands %2 times under %3 = %4")
                    .arg(p->serial())
                    .arg(found)
                    .arg(attribute, value.toString());
        }
        qsizetype filed = 0;
        for (const QVariant& value : index.values(i)) {
            const PaymentList& list = index.payments(i, value);
            if (list.isEmpty())
                return QStringLiteral("empty list kept under %1 = %2").arg(attribute, value.toString());
            filed += list.size();
        }
        if (filed != members.size())
            return QStringLiteral("%1 entries under %2 for %3 payments")
                .arg(filed)
                .arg(attribute)
                .arg(members.size());
    }
    if (data.allIndexedPayments().memberCount() != members.size())
        return QStringLiteral("%1 members for %2 payments")
            .arg(data.allIndexedPayments().memberCount())
            .arg(members.size());
    return QString();
}

} // namespace bindertest
