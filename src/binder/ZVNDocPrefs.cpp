/*
 * Keeps a binder's remembered choices, such as the archive's current year and currency, the advice
 * and login options, the drawer state and the page setup, and moves them to and from a keyed
 * archive. Reading an archive may leave text choices null; some getters then put a default in
 * place when first asked. Drawer state and page setup stay in archive form between loading and
 * saving and are converted at the getters and setters. Writing and reading must use the same key
 * names.
 */
#include "binder/ZVNDocPrefs.h"

#include "foundation/AppPreferencesProvider.h"
#include "model/ArchiveVariants.h"
#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"

#include <limits>

namespace {

const QString kAll = QStringLiteral("all");

// Writes the default back into the field, so a choice that was null when loaded is saved as "all"
// once someone has asked for it. Only null is replaced; an empty text stays as it is.
const QString& orAll(QString& field)
{
    if (field.isNull())
        field = kAll;
    return field;
}

} // namespace

// Both containers start as real archive values rather than nil, so a new binder can be encoded at
// once and reading can keep the dictionary if the archive has none.
ZVNDocPrefs::ZVNDocPrefs()
    : ezagOrderNumbers_(ArchiveDictionary::make(true)), currentCurrency_(kAll), currentYear_(kAll),
      currentQuarter_(kAll), currentAccount_(kAll), zkbInfos_(ArchiveSet::make({}, true))
{}

QString ZVNDocPrefs::currentCurrency() const
{
    return orAll(currentCurrency_);
}

QString ZVNDocPrefs::currentYear() const
{
    return orAll(currentYear_);
}

QString ZVNDocPrefs::currentQuarter() const
{
    return orAll(currentQuarter_);
}

QString ZVNDocPrefs::accountingApp() const
{
    // The application's preference is consulted on first use and then kept, "Standard" standing in
    // for an empty one. Later changes to that preference do not reach this binder's choice.
    if (accountingApp_.isNull()) {
        const QString chosen = AppPreferencesProvider::current().accountingApp();
        accountingApp_ = chosen.isEmpty() ? QStringLiteral("Standard") : chosen;
    }
    return accountingApp_;
}

std::optional<QVariantMap> ZVNDocPrefs::archiveDrawerState() const
{
    // Nil means that no state was stored, which the caller can tell apart from a stored but empty
    // map.
    if (archiveDrawerState_.isNil())
        return std::nullopt;
    return ArchiveVariants::toVariant(archiveDrawerState_).toMap();
}

void ZVNDocPrefs::setArchiveDrawerState(const std::optional<QVariantMap>& value)
{
    // Passing no value clears the state to nil, so the getter reports none again.
    archiveDrawerState_ = value ? ArchiveVariants::toArchiveValue(*value, true) : ArchiveValue();
}

std::optional<QVariantMap> ZVNDocPrefs::pageSetup() const
{
    if (pageSetup_.isNil())
        return std::nullopt;
    return ArchiveVariants::toVariant(pageSetup_).toMap();
}

void ZVNDocPrefs::setPageSetup(const std::optional<QVariantMap>& value)
{
    // Clears or replaces the setup by the same rule as the drawer state.
    pageSetup_ = value ? ArchiveVariants::toArchiveValue(*value, true) : ArchiveValue();
}

// The login and PostFinance group first, then the rest, as the earlier editions wrote them.
void ZVNDocPrefs::encodeWithCoder(KeyedArchiver& coder) const
{
    coder.encodeObjectForKey(zkbInfos_, "zkbInfos");
    coder.encodeBoolForKey(pfFileAdviceB_, "pfFileAdviceB");
    coder.encodeBoolForKey(pfPaymentsAdviceB_, "pfPaymentsAdviceB");
    coder.encodeBoolForKey(pfFileOrPaymentsAdvice_, "pfFileOrPaymentsAdvice");
    coder.encodeInt64ForKey(pfExpressMode_, "pfExpressMode");
    coder.encodeBoolForKey(wantsAccessKey_, "wantsAccessKey");
    coder.encodeBoolForKey(wantsBcnNetkey_, "wantsBcnNetkey");
    coder.encodeBoolForKey(wantsPfMobileID_, "wantsPfMobileID");
    coder.encodeBoolForKey(wantsPFAuthentificationApp_, "wantsPFAuthentificationApp");
    // The field is written and not the getter's result, so saving does not fix the application's
    // preference in a binder that never asked for it.
    coder.encodeStringForKey(accountingApp_, "accountingApp");
    coder.encodeObjectForKey(ezagOrderNumbers_, "ezagOrderNumbers");
    coder.encodeStringForKey(lastDebitedMyAccount_, "lastDebitedMyAccount");
    coder.encodeInt64ForKey(tagForWantedGraph_, "tagForWantedGraph");
    coder.encodeInt64ForKey(tagForWantedPrintOption_, "tagForWantedPrintOption");
    coder.encodeStringForKey(currentYear_, "currentYear");
    coder.encodeStringForKey(currentCurrency_, "currentCurrency");
    coder.encodeStringForKey(currentQuarter_, "currentQuarter");
    coder.encodeStringForKey(currentAccount_, "currentAccount");
    coder.encodeObjectForKey(archiveDrawerState_, "archiveDrawerState");
    coder.encodeStringForKey(chosenCSToken_, "chosenCSToken");
    coder.encodeInt64ForKey(markedDisplayModeInPreferences_, "markedDisplayModeInPreferences");
    coder.encodeObjectForKey(pageSetup_, "pageSetup");
}

bool ZVNDocPrefs::initWithCoder(KeyedUnarchiver& coder)
{
    // Values are fetched by key, so the reading order need not follow the writing order. This one
    // is held back until its type is checked.
    const ArchiveValue ezag = coder.decodeObjectForKey("ezagOrderNumbers");
    chosenCSToken_ = coder.decodeStringForKey("chosenCSToken");
    // A set replaces the members; an earlier writer's list gives its elements; anything else none.
    const ArchiveValue zkb = coder.decodeObjectForKey("zkbInfos");
    zkbInfos_ = ArchiveSet::make(zkb.elements(), true);
    pfFileOrPaymentsAdvice_ = coder.decodeBoolForKey("pfFileOrPaymentsAdvice");
    pfExpressMode_ = coder.decodeInt64ForKey("pfExpressMode");
    pfFileAdviceB_ = coder.decodeBoolForKey("pfFileAdviceB");
    pfPaymentsAdviceB_ = coder.decodeBoolForKey("pfPaymentsAdviceB");
    wantsAccessKey_ = coder.decodeBoolForKey("wantsAccessKey");
    wantsBcnNetkey_ = coder.decodeBoolForKey("wantsBcnNetkey");
    wantsPfMobileID_ = coder.decodeBoolForKey("wantsPfMobileID");
    wantsPFAuthentificationApp_ = coder.decodeBoolForKey("wantsPFAuthentificationApp");
    // Anything but a dictionary leaves the present one in place, whereas a wrong type for the
    // drawer state or page setup resets those to nil.
    if (const auto map = ezag.toDictionary())
        ezagOrderNumbers_ = ArchiveValue(map);
    accountingApp_ = coder.decodeStringForKey("accountingApp");
    lastDebitedMyAccount_ = coder.decodeStringForKey("lastDebitedMyAccount");
    tagForWantedGraph_ = coder.decodeInt64ForKey("tagForWantedGraph");
    tagForWantedPrintOption_ = coder.decodeInt64ForKey("tagForWantedPrintOption");
    currentCurrency_ = coder.decodeStringForKey("currentCurrency");
    currentYear_ = coder.decodeStringForKey("currentYear");
    currentQuarter_ = coder.decodeStringForKey("currentQuarter");
    currentAccount_ = coder.decodeStringForKey("currentAccount");
    const ArchiveValue drawer = coder.decodeObjectForKey("archiveDrawerState");
    // The getter converts to a map, so only a dictionary is kept; another type counts as no stored
    // state.
    archiveDrawerState_ = drawer.toDictionary() ? drawer : ArchiveValue();
    const ArchiveValue pageSetup = coder.decodeObjectForKey("pageSetup");
    pageSetup_ = pageSetup.toDictionary() ? pageSetup : ArchiveValue();
    // Stored as a 32-bit number; a value out of that range is a damaged choice, not a damaged binder.
    const qint64 mode = coder.decodeInt64ForKey("markedDisplayModeInPreferences");
    // Both limits themselves are accepted: 2147483647 is kept, 2147483648 becomes 0.
    markedDisplayModeInPreferences_ =
        mode < std::numeric_limits<int>::min() || mode > std::numeric_limits<int>::max() ? 0 : mode;
    // Failure is reported after all fields have been assigned, so on false the object may hold a
    // mix of read and substitute values.
    return !coder.hasFailed();
}
