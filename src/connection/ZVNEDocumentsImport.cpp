/*
 * Reads account, date, title, type and bank id of a bank's PDF and stores it as an e-document
 * record. Control runs from the tab or a connector into an import method, which has
 * infoFromPDFDocumentFileNameIbanBank collect the values in a map, builds a record from that map
 * and hands it to the store. Each bank has its own branch there, with its own order of sources and
 * its own treatment of values not found. The order of the import steps matters: the id is checked
 * against the store first, then the PDF is stored, and only then is the source removed. The
 * reading methods are static and keep no state but two constant lookup tables, while the importing
 * ones share the store.
 */
#include "connection/ZVNEDocumentsImport.h"

#include "connection/ZVNEDocumentRules.h"
#include "database/ZVNEDocumentsManager.h"
#include "database/ZVNSharedMyAccountsManager.h"
#include "foundation/DateHelpers.h"
#include "foundation/Localization.h"
#include "foundation/ModifierKeys.h"
#include "foundation/PathUtilities.h"
#include "foundation/SystemServices.h"
#include "foundation/ZVNErrorsReporting.h"
#include "model/MyAccount.h"
#include "platform/PdfDocument.h"
#include "platform/PropertyList.h"
#include "rules/AccountRules.h"
#include "statements/DownloadedFileAccounts.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

namespace {

// These names tie the map built by infoFromPDFDocumentFileNameIbanBank to importRecordFromInfo.
// ZKB's keyword map is taken over whole, so its entries reach the record only under the same
// names.
const QString kAccountKey = QStringLiteral("accountForBankConnectionAsDirectory");
const QString kTitleKey = QStringLiteral("title");
const QString kDateKey = QStringLiteral("date");
const QString kTypeKey = QStringLiteral("type");
const QString kIDKey = QStringLiteral("uniqueIDFromBank");

// QString tells null from empty. Null becomes empty here, so the entry still holds a text when the
// file name gave nothing.
QString importOrEmpty(const QString& text)
{
    return text.isNull() ? QStringLiteral("") : text;
}

// A BCV, UBS or KBTG document without a readable date is dated with the moment of import. The PF
// and ZKB branches do not use this and leave the date out instead.
QDateTime importOrNow(const QDateTime& date)
{
    return date.isValid() ? date : QDateTime::currentDateTime();
}

QStringList ubsKeywordParts(const QString& keywords)
{
    // Empty parts are kept because the callers pick fields by position: "a;;c" gives three parts,
    // with "c" still at index 2. An empty string gives one part, so callers must check the size
    // before they index.
    QStringList parts = keywords.split(QLatin1Char(';'));
    for (QString& part : parts)
        part = part.trimmed();
    return parts;
}

// A text read from a PDF becomes an account folder name only as a valid IBAN.
QString importIbanOfText(const QString& text)
{
    // The whole text is tried first as one IBAN, with spaces and line breaks taken out. Only if
    // that fails is the untouched text searched for Swiss IBANs, of which the first wins. Null
    // means that neither way found one.
    QString compact = text.toUpper();
    compact.remove(QLatin1Char(' ')).remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    if (isValidIBAN(compact))
        return compact;
    const QStringList found = swissIBANsInString(text);
    return found.isEmpty() ? QString() : found.first();
}

ZVNEDocumentPtr importRecordFromInfo(const QVariantMap& info, const QString& fileName, const QString& bank)
{
    // Title and id are set only when the map has them, so otherwise the record keeps its own
    // defaults. Account, date and type are always set: an absent key gives a null text, an invalid
    // date and type 0.
    auto document = std::make_shared<ZVNEDocument>();
    document->setBank(bank);
    document->setFile(fileName);
    document->setAccountForBankConnectionAsDirectory(info.value(kAccountKey).toString());
    if (info.contains(kTitleKey))
        document->setTitle(info.value(kTitleKey).toString());
    document->setDate(info.value(kDateKey).toDateTime());
    document->setType(info.value(kTypeKey).toInt());
    if (info.contains(kIDKey))
        document->setUniqueIDFromBank(info.value(kIDKey).toString());
    return document;
}

} // namespace

// Only a reference is kept, so the store must outlive this object.
ZVNEDocumentsImport::ZVNEDocumentsImport(ZVNEDocumentsManager& store) : store_(store) {}

// --- Accepted banks
// -------------------------------------------------------------------------------------------

QStringList ZVNEDocumentsImport::banksImplementedForDraggedEDocumentsShortNames()
{
    // The key is read at the moment of the call, and importFile asks again. A ZKB file is
    // therefore imported by dragging only if the key is still down when the import runs.
    return banksImplementedForDraggedEDocumentsShortNamesIsCommandKeyDown(isCommandKeyDown());
}

QStringList
ZVNEDocumentsImport::banksImplementedForDraggedEDocumentsShortNamesIsCommandKeyDown(bool commandKeyDown)
{
    if (commandKeyDown)
        return {QStringLiteral("ZKB"), QStringLiteral("PF"), QStringLiteral("KBTG"), QStringLiteral("BCV"),
                QStringLiteral("UBS")};
    return {QStringLiteral("BCV"), QStringLiteral("UBS")};
}

bool ZVNEDocumentsImport::acceptsDraggedEDocuments(const MyAccount& account)
{
    // The account's bank must equal one of the short names exactly, including case.
    return banksImplementedForDraggedEDocumentsShortNames().contains(account.myBank());
}

// --- Reading
// --------------------------------------------------------------------------------------------------

int ZVNEDocumentsImport::typeForUBSTitle(const QString& title)
{
    // The table is read once, on the first call, and kept for the life of the program. If the
    // resource cannot be read or is no dictionary, the table stays empty and every title yields 0.
    static const QHash<QString, int> table = [] {
        QHash<QString, int> map;
        const auto value = PropertyList::readFile(QStringLiteral(":/EDocumentTypesForUBSTitles.plist"));
        if (value && value->isDictionary()) {
            for (const auto& [key, type] : value->entries())
                map.insert(key, int(type.toInt64()));
        }
        return map;
    }();
    return title.isEmpty() ? 0 : table.value(title, 0);
}

QString ZVNEDocumentsImport::eDocumentAccountInKeywordsUBS(const QString& keywords)
{
    const QStringList parts = ubsKeywordParts(keywords);
    // The account is the eighth field, so at least eight parts are needed. Null tells the UBS
    // branch to fall back on the IBAN it was given.
    if (parts.size() < 8)
        return QString();
    const QString account = parts.at(7);
    // A valid IBAN is brought to one form, upper case without spaces, so that it compares equal to
    // others. Anything else is returned as it stands, and didAddPdfAtURL has the accounts manager
    // match it to an account.
    if (isValidIBAN(account))
        return QString(account).remove(QLatin1Char(' ')).toUpper();
    return account;
}

QString ZVNEDocumentsImport::eDocumentTitleInKeywordsUBS(const QString& keywords)
{
    const QStringList parts = ubsKeywordParts(keywords);
    // The title is the thirteenth field. Null, not empty, marks its absence, and the callers'
    // fallbacks depend on that.
    return parts.size() < 13 ? QString() : parts.at(12);
}

QDateTime ZVNEDocumentsImport::eDocumentDateInKeywordsUBS(const QString& keywords)
{
    const QStringList parts = ubsKeywordParts(keywords);
    // The fourteenth field must have exactly eight characters: "20240131" is passed on as 31
    // January 2024, while "2024-01-31" has ten and gives an invalid date.
    if (parts.size() < 14 || parts.at(13).size() != 8)
        return QDateTime();
    return dateFromYYYYMMDDString(parts.at(13));
}

int ZVNEDocumentsImport::eDocumentTypeInKeywordsUBS(const QString& keywords)
{
    if (ubsKeywordParts(keywords).size() < 12)
        return 0;
    // The type follows from the title in the keywords alone. A PDF that has a title only in its
    // metadata gets type 0.
    return typeForUBSTitle(eDocumentTitleInKeywordsUBS(keywords));
}

std::optional<ZVNEDocumentsImport::Keywords>
ZVNEDocumentsImport::hasDocumentAttributesInPDFDocument(const PdfDocument& document, const QString& bank)
{
    if (bank != QLatin1String("UBS"))
        return std::nullopt;
    const PdfDocument::Metadata metadata = document.metadata();
    // One of the three is enough for a result. With only a creation date, the result has a null
    // account, an invalid date and type 0, because the creation date is tested here but never
    // copied.
    if (metadata.keywords.isEmpty() && metadata.title.isEmpty() && !metadata.creationDate.isValid())
        return std::nullopt;
    Keywords keywords;
    keywords.account = eDocumentAccountInKeywordsUBS(metadata.keywords);
    keywords.date = eDocumentDateInKeywordsUBS(metadata.keywords);
    keywords.title = eDocumentTitleInKeywordsUBS(metadata.keywords);
    // An empty metadata title is turned into null, since the UBS branch goes on to the file name's
    // title only when this one is null.
    if (keywords.title.isEmpty())
        keywords.title = metadata.title.isEmpty() ? QString() : metadata.title;
    keywords.type = eDocumentTypeInKeywordsUBS(metadata.keywords);
    return keywords;
}

QString ZVNEDocumentsImport::eDocumentsTitleInEDocumentsFileName(const QString& fileName)
{
    // Only the last suffix is dropped before the split. "a_b_c_d.pdf" has the required four parts,
    // and "c" is the key of the localized title; any other count gives null.
    const QStringList parts = QFileInfo(fileName).completeBaseName().split(QLatin1Char('_'));
    if (parts.size() != 4)
        return QString();
    return localizedMiscString(parts.at(2));
}

QDateTime ZVNEDocumentsImport::dateWithGermanDateString(const QString& text)
{
    // Exactly day, month and year are expected: "3. März 2021" gives "3.", "März" and "2021".
    // Repeated spaces do no harm, but a fourth word makes the date invalid.
    const QStringList parts = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() != 3)
        return QDateTime();
    const QString month = parts.at(1).toLower();
    // "marz" is compared without its diacritics, so "März" counts whichever way its umlaut is written.
    QString plain = month.normalized(QString::NormalizationForm_D);
    plain.remove(QRegularExpression(QStringLiteral("\\p{Mn}")));
    static const QHash<QString, int> months = {
        {QStringLiteral("januar"), 1},   {QStringLiteral("februar"), 2},   {QStringLiteral("april"), 4},
        {QStringLiteral("mai"), 5},      {QStringLiteral("juni"), 6},      {QStringLiteral("juli"), 7},
        {QStringLiteral("august"), 8},   {QStringLiteral("september"), 9}, {QStringLiteral("septembre"), 9},
        {QStringLiteral("oktober"), 10}, {QStringLiteral("november"), 11}, {QStringLiteral("dezember"), 12}};
    // March alone is matched without diacritics; the other months are looked up in lower case as
    // written. 0 stands for an unknown name, which includes abbreviations such as "Jan".
    int number = plain == QLatin1String("marz") ? 3 : months.value(month, 0);
    if (number == 0)
        return QDateTime();
    bool okDay = false, okYear = false;
    // The dot of "31." is removed, as toInt would fail on it. Only that day and year are numbers
    // is checked here, not whether the day exists in that month.
    const int day = QString(parts.at(0)).remove(QLatin1Char('.')).toInt(&okDay);
    const int year = parts.at(2).toInt(&okYear);
    if (!okDay || !okYear)
        return QDateTime();
    return dateWithDayMonthYear(day, number, year);
}

QDateTime ZVNEDocumentsImport::dateInPDFDocument(const PdfDocument& document)
{
    const auto found = document.findFirst(QStringLiteral("Zürich,"));
    if (!found)
        return QDateTime();
    // The band starts at the right edge of the found word and has its height, so it covers what
    // follows on the same line. Its width matters: if it catches a word after the year,
    // dateWithGermanDateString sees four parts and returns no date.
    const QRectF band(found->bounds.right(), found->bounds.top(), 290, found->bounds.height());
    const QString text = document.textInRect(found->page, band).trimmed();
    return dateWithGermanDateString(text);
}

int ZVNEDocumentsImport::eDocumentTypeInPDFDocument(const PdfDocument& document)
{
    // The text of all pages is searched at once, so a word on the last page counts as much as one
    // on the first. The line break keeps words at a page boundary from running together.
    QString text;
    for (int page = 0; page < document.pageCount(); ++page)
        text += document.pageText(page) + QLatin1Char('\n');
    // In this order; "Auszug" besides the older spelling "Auzug".
    if (text.contains(QLatin1String("Auzug")) || text.contains(QLatin1String("Auszug")))
        return ZVNEDocumentTypeExtract;
    // The first match decides: a text with both "Gutschrift" and "Belastung" is a credit advice.
    // The search respects case but also matches inside longer words, so "Gutschriftsanzeige"
    // counts.
    if (text.contains(QLatin1String("Gutschrift")))
        return ZVNEDocumentTypeCreditAdvice;
    if (text.contains(QLatin1String("Belastung")))
        return ZVNEDocumentTypeDebitAdvice;
    if (text.contains(QLatin1String("Meldung")))
        return ZVNEDocumentTypeMessage;
    return ZVNEDocumentTypeOther;
}

QString ZVNEDocumentsImport::ibanInPDFDocument(const PdfDocument& document)
{
    const auto found = document.findFirst(QStringLiteral("IBAN"));
    if (!found)
        return QString();
    // The band may hold more than the IBAN, which importIbanOfText then picks out. Only the first
    // "IBAN" in the document is tried; if no valid number follows it, the result is null.
    const QRectF band(found->bounds.right(), found->bounds.top(), 1000, found->bounds.height());
    return importIbanOfText(document.textInRect(found->page, band));
}

QVariantMap ZVNEDocumentsImport::infosInPDFDocument(const PdfDocument& document)
{
    // Date and IBAN get a key only when found, but the type is always present, with
    // ZVNEDocumentTypeOther as its last resort. importRecordFromInfo does not read "iban", so the
    // caller has to copy it to the account key.
    QVariantMap info;
    const QDateTime date = dateInPDFDocument(document);
    if (date.isValid())
        info.insert(kDateKey, date);
    const QString iban = ibanInPDFDocument(document);
    if (!iban.isEmpty())
        info.insert(QStringLiteral("iban"), iban);
    info.insert(kTypeKey, eDocumentTypeInPDFDocument(document));
    return info;
}

QString ZVNEDocumentsImport::ibanInImportedEDocumentsFilename(const QString& fileName, QString* bank)
{
    // The banks are asked in this order and the first to find an IBAN wins. `bank` is written only
    // on a hit, so the caller's value survives a failure. KBTG and ZKB are not recognised by name
    // here.
    const std::pair<const ZVNEDocumentRules*, const char*> rules[] = {{&ZVNConnectorBCV::rules(), "BCV"},
                                                                      {&ZVNEDocumentRulesUBS::rules(), "UBS"},
                                                                      {&ZVNEDocumentRulesPF::rules(), "PF"}};
    for (const auto& [bankRules, code] : rules) {
        const QString iban = bankRules->ibanInEDocumentsFileName(fileName);
        if (!iban.isEmpty()) {
            if (bank)
                *bank = QString::fromLatin1(code);
            return iban;
        }
    }
    return QString();
}

QVariantMap ZVNEDocumentsImport::infoFromPDFDocumentFileNameIbanBank(const PdfDocument& document,
                                                                     const QString& fileName,
                                                                     const QString& iban, const QString& bank,
                                                                     bool* known)
{
    // Callers must go by `known`, not by an empty map: a PF file whose name yields nothing, given
    // no IBAN, has an empty map although the bank is known.
    if (known)
        *known = true;
    QVariantMap info;
    if (bank == QLatin1String("BCV")) {
        // BCV values come from the file name and the given IBAN; the PDF itself is not read. All
        // five keys are always filled.
        const ZVNConnectorBCV& rules = ZVNConnectorBCV::rules();
        info.insert(kAccountKey, importOrEmpty(iban));
        info.insert(kTitleKey, importOrEmpty(eDocumentsTitleInEDocumentsFileName(fileName)));
        info.insert(kDateKey, importOrNow(rules.dateInEDocumentsFileName(fileName)));
        info.insert(kTypeKey, rules.eDocumentsTypeInFileName(fileName));
        info.insert(kIDKey, importOrEmpty(rules.uniqueIDFromBankInEDocumentsFileName(fileName)));
    } else if (bank == QLatin1String("UBS")) {
        const ZVNEDocumentRulesUBS& rules = ZVNEDocumentRulesUBS::rules();
        const auto keywords = hasDocumentAttributesInPDFDocument(document, bank);
        // The account in the keywords outranks the IBAN passed in, which is used only when the
        // former is null, as with fewer than eight keyword fields.
        QString account = keywords ? keywords->account : QString();
        info.insert(kAccountKey, !account.isNull() ? account : importOrEmpty(iban));
        const QString title = keywords && !keywords->title.isNull()
                                  ? keywords->title
                                  : rules.eDocumentsTitleInEDocumentsFileName(fileName);
        info.insert(kTitleKey, importOrEmpty(title));
        // The date is sought in the keywords, then in the file name, and is the current time if
        // both fail. The type has no such chain: once keywords were read, theirs stands, even if
        // it is 0.
        const QDateTime date =
            keywords && keywords->date.isValid() ? keywords->date : rules.dateInEDocumentsFileName(fileName);
        info.insert(kDateKey, importOrNow(date));
        info.insert(kTypeKey, keywords ? keywords->type : rules.eDocumentsTypeInFileName(fileName));
        info.insert(kIDKey, importOrEmpty(rules.uniqueIDFromBankInEDocumentsFileName(fileName)));
    } else if (bank == QLatin1String("KBTG")) {
        const ZVNEDocumentRulesKBTG& rules = ZVNEDocumentRulesKBTG::rules();
        // The type is read first because the title is derived from it.
        const int type = rules.eDocumentsTypeInFileName(fileName);
        info.insert(kAccountKey, importOrEmpty(iban));
        info.insert(kTitleKey, ZVNEDocument::localizedEDocumentTitleForType(type));
        info.insert(kDateKey, importOrNow(rules.dateInEDocumentsFileName(fileName)));
        info.insert(kTypeKey, type);
        info.insert(kIDKey, importOrEmpty(rules.uniqueIDFromBankInEDocumentsFileName(fileName)));
    } else if (bank == QLatin1String("PF")) {
        const ZVNEDocumentRulesPF& rules = ZVNEDocumentRulesPF::rules();
        // PF enters only what it found. Whatever is left out keeps the record's default or becomes
        // an invalid date or type 0 in importRecordFromInfo.
        if (!iban.isEmpty())
            info.insert(kAccountKey, iban);
        const int type = ZVNEDocumentRulesPF::typeInFileName(fileName);
        if (type != 0) {
            info.insert(kTitleKey, ZVNEDocument::localizedEDocumentTitleForType(type));
            info.insert(kTypeKey, type);
        }
        const QDateTime date = rules.dateInEDocumentsFileName(fileName);
        if (date.isValid())
            info.insert(kDateKey, date);
        const QString id = rules.uniqueIDFromBankInEDocumentsFileName(fileName);
        if (!id.isEmpty())
            info.insert(kIDKey, id);
    } else if (bank == QLatin1String("ZKB")) {
        const ZVNEDocumentRulesZKB& rules = ZVNEDocumentRulesZKB::rules();
        const QString givenIban = QString(iban).remove(QLatin1Char(' '));
        const QString id = rules.uniqueIDFromBankInEDocumentsFileName(fileName);
        // Keywords, if there are any, settle the matter: their map is taken whole and the PDF's
        // text is not read. The id from the file name still replaces one from the keywords.
        const QVariantMap metadata = ZVNEDocumentRulesZKB::infosInKeywords(document.metadata().keywords);
        if (!metadata.isEmpty()) {
            info = metadata;
            if (!id.isEmpty())
                info.insert(kIDKey, id);
            // A valid IBAN in the keywords comes first, then the given one. If both are lacking,
            // an account that the keyword map already holds stays.
            const QString ibanEntry = importIbanOfText(metadata.value(QStringLiteral("iban")).toString());
            if (!ibanEntry.isEmpty())
                info.insert(kAccountKey, ibanEntry);
            else if (!givenIban.isEmpty())
                info.insert(kAccountKey, givenIban);
            return info;
        }
        // Without keywords, IBAN, date and type come from the text, title and id from the file
        // name. An IBAN found in the text outranks the given one.
        const QVariantMap text = infosInPDFDocument(document);
        const QString textIban = text.value(QStringLiteral("iban")).toString();
        if (!textIban.isEmpty())
            info.insert(kAccountKey, textIban);
        else if (!givenIban.isEmpty())
            info.insert(kAccountKey, givenIban);
        const QString title = rules.eDocumentsTitleInEDocumentsFileName(fileName);
        if (!title.isEmpty())
            info.insert(kTitleKey, title);
        if (text.contains(kDateKey))
            info.insert(kDateKey, text.value(kDateKey));
        info.insert(kTypeKey, text.value(kTypeKey));
        if (!id.isEmpty())
            info.insert(kIDKey, id);
    } else if (known) {
        *known = false;
    }
    return info;
}

// --- Importing
// ------------------------------------------------------------------------------------------------

bool ZVNEDocumentsImport::importFile(const QString& path, const QString& iban, const QString& bank,
                                     bool dragged, bool* alreadyKnown)
{
    // Cleared before the first exit, so true can only mean a duplicate and not some other failure.
    if (alreadyKnown)
        *alreadyKnown = false;
    // Only dragged files are bound to the accepted list. A connector's download passes for each
    // bank that has a branch in infoFromPDFDocumentFileNameIbanBank.
    if (dragged && !banksImplementedForDraggedEDocumentsShortNames().contains(bank))
        return false;
    // The name is stored in the record and is also what the banks' rules read, so without one the
    // import ends before the PDF is opened.
    const QString fileName = plainLastPathComponent(QFileInfo(path).fileName());
    if (fileName.isNull())
        return false;
    QString error;
    const auto document = PdfDocument::open(path, &error);
    if (!document) {
        // Of the ways to fail here, only a PDF that cannot be opened is reported; the others just
        // return false.
        ZVNErrorsReporting::sharedErrorsReporting().reportErrorDescriptionContext(
            QStringLiteral("The PDF %1 was not imported: %2").arg(path, error),
            "-[ZVNEDocumentsManager addEDocumentFromPDFDataAtPath:iban:bank:]");
        return false;
    }
    bool known = false;
    const QVariantMap info = infoFromPDFDocumentFileNameIbanBank(*document, fileName, iban, bank, &known);
    if (!known)
        return false;
    const ZVNEDocumentPtr record = importRecordFromInfo(info, fileName, bank);
    // This has to come before the PDF is stored. A duplicate ends here, with its source left in
    // place.
    if (store_.doesEDocumentExistForBankID(record->uniqueIDFromBank())) {
        if (alreadyKnown)
            *alreadyKnown = true;
        return false;
    }
    // The source goes only once its PDF is stored: a file that could not be written stays where it was.
    if (!store_.addEDocumentPdfDocument(record, *document))
        return false;
    // The user's own file goes to the Trash, from where it can be fetched back. Success means that
    // the record is stored; whether the source could be removed does not change the result.
    if (dragged)
        moveFileToTrash(path);
    else
        QFile::remove(path);
    return true;
}

bool ZVNEDocumentsImport::addEDocumentFromPDFDataAtPathIbanBank(const QString& path, const QString& iban,
                                                                const QString& bank, bool* alreadyKnown)
{
    return importFile(path, iban, bank, false, alreadyKnown);
}

bool ZVNEDocumentsImport::addEDocumentFromDraggedPDFDataAtPathIbanBank(const QString& path,
                                                                       const QString& iban,
                                                                       const QString& bank)
{
    // No `alreadyKnown` is passed on, so the caller cannot tell a duplicate from another failure.
    return importFile(path, iban, bank, true);
}

bool ZVNEDocumentsImport::addEDocumentFromPDFDocumentAtUrlBankAccountDateTitleType(
    const PdfDocument& document, const QString& path, const QString& bank, const QString& account,
    const QDateTime& date, const QString& title, std::optional<int> type)
{
    // Date, title and type serve only as a condition; the record's values are read anew from the
    // document below. An empty title or type 0 passes, since only a null title or an absent type
    // is refused.
    if (!banksImplementedForDraggedEDocumentsShortNames().contains(bank) || bank.isEmpty() ||
        account.isEmpty() || !date.isValid() || title.isNull() || !type)
        return false;
    const QString fileName = plainLastPathComponent(QFileInfo(path).fileName());
    if (fileName.isNull())
        return false;
    bool known = false;
    const QVariantMap info = infoFromPDFDocumentFileNameIbanBank(document, fileName, account, bank, &known);
    if (!known)
        return false;
    const ZVNEDocumentPtr record = importRecordFromInfo(info, fileName, bank);
    if (store_.isUniqueIDKnown(record->uniqueIDFromBank()))
        return false;
    if (!store_.addEDocumentPdfDocument(record, document))
        return false;
    // Reached only after the store took the PDF, so a failed add leaves the dropped file where it
    // was.
    moveFileToTrash(path);
    return true;
}

bool ZVNEDocumentsImport::didAddPdfAtURL(const QString& path, const QStringList& acceptingIBANs)
{
    // Unlike in importFile, a PDF that cannot be opened gives false without a report.
    const auto document = PdfDocument::open(path);
    if (!document)
        return false;
    const auto keywords = hasDocumentAttributesInPDFDocument(*document, QStringLiteral("UBS"));
    if (!keywords)
        return false;
    // The keywords may name the account in another form than its IBAN, while `acceptingIBANs`
    // holds IBANs, so the account is translated before the comparison. An empty result means that
    // no own account matches.
    const QString iban =
        ZVNSharedMyAccountsManager::sharedMyAccountsManager().myIBANForAccountWithAnyRepresentation(
            keywords->account);
    if (iban.isEmpty() || !acceptingIBANs.contains(iban))
        return false;
    // The translated IBAN served only for the check above. The account is passed on, and stored,
    // as the keywords give it.
    return addEDocumentFromPDFDocumentAtUrlBankAccountDateTitleType(*document, path, QStringLiteral("UBS"),
                                                                    keywords->account, keywords->date,
                                                                    keywords->title, keywords->type);
}

bool ZVNEDocumentsImport::importFileFromTab(const QString& path, const QStringList& acceptingIBANs)
{
    QString bank;
    // The file name is tried first. The PDF's text is consulted when the name has no IBAN or one
    // that is not accepted, and IBAN and bank are then replaced together so that they always
    // belong to each other.
    QString iban = ibanInImportedEDocumentsFilename(QFileInfo(path).fileName(), &bank);
    if (iban.isEmpty() || !acceptingIBANs.contains(iban)) {
        QString textBank;
        const QString textIban = ibanAndBankInPDF(path, &textBank);
        if (!textIban.isEmpty()) {
            iban = textIban;
            bank = textBank;
        }
    }
    // UBS files go by their keywords even if an accepted IBAN was found. The same way is the last
    // attempt for a file without an accepted IBAN, whose keywords may still name an account in a
    // form that can be matched.
    if (iban.isEmpty() || !acceptingIBANs.contains(iban) || bank == QLatin1String("UBS"))
        return didAddPdfAtURL(path, acceptingIBANs);
    // An accepted IBAN is not enough here: importFile also checks the bank against the dragged
    // list, so a PF file still needs the modifier key.
    return addEDocumentFromDraggedPDFDataAtPathIbanBank(path, iban, bank);
}
