#include "rules/BankCapabilityTable.h"

#include "rules/ClearingEntry.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

const BankCapabilityTable& BankCapabilityTable::shared()
{
    static const BankCapabilityTable table = [] {
        QFile file(QStringLiteral(":/BankCapabilities.json"));
        if (!file.open(QIODevice::ReadOnly))
            return BankCapabilityTable();
        return fromJson(file.readAll()).value_or(BankCapabilityTable());
    }();
    return table;
}

std::optional<BankCapabilityTable> BankCapabilityTable::fromJson(const QByteArray& json, QString* error)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (!document.isObject()) {
        if (error)
            *error = QStringLiteral("bank capability table is not a JSON object: %1")
                         .arg(parseError.errorString());
        return std::nullopt;
    }
    const QJsonObject root = document.object();
    const QJsonValue interfaces = root.value(QStringLiteral("connectionInterfaces"));
    if (!interfaces.isArray()) {
        if (error)
            *error = QStringLiteral("bank capability table has no \"connectionInterfaces\" array");
        return std::nullopt;
    }
    BankCapabilityTable table;
    for (const QJsonValue& value : interfaces.toArray()) {
        const QJsonObject row = value.toObject();
        const QJsonValue id = row.value(QStringLiteral("id"));
        const QString code = row.value(QStringLiteral("code")).toString();
        if (!id.isDouble() || code.isEmpty() || table.m_codeById.contains(id.toInt())) {
            if (error)
                *error = QStringLiteral("bank capability row without a unique id and code: %1")
                             .arg(QString::fromUtf8(QJsonDocument(row).toJson(QJsonDocument::Compact)));
            return std::nullopt;
        }
        const int identifier = id.toInt();
        table.m_codeById.insert(identifier, code);
        for (const QJsonValue& from : row.value(QStringLiteral("bankGroupsOrHeads")).toArray())
            table.m_idByGroupOrHead.insert(static_cast<long long>(from.toDouble()), identifier);
        const QString head = row.value(QStringLiteral("clearingHead")).toString();
        if (!head.isEmpty())
            table.m_codeByHead.insert(head, code);
    }
    for (auto it = root.begin(); it != root.end(); ++it) {
        if (!it.value().isArray() || it.key() == QLatin1String("connectionInterfaces"))
            continue;
        QStringList codes;
        for (const QJsonValue& code : it.value().toArray())
            codes.append(code.toString());
        table.m_lists.insert(it.key(), codes);
    }
    return table;
}

QString BankCapabilityTable::codeForIdentifier(long long identifier) const
{
    if (identifier < 0 || identifier > 0x7fffffff)
        return QStringLiteral("???");
    return m_codeById.value(static_cast<int>(identifier), QStringLiteral("???"));
}

int BankCapabilityTable::identifierForBankGroupValue(long long value) const
{
    return m_idByGroupOrHead.value(value, 0);
}

int BankCapabilityTable::connectionInterfaceIdentifierForBankGroup(const QString& bankGroup) const
{
    if (bankGroup.isNull())
        return -1;
    return identifierForBankGroupValue(clearingIntValue(bankGroup));
}

QString BankCapabilityTable::codeForClearingHead(const QString& clearingHead) const
{
    if (clearingHead.isNull())
        return QString();
    return m_codeByHead.value(clearingHead);
}

bool BankCapabilityTable::isInterfaceCode(const QString& code) const
{
    for (auto it = m_codeById.begin(); it != m_codeById.end(); ++it) {
        if (it.key() != 0 && it.value() == code)
            return true;
    }
    return false;
}

QStringList BankCapabilityTable::codeList(const QString& name) const
{
    return m_lists.value(name);
}
