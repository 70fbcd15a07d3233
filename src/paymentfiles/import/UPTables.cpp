/*
 * Loads dBase tables into shared record objects and an XML category list into a look-up by ID.
 * Both table readers go through one template, which matches the table's columns to the record
 * type's setters, decodes each field and hands each finished record to a callback that files it:
 * accounts into a hash by konto, payments into a list in table order. When the template fails part
 * of the way, the calling parse empties its container, so callers see the whole table or nothing.
 * The look-ups only read what parse or the constructor stored; before parse, the account reader
 * finds nothing.
 */
#include "paymentfiles/import/UPTables.h"

#include "model/MyAccount.h"
#include "paymentfiles/import/xbase/DbfTable.h"
#include "platform/FileReading.h"
#include "platform/XmlDocument.h"
#include "platform/XmlNode.h"

#include <QFile>
#include <algorithm>
#include <optional>
#include <string>

namespace {

// Cuts only spaces and tabs, so a line break at either end stays, which QString::trimmed would
// remove. For a text of blanks alone start runs up to end and the result is empty.
QString trimmedBlanksAndTabs(const QString& text)
{
    qsizetype start = 0, end = text.size();
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (start < end && blank(text.at(start)))
        ++start;
    while (end > start && blank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

// Bytes the encoding cannot decode give a null text, and a field of blanks gives an empty one.
// decodedField tests with isEmpty, so both cases send it on to the next encoding.
QString tryDecode(const QByteArray& bytes, TextEncoding::Encoding encoding)
{
    const auto text = TextEncoding::decode(bytes, encoding);
    if (!text)
        return {};
    return trimmedBlanksAndTabs(*text);
}

// Reads every record not marked deleted and hands each field's text to the record's setter.
template <class Record>
bool readUPTable(const QString& path, QString* error, const std::function<void(std::shared_ptr<Record>)>& take)
{
    std::string reason;
    xbase::DbfTablePtr table = xbase::dbfOpenTablePtr(QFile::encodeName(path).toStdString(), &reason);
    if (!table) {
        if (error)
            *error = QString::fromStdString(reason);
        return false;
    }
    // A table that lacks records its header counts would import part of the payments as if it were all.
    if (!xbase::dbfDamage(table.get()).empty()) {
        if (error)
            *error = QString::fromStdString(xbase::dbfDamage(table.get()));
        return false;
    }
    struct Column
    {
        int index;
        typename Record::Setter setter;
        bool memo;
    };
    // The columns are matched once, before the records are read, so the look-ups by name are not
    // repeated for each record.
    QList<Column> columns;
    for (const QString& name : Record::fieldNames()) {
        const int index = xbase::dbfFieldIndexForName(table.get(), name.toStdString());
        const auto setter = Record::setterForFieldName(name);
        const xbase::DbfField* field = xbase::dbfField(table.get(), index);
        // A field name without a column in the table, or without a setter, is left out without an
        // error; the record member then keeps its initial value.
        if (field && setter)
            columns.append({index, setter, xbase::dbfIsMemoField(*field)});
    }
    const int codePage = xbase::dbfCodePage(table.get());
    const std::uint32_t count = xbase::dbfRecordCount(table.get());
    for (std::uint32_t n = 0; n < count; ++n) {
        if (!xbase::dbfReadRecord(table.get(), n)) {
            if (error)
                *error = QStringLiteral("Record %1 of %2 cannot be read.").arg(n).arg(path);
            return false;
        }
        if (xbase::dbfRecordIsDeleted(table.get()))
            continue;
        auto record = std::make_shared<Record>();
        // Counted from 1 over all records, the deleted ones included: when the first record is
        // marked deleted, the next one still gets number 2.
        record->recordNumber = int(n + 1);
        for (const Column& column : columns) {
            std::string_view bytes;
            // Declared outside the branch because bytes may point into it: the memo text has to
            // live until the field is decoded below.
            std::optional<std::string> memo;
            if (column.memo) {
                // The memo's text, not the words the field stands for; a memo that cannot be read stops the
                // table rather than leave the payment without it.
                std::string memoError;
                memo = xbase::dbfMemoText(table.get(), column.index, &memoError);
                if (!memoError.empty()) {
                    if (error)
                        *error = QStringLiteral("Record %1 of %2: %3")
                                     .arg(n + 1)
                                     .arg(path, QString::fromStdString(memoError));
                    return false;
                }
                // No text and no error message means that there is no memo to read, so the field
                // is passed over and the record is kept.
                if (!memo)
                    continue;
                bytes = *memo;
            } else {
                bytes = xbase::dbfFieldString(table.get(), column.index);
            }
            // fromRawData wraps the bytes without copying them, so the memo or the table's field
            // buffer must stay unchanged until decodedField has returned its own text.
            const QString text = UPTableReading::decodedField(
                QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size())), codePage);
            // A field of blanks decodes to null, so its setter is not called and the member stays
            // as the record's constructor left it.
            if (!text.isNull())
                column.setter(*record, text);
        }
        take(std::move(record));
    }
    return true;
}

} // namespace

namespace UPTableReading {

// The order decides the result, because decodedField takes the first encoding that gives a
// non-empty text. The list is built at the first call and shared from then on.
const QList<TextEncoding::Encoding>& stringEncodings()
{
    using E = TextEncoding::Encoding;
    static const QList<E> list{E::UTF8, E::MacRoman, E::Windows1250, E::Windows1252,
                               E::ISOLatin1, E::ISOLatin2, E::ASCII};
    return list;
}

QString decodedField(const QByteArray& bytes, int tableCodePage)
{
    // A table that names its code page is read in it: a DOS table's umlauts are other bytes than Windows'.
    if (const auto named = TextEncoding::encodingForCodePage(tableCodePage)) {
        const QString text = tryDecode(bytes, *named);
        // An empty result does not end the search: a blank field runs through all the encodings
        // and comes out null at the end.
        if (!text.isEmpty())
            return text;
    }
    // Tried before the list, so UTF8 at the head of stringEncodings gets its turn only when
    // Windows-1252 gives no text.
    QString text = tryDecode(bytes, TextEncoding::Encoding::Windows1252);
    if (!text.isEmpty())
        return text;
    for (const auto encoding : stringEncodings()) {
        text = tryDecode(bytes, encoding);
        if (!text.isEmpty())
            return text;
    }
    return {};
}

} // namespace UPTableReading

bool UPMyAccounts::parse(QString* error)
{
    // Emptied first, so that a second parse does not mix its accounts with those of the first.
    upMyAccounts_.clear();
    // The hash holds one account per konto: of two records with the same konto the later one
    // replaces the earlier. Accounts without a konto share the empty key, so only the last of them
    // remains.
    const bool ok = readUPTable<UPMyAccount>(dbfPath_, error, [this](std::shared_ptr<UPMyAccount> account) {
        upMyAccounts_.insert(account->konto().isNull() ? QString(QLatin1String("")) : account->konto(), account);
    });
    if (!ok)
        upMyAccounts_.clear();
    return ok;
}

std::shared_ptr<UPMyAccount> UPMyAccounts::upMyAccountForAccount(const QString& account) const
{
    // An account filed under the empty key is thus not found here; it shows up only in the list of
    // upMyAccounts.
    if (account.isEmpty())
        return nullptr;
    return upMyAccounts_.value(account);
}

QList<std::shared_ptr<UPMyAccount>> UPMyAccounts::upMyAccounts() const
{
    // A QHash gives its values in no fixed order, so the list is sorted each time to look the same
    // from run to run.
    QList<std::shared_ptr<UPMyAccount>> accounts = upMyAccounts_.values();
    std::stable_sort(accounts.begin(), accounts.end(), [](const auto& a, const auto& b) {
        if (a->bezeichner != b->bezeichner)
            return a->compare(*b);
        return a->konto() < b->konto(); // a fixed order for accounts of one name
    });
    return accounts;
}

std::shared_ptr<UPMyAccount> UPMyAccounts::upMyAccountForAccountInIban(const QString& account) const
{
    // Searched in name order, so when several accounts fit the IBAN the first by name is the
    // answer each time.
    for (const auto& candidate : upMyAccounts())
        if (candidate->isKontoAnIbanOfAccount(account))
            return candidate;
    return nullptr;
}

QList<std::shared_ptr<MyAccount>> UPMyAccounts::myAccounts(const QList<std::shared_ptr<UPMyAccount>>& extra) const
{
    QList<std::shared_ptr<MyAccount>> result;
    QSet<QString> names;
    auto filled = [](const QString& text) { return text.isEmpty() ? QStringLiteral("?") : text; };
    // The table's accounts come before the extra ones, so when two share an account name the
    // table's account is kept and the extra one is dropped.
    for (const auto& upAccount : upMyAccounts() + extra) {
        auto account = upAccount->myAccountRepresentation();
        if (names.contains(account->myAccountName()))
            continue;
        names.insert(account->myAccountName());
        account->setMyClearing(filled(account->myClearing()));
        account->setMyIBAN(filled(account->myIBAN()));
        account->setMyCurrency(filled(account->myCurrency()));
        account->setMyName(filled(account->myName()));
        account->setMyAdress(filled(account->myAdress()));
        account->setMyZip(filled(account->myZip()));
        account->setMyCity(filled(account->myCity()));
        account->setMyTelebankingContract(filled(account->myTelebankingContract()));
        result.append(account);
    }
    return result;
}

// Payments are appended in table order and none is merged with another, unlike the accounts, which
// are filed by key.
bool UPPayments::parse(QString* error)
{
    upPayments_.clear();
    const bool ok = readUPTable<UPPayment>(dbfPath_, error,
                                           [this](std::shared_ptr<UPPayment> payment) { upPayments_.append(payment); });
    if (!ok)
        upPayments_.clear();
    return ok;
}

UPGroups::UPGroups(const QString& xmlPath)
{
    // Read as a regular file only: a FIFO under the name would hold the import for good.
    QByteArray data;
    // Any outcome but a complete read leaves the map empty. The constructor reports no error; each
    // look-up then answers with the empty text. The size limit is the XML parser's own, so no more
    // is read than it would accept.
    if (FileReading::readAtMost(xmlPath, XmlParseLimits().maxBytes, &data) != FileReading::Outcome::Read)
        return;
    const auto document = XmlDocument::parse(data);
    if (!document)
        return;
    // Compared in code rather than pasted into an XPath expression: an identifier is data, not a query.
    for (const XmlNode& category : document->nodes(QStringLiteral("//CATEGORY")))
        namesByID_.insert(category.attribute(QStringLiteral("ID")), category.attribute(QStringLiteral("NAME")));
}

UPGroups::~UPGroups() = default;

QString UPGroups::groupNameForGroupID(const QString& identifier) const
{
    const QString name = namesByID_.value(identifier);
    // An unknown identifier gives an empty text that is not null, so a caller cannot tell it from
    // a category whose name is empty.
    return name.isNull() ? QString(QLatin1String("")) : name;
}
