/*
 * Holds a list of accounts and four hashes that answer look-ups by name and by number. The list is
 * the authority: indexAllAccounts rebuilds the hashes from it, and a change to the list shows in
 * the look-ups only after that call. addAccountWithNameNumber leaves the call to its caller, so
 * the text imports and the template can add many accounts and index once. Both skip a pair of
 * number and name that the chart already has. The archive carries list and hashes, but reading
 * uses only the list.
 */
#include "paymentfiles/accounting/ZVNChartOfAccounts.h"

#include "foundation/ApplicationIdentity.h"
#include "foundation/Localization.h"
#include "platform/FileReading.h"
#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"
#include "platform/PropertyList.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringDecoder>
#include <algorithm>

namespace {

// Keys of the archived look-ups. This one also names the table that templateNumbersForNames reads,
// so changing it affects both the archive and the template.
const QString kChartNumberForName = QStringLiteral("numberForName");
const QString kChartNameForNumber = QStringLiteral("nameForNumber");
const QString kChartAccountForName = QStringLiteral("accountForName");
const QString kChartAccountForNumber = QStringLiteral("accountForNumber");

// The lines of a text, each with its number (from 1): CR LF, CR and LF each end one line, so the numbers
// are the ones an editor shows whatever the file's line ends.
std::vector<std::pair<int, QStringView>> chartNumberedLines(const QString& text)
{
    // The views point into `text`, which must outlive the result. "a", CR LF, "b", LF, LF, "c"
    // gives 1 "a", 2 "b", 3 empty and 4 "c".
    std::vector<std::pair<int, QStringView>> lines;
    const QStringView all(text);
    qsizetype start = 0;
    int number = 1;
    for (qsizetype i = 0; i < all.size(); ++i) {
        const QChar c = all[i];
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        lines.emplace_back(number++, all.mid(start, i - start));
        // Steps over the LF of a CR LF pair, which would otherwise count as an empty line and
        // shift every later number.
        if (c == QLatin1Char('\r') && i + 1 < all.size() && all[i + 1] == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    // Only a last line without a line end is left here; a text that ends with one gets no extra
    // empty line.
    if (start < all.size())
        lines.emplace_back(number, all.mid(start));
    return lines;
}

bool chartIsDigits(QStringView text)
{
    // all_of is true for an empty range, so an empty field has to be refused explicitly. Only the
    // ASCII digits pass, not those of other scripts.
    if (text.isEmpty())
        return false;
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

QString chartAccountKey(const QString& number, const QString& name)
{
    // The tab keeps the two parts apart: without it, number 1 with name "23x" and number 12 with
    // name "3x" would both give "123x". Imported fields cannot contain a tab, since their lines
    // are split at tabs.
    return number + QLatin1Char('\t') + name;
}

ArchiveValue chartTextDictionary(const QHash<QString, QString>& map)
{
    auto dictionary = ArchiveDictionary::make(true);
    // QHash has no fixed order and may differ from run to run. Sorting the keys makes equal
    // contents come out in the same order.
    QStringList keys = map.keys();
    keys.sort();
    for (const QString& key : std::as_const(keys))
        dictionary->entries.emplace_back(ArchiveValue(key), ArchiveValue(map.value(key)));
    return ArchiveValue(dictionary);
}

ArchiveValue chartAccountDictionary(const QHash<QString, ZVNAccountingAccountPtr>& map)
{
    auto dictionary = ArchiveDictionary::make(true);
    QStringList keys = map.keys();
    keys.sort();
    for (const QString& key : std::as_const(keys))
        dictionary->entries.emplace_back(ArchiveValue(key), ArchiveValue(map.value(key)));
    return ArchiveValue(dictionary);
}

} // namespace

// --- Archive -----------------------------------------------------------------------------------------------

void ZVNChartOfAccounts::encodeWithCoder(KeyedArchiver& coder) const
{
    auto index = ArchiveDictionary::make(true);
    index->insert(ArchiveValue(kChartNumberForName), chartTextDictionary(numberForName_));
    index->insert(ArchiveValue(kChartNameForNumber), chartTextDictionary(nameForNumber_));
    index->insert(ArchiveValue(kChartAccountForName), chartAccountDictionary(accountForName_));
    index->insert(ArchiveValue(kChartAccountForNumber), chartAccountDictionary(accountForNumber_));
    std::vector<ArchiveValue> accounts(allAccounts_.begin(), allAccounts_.end());
    coder.encodeStringForKey(name_, "name");
    coder.encodeObjectForKey(ArchiveValue(index), "index");
    coder.encodeObjectForKey(ArchiveValue(ArchiveSet::make(std::move(accounts), true)), "allAccounts");
}

bool ZVNChartOfAccounts::initWithCoder(KeyedUnarchiver& coder)
{
    name_ = coder.decodeStringForKey("name");
    const ArchiveValue accounts = coder.decodeObjectForKey("allAccounts");
    // The stored look-ups are read only through the allow-list; they are made again from the accounts, so a
    // chart read back answers at once and never holds an account that is not among its accounts.
    coder.decodeObjectForKey("index");
    // The account list is replaced only after this check, so a failed read leaves the accounts and
    // their look-ups alone.
    if (coder.hasFailed())
        return false;
    allAccounts_.clear();
    for (const ArchiveValue& value : accounts.elements())
        if (auto account = value.toObjectOfClass<ZVNAccountingAccount>())
            if (std::find(allAccounts_.begin(), allAccounts_.end(), account) == allAccounts_.end())
                allAccounts_.push_back(std::move(account));
    indexAllAccounts();
    return true;
}

const ArchiveClassSet& ZVNChartOfAccounts::secureCodingClasses()
{
    static const ArchiveClassSet classes = ArchiveClassSet().add<ZVNChartOfAccounts>().addFoundation(
        {QStringLiteral("NSMutableDictionary"), QStringLiteral("NSMutableSet"), QStringLiteral("NSString")});
    return classes;
}

// --- Accounts ----------------------------------------------------------------------------------------------

ZVNAccountingAccountPtr ZVNChartOfAccounts::addAccountWithNameNumber(const QString& name,
                                                                     const QString& number)
{
    // Neither looks for a duplicate nor updates the hashes. A caller adding accounts this way
    // checks beforehand and runs indexAllAccounts once at the end.
    auto account = ZVNAccountingAccount::accountingAccountWithNameNumber(name, number);
    allAccounts_.push_back(account);
    return account;
}

void ZVNChartOfAccounts::addAccount(const ZVNAccountingAccountPtr& account)
{
    if (!account)
        return;
    if (std::find(allAccounts_.begin(), allAccounts_.end(), account) == allAccounts_.end())
        allAccounts_.push_back(account);
    // Runs even when the account was in the list already, so adding it again also picks up a name
    // or number changed in the meantime.
    indexAllAccounts();
}

void ZVNChartOfAccounts::removeAccount(const ZVNAccountingAccountPtr& account)
{
    if (!account)
        return;
    allAccounts_.erase(std::remove(allAccounts_.begin(), allAccounts_.end(), account), allAccounts_.end());
    // A full rebuild instead of dropping the account's own keys: when another account shares its
    // name or number, that one now takes over the look-up.
    indexAllAccounts();
}

void ZVNChartOfAccounts::setAllAccounts(std::vector<ZVNAccountingAccountPtr> accounts)
{
    allAccounts_.clear();
    // Keeps the first of each repeated pointer in the given order and drops nulls, which
    // indexAllAccounts would dereference.
    for (ZVNAccountingAccountPtr& account : accounts)
        if (account && std::find(allAccounts_.begin(), allAccounts_.end(), account) == allAccounts_.end())
            allAccounts_.push_back(std::move(account));
    indexAllAccounts();
}

void ZVNChartOfAccounts::indexAllAccounts()
{
    numberForName_.clear();
    nameForNumber_.clear();
    accountForName_.clear();
    accountForNumber_.clear();
    for (const ZVNAccountingAccountPtr& account : allAccounts_) {
        const QString name = account->name();
        const QString number = account->number();
        // An account lacking either value stays in the list but is left out of all four hashes.
        if (name.isNull() || number.isNull())
            continue;
        // Inserting replaces, so the later account in the list wins. With Bank 1200 followed by
        // Cash 1200, number 1200 leads to Cash, while both names still lead to 1200.
        numberForName_.insert(name, number);
        nameForNumber_.insert(number, name);
        accountForName_.insert(name, account);
        accountForNumber_.insert(number, account);
    }
}

// --- Look-ups ----------------------------------------------------------------------------------------------

QString ZVNChartOfAccounts::nameForNumber(const QString& number) const
{
    // Null and empty strings are equal as hash keys; the check keeps a null query from finding an
    // account whose number is empty. The other look-ups guard themselves in the same way.
    return number.isNull() ? QString() : nameForNumber_.value(number);
}

QString ZVNChartOfAccounts::numberForName(const QString& name) const
{
    return name.isNull() ? QString() : numberForName_.value(name);
}

ZVNAccountingAccountPtr ZVNChartOfAccounts::accountingAccountWithNumber(const QString& number) const
{
    return number.isNull() ? nullptr : accountForNumber_.value(number);
}

ZVNAccountingAccountPtr ZVNChartOfAccounts::accountingAccountWithName(const QString& name) const
{
    return name.isNull() ? nullptr : accountForName_.value(name);
}

std::vector<ZVNAccountingAccountPtr> ZVNChartOfAccounts::allAccountsSortedByNumber() const
{
    std::vector<ZVNAccountingAccountPtr> sorted = allAccounts_;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const ZVNAccountingAccountPtr& a, const ZVNAccountingAccountPtr& b) {
                         // Numbers are compared as text, so "1000" comes before "200". Accounts
                         // with equal numbers keep their order in the list.
                         return QString::compare(a->number(), b->number()) < 0;
                     });
    return sorted;
}

QStringList ZVNChartOfAccounts::proposalsForSearchedReturnsNumber(const QString& searched,
                                                                  bool returnsNumber) const
{
    QStringList proposals;
    if (searched.isEmpty())
        return proposals;
    // Walks the indexed numbers and tries the number before the name. With Bank 1200, both "12"
    // and "ban" find the account, and `returnsNumber` alone decides whether "1200" or "Bank" is
    // proposed.
    for (auto it = nameForNumber_.cbegin(); it != nameForNumber_.cend(); ++it) {
        ZVNAccountingAccountPtr account;
        if (it.key().contains(searched, Qt::CaseInsensitive))
            account = accountForNumber_.value(it.key());
        else if (it.value().contains(searched, Qt::CaseInsensitive))
            account = accountForName_.value(it.value());
        if (!account)
            continue;
        const QString text = returnsNumber ? account->number() : account->name();
        if (!text.isNull())
            proposals.append(text);
    }
    // The hash yields matches in no fixed order, so sorting is what keeps the proposals steady.
    std::sort(proposals.begin(), proposals.end(),
              [](const QString& a, const QString& b) { return QString::compare(a, b) < 0; });
    return proposals;
}

// --- Imports -----------------------------------------------------------------------------------------------

int ZVNChartOfAccounts::importLines(const QString& text, int fieldCount, int numberField, int nameField,
                                    QList<int>* refusedLines)
{
    // Filled from the list and not from the hashes, which keep just one account per name or number
    // and would miss the others.
    QSet<QString> known;
    known.reserve(qsizetype(allAccounts_.size()));
    for (const ZVNAccountingAccountPtr& account : allAccounts_)
        known.insert(chartAccountKey(account->number(), account->name()));
    int added = 0;
    for (const auto& [lineNumber, line] : chartNumberedLines(text)) {
        if (line.isEmpty())
            continue;
        const QList<QStringView> fields = line.split(QLatin1Char('\t'));
        // The count is tested first, so the subscript is reached only when the field exists;
        // `numberField` and `nameField` must both be below `fieldCount`. A heading such as "Name",
        // tab, "Number" has the right count but no digits, so its line is reported as refused.
        if (fields.size() != fieldCount || !chartIsDigits(fields[numberField])) {
            if (refusedLines)
                refusedLines->append(lineNumber);
            continue;
        }
        const QString number = fields[numberField].toString();
        const QString name = fields[nameField].toString();
        const QString key = chartAccountKey(number, name);
        if (known.contains(key))
            continue;
        // Remembered at once, so a pair repeated further down the same text is skipped too. Such
        // repeats are neither counted nor reported as refused.
        known.insert(key);
        addAccountWithNameNumber(name, number);
        ++added;
    }
    indexAllAccounts();
    return added;
}

int ZVNChartOfAccounts::importChartOfAccountsTabTextNameNumber(const QString& text, QList<int>* refusedLines)
{
    // Two fields, the name first and the number second, as in "Cash", tab, "1000".
    return importLines(text, 2, 1, 0, refusedLines);
}

int ZVNChartOfAccounts::importChartOfAccountsMacCompta(const QString& text, QList<int>* refusedLines)
{
    // A line needs exactly 22 fields, that is 21 tabs; the number is the fourth and the name the
    // fifth.
    return importLines(text, 22, 3, 4, refusedLines);
}

std::optional<int> ZVNChartOfAccounts::importChartOfAccountsFromFile(ListKind kind, const QString& path,
                                                                     QList<int>* refusedLines, QString* error)
{
    // An account list is a few hundred kilobytes at most; a bigger file is no such list.
    constexpr qint64 maxBytes = 16 * 1024 * 1024;
    const QString fileName = QFileInfo(path).fileName();
    QByteArray bytes;
    QString reason;
    const FileReading::Outcome read = FileReading::readAtMost(path, maxBytes, &bytes, &reason);
    if (read != FileReading::Outcome::Read) {
        // The reason without the path it starts with: the text names the file already.
        if (error)
            *error = localizedMiscString(QStringLiteral("chartOfAccountsUnreadable"))
                         .arg(fileName, read == FileReading::Outcome::TooLarge ? QStringLiteral("> 16 MB")
                                                                                : reason.mid(path.size() + 2));
        // No value means the file could not be used, whereas 0 means it was read but brought no
        // new account.
        return std::nullopt;
    }
    // Stateless treats the bytes as complete, so a character cut off at the end of the file counts
    // as an error instead of waiting for more input.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode only prepares the work; converting its result to a QString carries it out. With
    // `auto` here, hasError would be asked before anything was decoded.
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) {
        if (error)
            *error = localizedMiscString(QStringLiteral("chartOfAccountsNotUTF8")).arg(fileName);
        return std::nullopt;
    }
    // A byte order mark left in place would become part of the first field, and in a name and
    // number list the first account's name would no longer match.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return kind == ListKind::MacCompta ? importChartOfAccountsMacCompta(text, refusedLines)
                                       : importChartOfAccountsTabTextNameNumber(text, refusedLines);
}

QHash<QString, QString> ZVNChartOfAccounts::templateNumbersForNames(const QString& language)
{
    // The resource is read on the first call and the outcome kept for the whole run, a failed read
    // included.
    static const std::optional<PlistValue> plist =
        PropertyList::readFile(QStringLiteral(":/accounting/MacCompta_USAM.plist"));
    QHash<QString, QString> numbers;
    if (!plist)
        return numbers;
    const PlistValue& table = plist->value(language).value(kChartNumberForName);
    for (const auto& [name, number] : table.entries())
        if (number.isString())
            numbers.insert(name, number.toString());
    return numbers;
}

int ZVNChartOfAccounts::createChartOfAccountFromTemplate()
{
    return createChartOfAccountFromTemplateForLanguage(languageCode());
}

int ZVNChartOfAccounts::createChartOfAccountFromTemplateForLanguage(const QString& language)
{
    const QHash<QString, QString> numbers = templateNumbersForNames(language);
    QSet<QString> known;
    for (const ZVNAccountingAccountPtr& account : allAccounts_)
        known.insert(chartAccountKey(account->number(), account->name()));
    // In number order, so the chart's accounts come in the order a user reads them.
    std::vector<std::pair<QString, QString>> pairs;
    // The number goes first because pairs compare by their first member and then by the second.
    // The order is that of text here as well.
    for (auto it = numbers.cbegin(); it != numbers.cend(); ++it)
        pairs.emplace_back(it.value(), it.key());
    std::sort(pairs.begin(), pairs.end());
    int added = 0;
    for (const auto& [number, name] : pairs) {
        if (known.contains(chartAccountKey(number, name)))
            continue;
        // The new pair need not be added to `known`: names are the keys of `numbers`, so no pair
        // can come up twice in this loop.
        addAccountWithNameNumber(name, number);
        ++added;
    }
    indexAllAccounts();
    return added;
}

QString ZVNChartOfAccounts::tabTextNameNumber() const
{
    QString text;
    for (const ZVNAccountingAccountPtr& account : allAccountsSortedByNumber()) {
        if (account->name().isNull() || account->number().isNull())
            continue;
        // The same layout that importChartOfAccountsTabTextNameNumber reads, so accounts with
        // digits-only numbers and names free of tabs and line ends can be read back.
        text += account->name() + QLatin1Char('\t') + account->number() + QLatin1Char('\n');
    }
    return text;
}

std::shared_ptr<ZVNChartOfAccounts> ZVNChartOfAccounts::copy() const
{
    auto chart = std::make_shared<ZVNChartOfAccounts>();
    chart->name_ = name_;
    for (const ZVNAccountingAccountPtr& account : allAccounts_) {
        // Each account is duplicated, not shared, so renaming one in the copy leaves the original
        // chart alone.
        auto copied = std::make_shared<ZVNAccountingAccount>(*account);
        chart->allAccounts_.push_back(std::move(copied));
    }
    // The hashes are built anew instead of copied, since copied ones would still point to the
    // accounts of the original.
    chart->indexAllAccounts();
    return chart;
}
