// The file-name rules of the postal bank, Thurgau's cantonal bank, UBS and ZKB, and ZKB's keywords reader.
#include "connection/ZVNEDocumentRules.h"

#include "binder/ZVNData.h"
#include "database/ZVNEDocumentsManager.h"
#include "foundation/DateHelpers.h"
#include "model/MyAccount.h"
#include "rules/AccountRules.h"

#include <QFileInfo>

namespace {

QString bankRulesBaseName(const QString& fileName)
{
    // Drops any folder and just the last extension, so "a.b.pdf" becomes "a.b" and the last "_" or
    // "-" part carries no suffix.
    return QFileInfo(fileName).completeBaseName();
}

QDateTime bankRulesDateOfDigits(const QString& text)
{
    // Reads the first eight characters and ignores the rest: "20240131123456" gives 31 January
    // 2024.
    if (text.size() < 8)
        return QDateTime();
    const QString digits = text.left(8);
    for (const QChar c : digits) {
        // toInt accepts a leading sign, so without this check "2024+1+2" would pass as 2 January
        // 2024.
        if (!c.isDigit())
            return QDateTime();
    }
    return ZVNEDocumentRules::calendarDateInName(digits.left(4).toInt(), digits.mid(4, 2).toInt(),
                                                 digits.mid(6, 2).toInt());
}

QString bankRulesIbanOf(const QString& text)
{
    // Blanks and lower case are evened out before the check, so the result is in compact
    // upper-case form whatever the name used.
    const QString compact = QString(text).remove(QLatin1Char(' ')).toUpper();
    if (!isValidIBAN(compact))
        return QString();
    // A valid IBAN of another country is refused like an invalid one, with a null text.
    return compact.startsWith(QLatin1String("CH")) || compact.startsWith(QLatin1String("LI")) ? compact
                                                                                              : QString();
}

} // namespace

// --- Postal bank
// ----------------------------------------------------------------------------------------------

int ZVNEDocumentRulesPF::typeInFileName(const QString& fileName)
{
    // The inherited eDocumentsTypeInFileName finds no keyword table for this class and answers
    // Other, so the kind has to be asked here. Upper and lower case are equal; a name shorter than
    // three letters matches nothing.
    const QString prefix = fileName.left(3).toLower();
    if (prefix == QLatin1String("rep"))
        return Statement;
    // 5 lies outside the Kind enumeration, so the result has to be handled as a plain int.
    if (prefix == QLatin1String("tax"))
        return 5;
    if (prefix == QLatin1String("cre"))
        return DebitAdvice;
    if (prefix == QLatin1String("deb"))
        return CreditAdvice;
    return Other;
}

QDateTime ZVNEDocumentRulesPF::dateInEDocumentsFileName(const QString& fileName) const
{
    const QStringList parts = bankRulesBaseName(fileName).split(QLatin1Char('_'));
    // The exact number of parts tells where the date stands: "rep_20240131_1" is read at its
    // second part, "a_b_c_d_e_20240131" at its last. Four or five parts give no date.
    if (parts.size() == 3)
        return bankRulesDateOfDigits(parts.at(1));
    if (parts.size() == 6)
        return bankRulesDateOfDigits(parts.at(5));
    return QDateTime();
}

QString ZVNEDocumentRulesPF::uniqueIDFromBankInEDocumentsFileName(const QString& fileName) const
{
    // Copies that differ just in their extension share this identifier.
    return bankRulesBaseName(fileName);
}

QString ZVNEDocumentRulesPF::ibanInEDocumentsFileName(const QString& fileName) const
{
    // Each part is tested whole, after the extension is gone, so an IBAN with other text attached
    // in the same part is not found.
    for (const QString& part : bankRulesBaseName(fileName).split(QLatin1Char('_'))) {
        const QString iban = bankRulesIbanOf(part);
        if (!iban.isNull())
            return iban;
    }
    return QString();
}

// --- Thurgau's cantonal bank
// ----------------------------------------------------------------------------------

const ZVNEDocumentRulesKBTG& ZVNEDocumentRulesKBTG::rules()
{
    static const ZVNEDocumentRulesKBTG rules;
    return rules;
}

std::optional<ZVNEDocumentRules::Keywords> ZVNEDocumentRulesKBTG::eDocumentsKeywords() const
{
    return Keywords{{QStringLiteral("Kontoauszug"), Statement}};
}

QDateTime ZVNEDocumentRulesKBTG::dateInEDocumentsFileName(const QString& fileName) const
{
    const QStringList parts = bankRulesBaseName(fileName).split(QLatin1Char('_'));
    // Six parts are the minimum, not the exact number, as the identifier's parts may follow the
    // date.
    return parts.size() < 6 ? QDateTime() : bankRulesDateOfDigits(parts.at(5));
}

QString ZVNEDocumentRulesKBTG::uniqueIDFromBankInEDocumentsFileName(const QString& fileName) const
{
    const QStringList parts = bankRulesBaseName(fileName).split(QLatin1Char('_'));
    if (parts.size() < 2)
        return QString();
    // "a_b_c_d_e_20240131_77_1.pdf" gives "77_1".
    return parts.at(parts.size() - 2) + QLatin1Char('_') + parts.last();
}

// --- UBS
// ------------------------------------------------------------------------------------------------------

const ZVNEDocumentRulesUBS& ZVNEDocumentRulesUBS::rules()
{
    static const ZVNEDocumentRulesUBS rules;
    return rules;
}

std::optional<ZVNEDocumentRules::Keywords> ZVNEDocumentRulesUBS::eDocumentsKeywords() const
{
    return Keywords{{QStringLiteral("releve"), Statement}};
}

QString ZVNEDocumentRulesUBS::uniqueIDFromBankInEDocumentsFileName(const QString& fileName) const
{
    const QString last = bankRulesBaseName(fileName).split(QLatin1Char('_')).last();
    // Just the length is tested, so a name can have an identifier and still no date. split yields
    // at least one part, so last() has something to return.
    return last.size() == 20 ? last : QString();
}

QDateTime ZVNEDocumentRulesUBS::dateInEDocumentsFileName(const QString& fileName) const
{
    const QString id = uniqueIDFromBankInEDocumentsFileName(fileName);
    if (id.isNull())
        return QDateTime();
    // Eight ASCII digits naming a real day, the year as written: "0024" is not completed to 2024, and
    // digits of other scripts are no date.
    const QString digits = id.left(8);
    for (const QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return QDateTime();
    }
    const int year = digits.left(4).toInt();
    const QDateTime date = calendarDateInName(year, digits.mid(4, 2).toInt(), digits.mid(6, 2).toInt());
    // calendarDateInName leaves the year uncompared, so a completed year is caught here: 24 went
    // in, 2024 came out, and the two differ.
    return date.isValid() && date.date().year() == year ? date : QDateTime();
}

QString ZVNEDocumentRulesUBS::eDocumentsTitleInEDocumentsFileName(const QString& fileName) const
{
    QStringList parts = bankRulesBaseName(fileName).split(QLatin1Char('_'));
    // Needs the key and at least two parts before it. The last part is dropped whatever its
    // length, so a title does not depend on a well-formed identifier.
    if (parts.size() < 3)
        return QString();
    parts.removeLast();
    QStringList title;
    for (const QString& part : parts) {
        // Leading numbers are skipped, later ones kept: "12_releve_2024_key.pdf" gives "releve
        // 2024".
        if (title.isEmpty() && (part.isEmpty() || part.at(0).isDigit()))
            continue;
        title << part;
    }
    return title.isEmpty() ? QString() : title.join(QLatin1Char(' '));
}

QString ZVNEDocumentRulesUBS::ibanInFileNameAmong(const QString& fileName, const QStringList& ibans)
{
    // The account's part is sought before the document key only: the key's own digits (a date and the
    // bank's number) would otherwise match the tail of an unrelated account.
    // A name of one part is all key.
    QStringList parts = QFileInfo(fileName).fileName().split(QLatin1Char('_'));
    // The extension still hangs on the last part here and goes away with it.
    parts.removeLast();
    const QString beforeKey = parts.join(QLatin1Char('_'));
    for (const QString& iban : ibans) {
        const QString compact = QString(iban).remove(QLatin1Char(' '));
        // A Swiss IBAN of 21 characters leaves its last nine to look for in the name.
        const QString tail = compact.mid(12);
        // Every text contains the empty one, so without the first test an IBAN of twelve
        // characters or fewer would match any name. The first match in the list wins.
        if (!tail.isEmpty() && beforeKey.contains(tail))
            return compact;
    }
    return QString();
}

QString ZVNEDocumentRulesUBS::ibanInEDocumentsFileName(const QString& fileName) const
{
    const ZVNData* data = ZVNEDocumentsManager::currentData();
    // Without a current binder there are no accounts to compare, and the answer is null.
    return data ? ibanInFileNameAmong(fileName, data->allMyIBANsForBank(QStringLiteral("UBS"))) : QString();
}

// --- ZKB
// ------------------------------------------------------------------------------------------------------

const ZVNEDocumentRulesZKB& ZVNEDocumentRulesZKB::rules()
{
    static const ZVNEDocumentRulesZKB rules;
    return rules;
}

std::optional<ZVNEDocumentRules::Keywords> ZVNEDocumentRulesZKB::eDocumentsKeywords() const
{
    // eDocumentsTypeInFileName compares these words with case, infosInKeywords without:
    // "kontoauszug" in a file name gives Other, in a keywords title Statement.
    return Keywords{{QStringLiteral("Kontoauszug"), Statement},
                    {QStringLiteral("Gutschrift"), CreditAdvice},
                    {QStringLiteral("Belastung"), DebitAdvice},
                    {QStringLiteral("Mitteilung"), Message}};
}

QString ZVNEDocumentRulesZKB::uniqueIDFromBankInEDocumentsFileName(const QString& fileName) const
{
    // A name without "-" is its own identifier as a whole.
    return bankRulesBaseName(fileName).split(QLatin1Char('-')).last();
}

QString ZVNEDocumentRulesZKB::genericTitleForFileName(const QString& fileName)
{
    // Kept in lower case to match the lowered name, and read as UTF-8 because of the "ä". The
    // order decides when a name holds two of them: "Mitteilung-Kontoauszug" gives "Kontoauszug".
    static const char* const words[] = {"kontoauszug",    "gutschrift",   "belastung",       "mitteilung",
                                        "zinsabrechnung", "steuerauszug", "vermögensausweis"};
    const QString lower = fileName.toLower();
    for (const char* word : words) {
        const QString text = QString::fromUtf8(word);
        if (lower.contains(text))
            return text.left(1).toUpper() + text.mid(1);
    }
    return QString();
}

QString ZVNEDocumentRulesZKB::eDocumentsTitleInEDocumentsFileName(const QString& fileName) const
{
    const QString generic = genericTitleForFileName(fileName);
    // Without a known word the text before the first "-" is the title: "Vertrag-12-77.pdf" gives
    // "Vertrag".
    return generic.isNull() ? bankRulesBaseName(fileName).split(QLatin1Char('-')).first() : generic;
}

int ZVNEDocumentRulesZKB::typeWithCategoryTitle(const QString& category, const QString& title)
{
    static const QStringList statements{QStringLiteral("10"), QStringLiteral("11")};
    static const QStringList messages{QStringLiteral("50"), QStringLiteral("56"), QStringLiteral("90"),
                                      QStringLiteral("95"), QStringLiteral("99")};
    static const QStringList ownDocuments{QStringLiteral("51"), QStringLiteral("57"), QStringLiteral("91")};
    if (statements.contains(category))
        return Statement;
    // The whole title is compared, not searched: "Belastung Januar" counts as a credit advice.
    if (category == QLatin1String("30")) {
        const QString lower = title.toLower();
        return lower == QLatin1String("belastungsanzeige") || lower == QLatin1String("belastung")
                   ? DebitAdvice
                   : CreditAdvice;
    }
    if (messages.contains(category))
        return Message;
    // The same number outside Kind that the postal bank's rules give tax documents.
    if (ownDocuments.contains(category))
        return 5;
    return Other;
}

QDateTime ZVNEDocumentRulesZKB::dateInKeywordsValue(const QString& text)
{
    const QStringList pieces = text.split(QLatin1Char('-'));
    if (pieces.size() != 3)
        return QDateTime();
    bool okY = false, okM = false, okD = false;
    const int y = pieces.at(0).toInt(&okY), m = pieces.at(1).toInt(&okM), d = pieces.at(2).toInt(&okD);
    return okY && okM && okD ? calendarDateInName(y, m, d) : QDateTime();
}

QVariantMap ZVNEDocumentRulesZKB::infosInKeywords(const QString& keywords)
{
    // These names serve just to recognise the form with a prefix; a two-part entry is taken under
    // any name.
    static const QStringList names{QStringLiteral("BelegTitel"),     QStringLiteral("GeschaeftsNrIBAN"),
                                   QStringLiteral("ZKBReferenz"),    QStringLiteral("Valuta"),
                                   QStringLiteral("BelegDatum"),     QStringLiteral("Belegkategorie"),
                                   QStringLiteral("BelegKategorie")};
    // Filled first, then the known names are picked out. A name that occurs twice keeps its last
    // value.
    QVariantMap pairs;
    for (const QString& entry : keywords.split(QLatin1Char(';'))) {
        // "Prefix:Name:Value": the bank's name stands second.
        const QStringList pieces = entry.split(QLatin1Char(':'));
        // "X:BelegTitel:Auszug" is stored under BelegTitel. "BelegTitel:Konto: 12" also has three
        // pieces, but "Konto" is no known name, so it is split at its first colon below and keeps
        // "Konto: 12" as its value.
        if (pieces.size() == 3 && names.contains(pieces.at(1).trimmed())) {
            pairs.insert(pieces.at(1).trimmed(), pieces.at(2).trimmed());
            continue;
        }
        const qsizetype colon = entry.indexOf(QLatin1Char(':'));
        // Skips entries without a colon (-1) and those with nothing before it (0), such as the
        // empty piece after a closing ";".
        if (colon <= 0)
            continue;
        pairs.insert(entry.left(colon).trimmed(), entry.mid(colon + 1).trimmed());
    }
    // A value that is missing or empty leaves its key out, so callers can tell "not given" from a
    // given value.
    QVariantMap info;
    const QString title = pairs.value(QStringLiteral("BelegTitel")).toString();
    if (!title.isEmpty())
        info.insert(QStringLiteral("title"), title);
    // Brought into compact upper-case form but not checked for validity here.
    const QString iban =
        pairs.value(QStringLiteral("GeschaeftsNrIBAN")).toString().remove(QLatin1Char(' ')).toUpper();
    if (!iban.isEmpty())
        info.insert(QStringLiteral("iban"), iban);
    const QString reference = pairs.value(QStringLiteral("ZKBReferenz")).toString();
    if (!reference.isEmpty())
        info.insert(QStringLiteral("ZKBReferenz"), reference);
    // Map keys are case-sensitive, so both spellings are looked up, the first one preferred.
    QString category = pairs.value(QStringLiteral("Belegkategorie")).toString();
    if (category.isEmpty())
        category = pairs.value(QStringLiteral("BelegKategorie")).toString();
    // The bank's category with a title names the kind; else the words of the title guess it.
    const QString kindText = category + QLatin1Char(' ') + title;
    // With neither category nor title no "type" is set at all, which differs from a type of Other.
    if (!category.isEmpty() && !title.isEmpty()) {
        info.insert(QStringLiteral("type"), typeWithCategoryTitle(category, title));
    } else if (!kindText.trimmed().isEmpty()) {
        int kind = Other;
        // Copied into a local on purpose: before C++23, a loop directly over the dereferenced
        // temporary optional would run on a destroyed list. The name hides the parameter, which is
        // already split by now.
        const Keywords keywords = *rules().eDocumentsKeywords();
        for (const auto& [word, value] : keywords) {
            if (kindText.contains(word, Qt::CaseInsensitive)) {
                kind = value;
                break;
            }
        }
        // Tried after the table: "Steuerauszug 2023" holds none of its words but does contain
        // "auszug", so it becomes a statement.
        if (kind == Other && kindText.contains(QLatin1String("Auszug"), Qt::CaseInsensitive))
            kind = Statement;
        info.insert(QStringLiteral("type"), kind);
    }
    QString dateText = pairs.value(QStringLiteral("Valuta")).toString();
    // BelegDatum steps in just when Valuta is missing or empty; a Valuta that cannot be read
    // leaves the date out.
    if (dateText.isEmpty())
        dateText = pairs.value(QStringLiteral("BelegDatum")).toString();
    const QDateTime date = dateInKeywordsValue(dateText);
    if (date.isValid())
        info.insert(QStringLiteral("date"), date);
    return info;
}
