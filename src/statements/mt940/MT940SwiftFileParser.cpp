#include "statements/mt940/MT940SwiftFileParser.h"

#include "foundation/DataTreePaths.h"
#include "foundation/DatabaseServicesProvider.h"
#include "foundation/StringExtensions.h"
#include "statements/mt940/MT940Utilities.h"

#include <QFile>
#include <QFileInfo>
#include <unordered_set>

namespace {

// Reports quote the refused text only so far: the error log is no copy of statements.
constexpr qsizetype quotedTextLimit = 1000;

} // namespace

MT940SwiftFileParser::MT940SwiftFileParser(const QString& path, const QString& language,
                                           const QString& className)
    : toParsePath_(path), language_(language), className_(className)
{}

bool MT940SwiftFileParser::containsEntriesAtPath(const QString& path)
{
    QFile file(stringByExpandingTildeInPath(path));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const auto text = TextEncoding::decode(file.readAll(), TextEncoding::Encoding::UTF8);
    return text && text->contains(QLatin1String(":61:"));
}

QString MT940SwiftFileParser::stringToParseAtPath(const QString& path)
{
    return MT940Utilities::stringToParseAtPath(path);
}

QString MT940SwiftFileParser::accountInMT940(const QString& text)
{
    return MT940PreParser::accountIn25String(text);
}

QDateTime MT940SwiftFileParser::fileDateInText(const QString& text)
{
    qsizetype tag = text.indexOf(QLatin1String(":60F:"));
    if (tag < 0)
        tag = text.indexOf(QLatin1String(":60M:"));
    if (tag < 0 || text.size() < tag + 12)
        return QDateTime();
    return MT940Utilities::dateIn61DateString(QStringView(text).mid(tag + 6, 6));
}

QDateTime MT940SwiftFileParser::fileDateInMT940(const QString& path)
{
    return fileDateInText(stringToParseAtPath(path));
}

QString MT940SwiftFileParser::fileName() const
{
    return QFileInfo(toParsePath_).fileName();
}

bool MT940SwiftFileParser::parse()
{
    MT940Utilities utilities;
    const QString text = utilities.fixedStringToParseAtPath(toParsePath_);
    // The statement date is the first opening balance of the file as stored: only the RAIF correction
    // changes the text, so only then is the file read again for it.
    dateOfExtract_ = bankFolderNameOfDownloadedFile(toParsePath_) == QLatin1String("RAIF")
                         ? fileDateInMT940(toParsePath_)
                         : fileDateInText(text);
    return parseText(text);
}

bool MT940SwiftFileParser::parseText(const QString& text)
{
    if (!dateOfExtract_.isValid())
        dateOfExtract_ = fileDateInText(text);
    if (!isMT940String(text)) {
        report(QStringLiteral("\n\nParsing failed:\n\n%1").arg(text.left(quotedTextLimit)),
               "-[MT940SwiftFileParser parse]");
        return false;
    }
    MT940PreParser preParser(
        [this](const QString& description, const char* context) { report(description, context); });
    preParser.parseString(text);
    return parseRawTransactions(preParser.files());
}

bool MT940SwiftFileParser::parseRawTransactions(const QList<MT940PreParser::Statement>& statements)
{
    const QString name = fileName();
    const QString bank = toParsePath_.isEmpty() ? QString() : bankFolderNameOfDownloadedFile(toParsePath_);
    std::unordered_set<quint64> seen;
    bool repeated = false;
    // Room for all entries at once: growing the list step by step moved every record many times over.
    qsizetype total = bankEntries_.size();
    for (const MT940PreParser::Statement& statement : statements)
        total += statement.entries.size();
    bankEntries_.reserve(total);
    // Each entry is hashed once, here; marking repeated entries takes these keys.
    QList<quint64> keys;
    keys.reserve(total);
    for (const BankEntryRecord& entry : std::as_const(bankEntries_))
        keys.append(bankEntryDuplicateKey(entry.hashes()));
    seen.reserve(size_t(total));
    for (const MT940PreParser::Statement& statement : statements) {
        const QString iban = DatabaseServicesProvider::current().myIBANForAccountWithAnyRepresentation(
            statement.account, QString());
        const QString account = iban.isEmpty() ? statement.account : iban;
        Decimal balance = statement.openingBalance;
        for (const MT940PreParser::Entry& item : statement.entries) {
            balance = balance + item.amount;
            // Filled where it stays: a record is large, and moving it in cost as much as filling it.
            BankEntryRecord& entry = bankEntries_.emplace_back();
            entry.creationDate = item.dateValue;
            entry.preserveLineBreaks = true;
            entry.amount = item.amount;
            entry.date = item.date;
            entry.dateValue = item.dateValue;
            entry.dateOfExtract = dateOfExtract_;
            entry.text = item.text;
            entry.detailedText = item.detailedText;
            entry.balance = balance;
            entry.currency = statement.currency;
            entry.account = account;
            entry.fileName = name;
            entry.bank = bank;
            keys.append(bankEntryDuplicateKey(entry.hashes()));
            if (!seen.insert(keys.last()).second)
                repeated = true;
        }
        if (!(balance == statement.closingBalance))
            noteWrongBalance(statement.account, QStringLiteral("at line %1").arg(statement.line), balance,
                             statement.closingBalance, "-[MT940SwiftFileParser parseRawTransactions:]");
    }
    // Marking is the same whether done after each statement or once: the groups do not depend on the
    // passes. Once keeps a file of many repeated statements linear.
    if (repeated)
        markDuplicatedBankEntries(bankEntries_, keys);
    return true;
}
