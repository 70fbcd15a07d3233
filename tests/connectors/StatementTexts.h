// What the connector tests compare stored statements by: the entries a bank's statement reader reads from a
// file, and a sample's MT940 text made a statement of the test's own accounts.
#pragma once

#include "statements/ZVNBankFilesToBankEntriesConverter.h"

#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace zvtest {

// The entries the bank's reader reads from the file, as "date amount balance" lines in its order.
inline QStringList statementEntries(const QString& path, const QString& bank)
{
    QStringList lines;
    const auto reader = ZVNBankFilesToBankEntriesConverter::parserForFileAtPath(path, bank);
    if (!reader)
        return {QStringLiteral("no reader")};
    reader->setReportsToErrorLog(false);
    reader->parse();
    for (const BankEntryRecord& entry : reader->bankEntries())
        lines << QStringLiteral("%1 %2 %3")
                     .arg(entry.date.date().toString(Qt::ISODate),
                          entry.amount.value_or(Decimal::notANumber()).toString(),
                          entry.balance.value_or(Decimal::notANumber()).toString());
    return lines;
}

// The entries the bank's reader reads from the text stored as UTF-8; none when it cannot be stored.
inline QStringList statementEntriesOfText(const QString& text, const QString& bank)
{
    QTemporaryDir folder;
    QFile file(folder.filePath(QStringLiteral("statement.STA")));
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0)
        return {};
    file.close();
    return statementEntries(file.fileName(), bank);
}

// The MT940 text with each ":25:" line's account replaced, in order, by the given ones.
inline QString withMT940Accounts(QString text, const QStringList& accounts)
{
    qsizetype from = 0;
    for (const QString& account : accounts) {
        const qsizetype tag = text.indexOf(QLatin1String(":25:"), from);
        if (tag < 0)
            break;
        const qsizetype end = text.indexOf(QLatin1Char('\n'), tag);
        text.replace(tag + 4, end - tag - 4, account);
        from = tag + 4 + account.size();
    }
    return text;
}

} // namespace zvtest
