// The fixed table of bank connection interfaces (identifier, bank code, the bank groups and clearing heads
// that lead to it, the clearing head of the bank it names) and the lists of bank codes with a capability.
// Read once from the resource ":/BankCapabilities.json"; the clearing directory and the own-account tables
// both ask it, so it sits at this level. Read-only after loading.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

class BankCapabilityTable
{
public:
    // The table shipped with the application (an empty table when the resource cannot be read).
    static const BankCapabilityTable& shared();
    // Parses the JSON form of the resource; nothing on malformed input, with the reason in `error`.
    static std::optional<BankCapabilityTable> fromJson(const QByteArray& json, QString* error = nullptr);

    // Bank code of an interface identifier; "???" for an identifier the table does not hold.
    QString codeForIdentifier(long long identifier) const;
    // Interface identifier reached from a bank group or clearing head given as its integer value; 0
    // otherwise.
    int identifierForBankGroupValue(long long value) const;
    // Interface identifier of a bank group or clearing head text (its integer value); -1 for a null text.
    int connectionInterfaceIdentifierForBankGroup(const QString& bankGroup) const;
    // Bank code of the row whose clearing head is exactly this text; null for any other text.
    QString codeForClearingHead(const QString& clearingHead) const;
    // Whether the code belongs to a row with an identifier other than 0.
    bool isInterfaceCode(const QString& code) const;
    // A named list of bank codes ("banksSupportingChrgsAcct", ...), in file order; empty when unknown.
    QStringList codeList(const QString& name) const;

    int interfaceCount() const { return static_cast<int>(m_codeById.size()); }

private:
    QHash<int, QString> m_codeById;
    QHash<long long, int> m_idByGroupOrHead;
    QHash<QString, QString> m_codeByHead;
    QHash<QString, QStringList> m_lists;
};
