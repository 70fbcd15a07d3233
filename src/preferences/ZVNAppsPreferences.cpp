/*
 * Holds the application's settings in one table of slots and moves them between memory and a
 * property-list file. Loading walks the key table, converts what the file holds to the table's
 * types and fills the slots; saving walks the same table back into a dictionary. The generic
 * accessors read and write those slots, and the methods with rules of their own build on them. A
 * reset switches saving over to a small marker file that carries the custom database location to
 * the next start. The shared store is also installed, through a bridge object, as the provider
 * that lower-level helpers ask for preferences.
 */
#include "preferences/ZVNAppsPreferences.h"

#include "foundation/AppPreferencesProvider.h"
#include "foundation/Localization.h"
#include "foundation/PathUtilities.h"
#include "foundation/ZVNErrorsReporting.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace {

// File name of the reset marker, which sits in the same folder as the preferences file. The two
// keys below are its contents; the writer and the readers must agree on them, or a custom database
// location is lost across a reset.
const QString kMarkerName = QStringLiteral("customDatabaseLocationUrlAfterReset");
const QString kHadCustomPathKey = QStringLiteral("hadCustomDatabasePathBeforeReset");
const QString kMarkerLocationKey = QStringLiteral("customDatabaseLocation");

// One value for the whole process, shared by all instances: whichever store loads last sets it.
// Setting the instance's flag does not touch it.
bool classOrderNumbersShown = false;

void report(const QString& description, const char* context)
{
    ZVNErrorsReporting::sharedErrorsReporting().reportErrorDescriptionContext(description, context);
}

QString keyText(const char* key)
{
    return QString::fromLatin1(key);
}

// Wraps texts as a property-list array. An empty list gives an empty array, which counts as a
// present value, unlike an absent slot.
PlistValue stringArray(const QStringList& items)
{
    PlistValue::Array array;
    array.reserve(size_t(items.size()));
    for (const QString& item : items)
        array.emplace_back(item);
    return PlistValue::array(std::move(array));
}

// The reverse of stringArray. Items that are no strings are skipped, and a value that is no array
// gives an empty list, so callers need no type check first.
QStringList stringsOf(const PlistValue& value)
{
    QStringList out;
    if (!value.isArray())
        return out;
    for (const PlistValue& item : value.items())
        if (item.isString())
            out.append(item.toString());
    return out;
}

// The items of a list of dictionaries kept as read: dictionaries, and texts (the compact JSON form and bare
// identifiers); anything else is left out.
PlistValue dictionariesAndTextsOf(const PlistValue& value)
{
    PlistValue::Array array;
    if (!value.isArray())
        return PlistValue();
    for (const PlistValue& item : value.items())
        if (item.isDictionary() || item.isString())
            array.push_back(item);
    return PlistValue::array(std::move(array));
}

// A whole number of the file: an integer, or a real with its fraction dropped. Reals that are no number or
// lie beyond 64 bits, and unsigned integers beyond the signed range, are damage and read as absent (a
// conversion of them would be undefined).
std::optional<int64_t> wholeNumberOf(const PlistValue& raw)
{
    switch (raw.type()) {
    case PlistValue::Type::Integer:
        return raw.toInt64();
    case PlistValue::Type::UnsignedInteger:
        return raw.toUInt64() <= uint64_t(std::numeric_limits<int64_t>::max()) ? std::optional(raw.toInt64())
                                                                               : std::nullopt;
    case PlistValue::Type::Real: {
        // 2^63 is the first real beyond the signed range; -2^63 itself still fits.
        const double value = raw.toDouble();
        if (!std::isfinite(value) || value >= 0x1p63 || value < -0x1p63)
            return std::nullopt;
        // The conversion drops the fraction towards zero: 3.9 gives 3 and -3.9 gives -3. It is
        // defined here because the range check above has already refused NaN, infinities and
        // values outside 64 bits.
        return int64_t(value);
    }
    default:
        return std::nullopt;
    }
}

// A number that callers take as a 32-bit value (a code or a choice); anything beyond it is refused as 0.
int smallNumberOf(int64_t value)
{
    // The check comes before the cast, so 2147483648, one above the largest 32-bit int, gives 0
    // instead of wrapping to a negative number.
    return value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max() ? 0
                                                                                              : int(value);
}

// A setting read from the file, converted to the table's type; a value of another type reads as absent
// (flags and numbers then as NO and 0, as for a missing key).
PlistValue typedValue(PrefType type, const PlistValue& raw)
{
    switch (type) {
    case PrefType::Flag:
        // A flag may be stored as a number as well as a boolean: an integer 1 reads as YES and 0
        // as NO.
        return PlistValue(raw.type() == PlistValue::Type::Boolean ? raw.toBool() : raw.toInt64() != 0);
    case PrefType::Integer:
        return PlistValue(wholeNumberOf(raw).value_or(0));
    case PrefType::Double:
        return PlistValue(raw.toDouble());
    case PrefType::Text:
        return raw.isString() ? raw : PlistValue();
    case PrefType::List:
        // The array is rebuilt from its strings, so one stray item of another type is dropped
        // without losing the rest of the list.
        return raw.isArray() ? stringArray(stringsOf(raw)) : PlistValue();
    case PrefType::Map:
        return raw.isDictionary() ? raw : PlistValue();
    case PrefType::DictionaryList:
        return dictionariesAndTextsOf(raw);
    }
    return PlistValue();
}

// Names the maps whose slot must hold a dictionary at any time, because setters such as
// setWantsBatchBookingForIban insert straight into the slot. Other maps, such as columnsSort, may
// be absent. A new map that is edited in place has to be added here.
bool isContainer(Pref pref)
{
    switch (pref) {
    case Pref::batchBookingForIBAN:
    case Pref::pain001AdviceTypeForIban:
    case Pref::overlays:
    case Pref::automaticDates:
    case Pref::infosNumbers:
    case Pref::accountingPluginsForBinders:
        return true;
    default:
        return false;
    }
}

// Puts a path into a form fit for comparing: "/a//b/../c" becomes "/a/c". The work is purely
// textual, so symbolic links are not resolved and the path need not exist.
QString cleanedPath(const QString& path)
{
    return path.isEmpty() ? path : QDir::cleanPath(path);
}

// Serves the helpers below the application from the shared store.
class PreferencesBridge : public AppPreferencesProvider
{
public:
    // Installs itself on construction and keeps a reference to the store, which therefore has to
    // outlive it. Copying is disabled because a copy would hold the same store without being the
    // installed provider.
    explicit PreferencesBridge(ZVNAppsPreferences& store) : store_(store) { install(this); }
    PreferencesBridge(const PreferencesBridge&) = delete;
    PreferencesBridge& operator=(const PreferencesBridge&) = delete;
    ~PreferencesBridge() override
    {
        // Withdraws only if it is still the provider in use; otherwise it would remove one that
        // was installed after it.
        if (&current() == this)
            install(nullptr);
    }
    QString customDatabaseLocation() const override { return store_.customDatabaseLocation(); }
    QString paymentsExportDirectory() const override { return store_.paymentsExportDirectory(); }
    // Can be const although it changes a setting: the bridge itself stays the same and only the
    // store behind its reference is modified.
    void setPaymentsExportDirectory(const QString& path) const override
    {
        store_.setPaymentsExportDirectory(path);
    }
    bool wantsNewPaymentsSavedAsBeneficiaries() const override
    {
        return store_.wantsNewPaymentsSavedAsBeneficiaries();
    }
    int ivarTagForAccountingTextInBP() const override
    {
        // The store keeps 64 bits and the provider interface returns an int, so a value that does
        // not fit is passed on as 0.
        return smallNumberOf(store_.ivarTagForAccountingTextInBP());
    }
    bool wantsBatchBookingForIban(const QString& iban) const override
    {
        return store_.wantsBatchBookingForIban(iban);
    }
    bool hasAutomaticDate() const override { return store_.hasAutomaticDate(); }
    qint64 automaticDateChoice() const override { return store_.automaticDateChoice(); }
    qint64 dayInMonth() const override { return store_.dayInMonth(); }
    qint64 numberOfDaysAddedToDate() const override { return store_.numberOfDaysAddedToDate(); }
    bool doesAutomaticallyDebitPayment() const override { return store_.doesAutomaticallyDebitPayment(); }
    bool usesLastDateUsed() const override { return store_.usesLastDateUsed(); }
    QDateTime lastDateUsed() const override { return store_.lastDateUsed(); }
    void setLastDateUsed(const QDateTime& date) const override { store_.setLastDateUsed(date); }
    QString accountingApp() const override { return store_.accountingApp(); }

private:
    ZVNAppsPreferences& store_;
};

} // namespace

// Every slot starts absent. The containers are made at once, so the per-IBAN, overlay and binder
// methods work on a store that has not loaded anything yet.
ZVNAppsPreferences::ZVNAppsPreferences(const QString& folder) : folder_(folder)
{
    createContainers();
}

void ZVNAppsPreferences::createContainers()
{
    // Dictionaries already in place are kept; only a slot holding something else is replaced.
    for (const PreferenceKey& key : preferenceKeys())
        if (isContainer(key.pref) && !slot(key.pref).isDictionary())
            slot(key.pref) = PlistValue::dictionary();
    if (!hasValue(Pref::helpdeskCustomBanks))
        slot(Pref::helpdeskCustomBanks) = PlistValue::array();
}

ZVNAppsPreferences& ZVNAppsPreferences::sharedAppsPreferences()
{
    // The order of these statics matters. They are destroyed in reverse, so the bridge goes before
    // the store it refers to. Loading must not call back into this function, since re-entering the
    // initialisation of a local static is undefined behaviour.
    static ZVNAppsPreferences shared(applicationSupportFolderPath());
    // Loaded before it is installed, so the loading itself sees no half-filled preferences.
    static const bool loaded = (shared.loadPreferences(), true);
    static const PreferencesBridge bridge(shared);
    Q_UNUSED(loaded);
    Q_UNUSED(bridge);
    return shared;
}

QString ZVNAppsPreferences::preferencesURL()
{
    QDir().mkpath(applicationSupportFolderPath());
    // The leading :: selects the free function; the member of the same name needs an instance,
    // which a static method does not have.
    return ::preferencesFilePath();
}

QString ZVNAppsPreferences::preferencesFilePath() const
{
    return QDir(folder_).filePath(QStringLiteral("ZolvanPreferences.ZVPrefs"));
}

QString ZVNAppsPreferences::customDatabaseLocationUrlAfterReset() const
{
    return QDir(folder_).filePath(kMarkerName);
}

// Gives an empty optional both for a file that cannot be read and for one whose top level is no
// dictionary. Callers that do not need the reason pass a null error pointer.
std::optional<PlistValue> ZVNAppsPreferences::readDictionary(const QString& path, QString* error) const
{
    std::optional<PlistValue> value = PropertyList::readFile(path, error);
    if (value && !value->isDictionary()) {
        if (error)
            *error = QStringLiteral("the file holds no dictionary");
        return std::nullopt;
    }
    return value;
}

// Keeps the unreadable file for the user or the help desk under a name no later run reuses, so a second
// damaged file never replaces the first one.
void ZVNAppsPreferences::moveAside(const QString& reason)
{
    const QString file = preferencesFilePath();
    // With the time 10:15:00 on 1 March 2024 the suffix is ".unreadable-20240301-101500". If that
    // name is taken, the loop tries the same stamp with "-2", then "-3", until one is free.
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = file + QStringLiteral(".unreadable-") + stamp;
    for (int n = 2; QFileInfo::exists(aside); ++n)
        aside = file + QStringLiteral(".unreadable-%1-%2").arg(stamp).arg(n);
    // movedAsidePath_ is set only when the rename succeeds. A filled loadError_ with an empty
    // movedAsidePath_ is thus the sign that the damaged file is still in place, which
    // savePreferencesToDisk tests.
    if (QFile::rename(file, aside)) {
        movedAsidePath_ = aside;
        loadError_ = QStringLiteral("The preferences file %1 could not be read (%2); it was moved to %3 and "
                                    "the preferences start from their default values.")
                         .arg(file, reason, aside);
    } else {
        // Left where it is; saving will refuse to replace it (see savePreferencesToDisk).
        loadError_ = QStringLiteral("The preferences file %1 could not be read (%2) nor moved aside; it is "
                                    "left untouched and the preferences start from their default values.")
                         .arg(file, reason);
    }
}

void ZVNAppsPreferences::loadPreferences()
{
    // Both are cleared first, so a load that succeeds lifts the block on saving that an earlier
    // failed load may have left.
    loadError_.clear();
    movedAsidePath_.clear();
    const QString file = preferencesFilePath();
    std::optional<PlistValue> contents;
    // A missing file is a normal first start and is not reported; only a file that exists and
    // cannot be read goes through moveAside and the error log.
    if (QFileInfo::exists(file)) {
        QString error;
        contents = readDictionary(file, &error);
        if (!contents) {
            moveAside(error);
            qWarning("%s", qPrintable(loadError_));
            report(loadError_, "-[ZVNAppsPreferences loadPreferences]");
        }
    }
    if (!contents) {
        // A first start, or the first one after a reset: this system has no other place where earlier
        // settings could be waiting, and a reset marker carries no more than the database location, which
        // the start-up applies. Either way the settings start from their reset values, never from zero.
        setupDefaultValues();
        setClassWantsOrderNumbersShownInDrawer(wantsOrderNumbersShownInDrawer());
        return;
    }
    readFileDictionary(*contents);
}

void ZVNAppsPreferences::readFileDictionary(const PlistValue& file)
{
    // The current layout is recognised by a mark that fileDictionary puts into each file it
    // builds. Without the mark, the file is read by its earlier key names.
    const bool currentLayout = file.value(PreferenceKeys::currentLayoutKey).toBool();
    for (const PreferenceKey& key : preferenceKeys()) {
        if (!key.fileKey)
            continue;
        // The earlier name is used only when the file lacks the layout mark and the entry has such
        // a name; otherwise the current name applies in both layouts.
        const char* stored = currentLayout || !key.earlierKey ? key.fileKey : key.earlierKey;
        const PlistValue& raw = file.value(stored);
        // A file that never held the statements' order keeps the default (newest first) rather than NO.
        if (key.pref == Pref::wantsAbstractsListInverted && raw.isNone()) {
            slot(key.pref) = PlistValue();
            continue;
        }
        PlistValue value = typedValue(key.type, raw);
        if (isContainer(key.pref)) {
            if (value.isDictionary())
                slot(key.pref) = value; // the maps are replaced only when the file holds one
            continue;
        }
        if (key.pref == Pref::helpdeskCustomBanks) {
            if (value.isArray())
                slot(key.pref) = value;
            continue;
        }
        // For ordinary settings the file wins completely: a key that is missing or of the wrong
        // type also clears what the slot held before, or sets it to NO or 0 for flags and numbers.
        slot(key.pref) = value;
    }
    if (!currentLayout) {
        // The earlier layout kept each overlay flag at the top level; a missing one means shown.
        PlistValue overlays = slot(Pref::overlays);
        for (const QString& overlay : PreferenceKeys::overlayKeys())
            overlays.insert(overlay, PlistValue(file.value(overlay).toBool(true)));
        slot(Pref::overlays) = overlays;
    }
    // If the file gives no columns for the archives table, it starts with those of the input
    // table. The copy must come after the loop, when both slots have been read.
    if (slot(Pref::wantedTableColumnsInArchives).size() == 0 && hasValue(Pref::wantedTableColumnsInInput))
        slot(Pref::wantedTableColumnsInArchives) = slot(Pref::wantedTableColumnsInInput);
    setClassWantsOrderNumbersShownInDrawer(wantsOrderNumbersShownInDrawer());
}

// Builds the file from the effective values. Flags and numbers are written even when their slot is
// absent, while absent texts, lists and maps leave no key, so the next load sees them as absent
// again.
PlistValue ZVNAppsPreferences::fileDictionary() const
{
    PlistValue file = PlistValue::dictionary();
    // Without this mark the next load would look for the earlier key names and take the overlay
    // flags from the top level, where this method does not put them.
    file.insert(keyText(PreferenceKeys::currentLayoutKey), PlistValue(true));
    for (const PreferenceKey& key : preferenceKeys()) {
        if (!key.fileKey)
            continue;
        const QString fileKey = keyText(key.fileKey);
        switch (key.type) {
        case PrefType::Flag:
            // Going through flag() writes its special cases too: wantsBetaUpdates goes out as NO,
            // and an unset wantsAbstractsListInverted as YES, which makes that default an explicit
            // choice from the first save on.
            file.insert(fileKey, PlistValue(flag(key.pref)));
            break;
        case PrefType::Integer:
            file.insert(fileKey, PlistValue(int64_t(integer(key.pref))));
            break;
        case PrefType::Double:
            file.insert(fileKey, PlistValue(real(key.pref)));
            break;
        case PrefType::Text: {
            // customDatabaseLocation() gives a null text for the default package, so a stored path
            // equal to the default is left out of the file.
            const QString value =
                key.pref == Pref::customDatabaseLocation ? customDatabaseLocation() : text(key.pref);
            if (!value.isNull())
                file.insert(fileKey, PlistValue(value));
            break;
        }
        case PrefType::List: {
            // For toolbar entries resetValue holds the toolbar's number, not a list. 0 marks the
            // other lists, which are written as they stand.
            const int tag = key.reset == PrefReset::ToolbarDefaults ? int(key.resetValue.toInt64()) : 0;
            // An empty toolbar is saved as its default items, so one that was emptied comes back
            // with the defaults at the next load.
            if (tag && list(key.pref).isEmpty())
                file.insert(fileKey, stringArray(PreferenceKeys::toolbarDefaults(tag)));
            else if (hasValue(key.pref))
                file.insert(fileKey, slot(key.pref));
            break;
        }
        case PrefType::Map:
        case PrefType::DictionaryList:
            if (hasValue(key.pref))
                file.insert(fileKey, slot(key.pref));
            break;
        }
    }
    return file;
}

bool ZVNAppsPreferences::savePreferencesToDisk()
{
    // Has to come first: after a reset the full file must not be written again, or the next start
    // would find the old settings and the reset would be undone.
    if (shouldSkipSavingToDisk_)
        return writeResetMarker();
    const QString file = preferencesFilePath();
    // All three conditions are needed: the load failed, the file was not moved aside, and it is
    // still there. Once it has been removed by other means, saving works again.
    if (!loadError_.isEmpty() && movedAsidePath_.isEmpty() && QFileInfo::exists(file)) {
        // The unreadable file could not be moved aside at load: keep it rather than replace it.
        report(QStringLiteral("Not saved: %1 could not be read and is kept as it is").arg(file),
               "-[ZVNAppsPreferences savePreferencesToDisk]");
        return false;
    }
    QString error;
    // The folder is made before the write, and a failure there skips the write. Settings in memory
    // are not touched either way, so a later save can try again.
    if (!QDir().mkpath(folder_) ||
        !PropertyList::writeFile(file, fileDictionary(), PropertyList::Format::Xml, &error)) {
        report(QStringLiteral("Could not write the preferences file %1: %2").arg(file, error),
               "-[ZVNAppsPreferences savePreferencesToDisk]");
        return false;
    }
    return true;
}

// Records whether a custom database location was in use and, if so, its path. Later saves in the
// same run rewrite it, so the marker follows a location changed after the reset.
bool ZVNAppsPreferences::writeResetMarker()
{
    PlistValue marker = PlistValue::dictionary();
    const QString custom = customDatabaseLocation();
    // The flag is written in both cases; the path follows only when there is one. With the default
    // package the marker holds just a NO.
    marker.insert(kHadCustomPathKey, PlistValue(!custom.isNull()));
    if (!custom.isNull())
        marker.insert(kMarkerLocationKey, PlistValue(custom));
    QString error;
    const QString path = customDatabaseLocationUrlAfterReset();
    if (!QDir().mkpath(folder_) ||
        !PropertyList::writeFile(path, marker, PropertyList::Format::Xml, &error)) {
        report(QStringLiteral("Could not write the reset marker %1: %2").arg(path, error),
               "-[ZVNAppsPreferences savePreferencesToDisk]");
        return false;
    }
    return true;
}

void ZVNAppsPreferences::saveCurrentToolbar(const QStringList& itemIdentifiers, const QString& tabIdentifier)
{
    // Tabs that map to none of the four toolbars are ignored, and their items are not stored.
    switch (PreferenceKeys::toolbarForTab(tabIdentifier)) {
    case 1:
        setToolbar1(itemIdentifiers);
        break;
    case 2:
        setToolbar2(itemIdentifiers);
        break;
    case 3:
        setToolbar3(itemIdentifiers);
        break;
    case 4:
        setToolbar4(itemIdentifiers);
        break;
    default:
        break;
    }
}

void ZVNAppsPreferences::prepareReset()
{
    // Nothing in this class sets this back, so the instance writes only the marker for the rest of
    // its life. The slots are left as they are, because the marker still needs the database
    // location from them.
    shouldSkipSavingToDisk_ = true;
    const QString file = preferencesFilePath();
    // A missing file is no error, for instance when nothing has been saved yet. If the removal
    // fails, it is reported and the reset mode stays on.
    if (QFileInfo::exists(file) && !QFile::remove(file))
        report(QStringLiteral("Could not remove the preferences file %1").arg(file),
               "+[ZVNAppsPreferences resetPreferences]");
}

// Applies to each table entry the reset rule it names. The day is a parameter so that the
// date-based default can be computed for a given day.
void ZVNAppsPreferences::setupDefaultValues(const QDate& today)
{
    for (const PreferenceKey& key : preferenceKeys()) {
        switch (key.reset) {
        // The slot keeps what it holds, so a choice that is meant to survive a reset is not
        // disturbed.
        case PrefReset::Unchanged:
            break;
        case PrefReset::Value:
            slot(key.pref) = key.resetValue;
            break;
        case PrefReset::Clear:
            slot(key.pref) = PlistValue();
            break;
        case PrefReset::DesktopFolder:
            slot(key.pref) = PlistValue(desktopPath());
            break;
        case PrefReset::Yesterday:
            // Stored as a yyyyMMdd number. Going through the calendar matters at month ends: for 1
            // March 2024 this gives 20240229.
            slot(key.pref) = PlistValue(int64_t(dateStamp(today.addDays(-1))));
            break;
        case PrefReset::ToolbarDefaults:
            slot(key.pref) = stringArray(PreferenceKeys::toolbarDefaults(int(key.resetValue.toInt64())));
            break;
        case PrefReset::OverlaysShown: {
            // Starts from the current map, so overlay entries outside the known keys keep their
            // values and the known ones are set to shown.
            PlistValue overlays = map(key.pref);
            for (const QString& overlay : PreferenceKeys::overlayKeys())
                overlays.insert(overlay, PlistValue(true));
            slot(key.pref) = overlays;
            break;
        }
        case PrefReset::AutomaticDatesOff: {
            // Only these four entries are reset; anything else in the map is carried over.
            PlistValue dates = map(key.pref);
            dates.insert(keyText(PreferenceKeys::hasAutomaticDateKey), PlistValue(false));
            dates.insert(keyText(PreferenceKeys::selectedRadioKey), PlistValue(0));
            dates.insert(keyText(PreferenceKeys::everyNOfMonthKey), PlistValue(0));
            dates.insert(keyText(PreferenceKeys::todayPlusNDaysKey), PlistValue(0));
            slot(key.pref) = dates;
            break;
        }
        }
    }
}

bool ZVNAppsPreferences::hasCustomDatabaseLocationAfterRest() const
{
    // No marker, or one that cannot be read as a dictionary, counts as no custom location, and
    // nothing is reported: a missing marker is the usual case.
    const auto marker = readDictionary(customDatabaseLocationUrlAfterReset(), nullptr);
    return marker && marker->value(kHadCustomPathKey).toBool();
}

QString ZVNAppsPreferences::customDatabasePathInPreferencesSemaphore() const
{
    const auto marker = readDictionary(customDatabaseLocationUrlAfterReset(), nullptr);
    // The text is present only if a custom path was in use at the reset, so check
    // hasCustomDatabaseLocationAfterRest first to tell the cases apart.
    return marker ? marker->value(kMarkerLocationKey).toString() : QString();
}

void ZVNAppsPreferences::deletePreferencesSemaphore() const
{
    const QString path = customDatabaseLocationUrlAfterReset();
    // Nothing happens, and nothing is reported, when there is no readable marker, so this can be
    // called at any start.
    if (readDictionary(path, nullptr) && !QFile::remove(path))
        report(QStringLiteral("Could not remove the reset marker %1").arg(path),
               "+[ZVNAppsPreferences deletePreferencesSemaphore]");
}

// --- generic access ---------------------------------------------------------------------------------------

bool ZVNAppsPreferences::flag(Pref pref) const
{
    // Beta updates are not offered: the answer is NO whatever was stored.
    if (pref == Pref::wantsBetaUpdates)
        return false;
    // The statements list shows the newest entry first until the user asks otherwise; a reset leaves the
    // choice alone, so a fresh file holds none.
    if (pref == Pref::wantsAbstractsListInverted && !hasValue(pref))
        return true;
    return slot(pref).toBool();
}

void ZVNAppsPreferences::setFlag(Pref pref, bool value)
{
    // Stores the value for any flag, but flag() still answers NO for wantsBetaUpdates whatever is
    // set here.
    slot(pref) = PlistValue(value);
}

qint64 ZVNAppsPreferences::integer(Pref pref) const
{
    return slot(pref).toInt64();
}

void ZVNAppsPreferences::setInteger(Pref pref, qint64 value)
{
    slot(pref) = PlistValue(int64_t(value));
}

double ZVNAppsPreferences::real(Pref pref) const
{
    return slot(pref).toDouble();
}

void ZVNAppsPreferences::setReal(Pref pref, double value)
{
    slot(pref) = PlistValue(value);
}

QString ZVNAppsPreferences::text(Pref pref) const
{
    // The type is checked first, so a number or boolean in the slot reads as a null text and is
    // not converted.
    return slot(pref).isString() ? slot(pref).toString() : QString();
}

void ZVNAppsPreferences::setText(Pref pref, const QString& value)
{
    // Null and empty differ: a null text clears the slot and leaves the key out of the file, while
    // an empty one stays a present value.
    slot(pref) = value.isNull() ? PlistValue() : PlistValue(value);
}

QStringList ZVNAppsPreferences::list(Pref pref) const
{
    return stringsOf(slot(pref));
}

void ZVNAppsPreferences::setList(Pref pref, const QStringList& value)
{
    // An empty list is stored as an empty array, so hasValue() answers true afterwards;
    // removeValue() is the way to make the setting absent.
    slot(pref) = stringArray(value);
}

QVariantList ZVNAppsPreferences::dictionaryList(Pref pref) const
{
    QVariantList out;
    const PlistValue& stored = slot(pref);
    if (!stored.isArray())
        return out;
    for (const PlistValue& item : stored.items()) {
        if (item.isDictionary()) {
            out.append(item.toVariant());
            continue;
        }
        if (!item.isString())
            continue;
        const QString text = item.toString().trimmed();
        // Parsing failure is the normal way to recognise a bare identifier: the text amount is no
        // JSON object and gives a map with identifier set to amount. A text holding a JSON object
        // is unpacked into its own entries. Blank texts are dropped.
        const QJsonDocument json = QJsonDocument::fromJson(text.toUtf8());
        if (json.isObject())
            out.append(json.object().toVariantMap());
        else if (!text.isEmpty())
            out.append(QVariantMap{{QStringLiteral("identifier"), text}});
    }
    return out;
}

void ZVNAppsPreferences::setDictionaryList(Pref pref, const QVariantList& value)
{
    PlistValue::Array array;
    array.reserve(size_t(value.size()));
    for (const QVariant& item : value) {
        const int type = item.metaType().id();
        // The type is tested before conversion, so numbers, nulls or nested lists in the given
        // value do not reach the file.
        if (type == QMetaType::QVariantMap || type == QMetaType::QVariantHash || type == QMetaType::QString)
            array.push_back(PlistValue::fromVariant(item));
    }
    slot(pref) = PlistValue::array(std::move(array));
}

PlistValue ZVNAppsPreferences::map(Pref pref) const
{
    // Returns a value, not the slot itself: a caller who edits the result has to hand it back
    // through setMap.
    return slot(pref).isDictionary() ? slot(pref) : PlistValue::dictionary();
}

void ZVNAppsPreferences::setMap(Pref pref, const PlistValue& value)
{
    // The containers stay containers: a value that is no dictionary empties them instead.
    if (value.isDictionary())
        slot(pref) = value;
    else
        slot(pref) = isContainer(pref) ? PlistValue::dictionary() : PlistValue();
}

// --- settings with rules of their own --------------------------------------------------------------------

bool ZVNAppsPreferences::classWantsOrderNumbersShownInDrawer()
{
    return classOrderNumbersShown;
}

void ZVNAppsPreferences::setClassWantsOrderNumbersShownInDrawer(bool value)
{
    classOrderNumbersShown = value;
}

QString ZVNAppsPreferences::customDatabaseLocation() const
{
    const QString stored = text(Pref::customDatabaseLocation);
    // The comparison uses the cleaned forms, but the path is returned as it was stored. Checking
    // here as well as in the setter covers a default path that came from the file.
    if (stored.isEmpty() || cleanedPath(stored) == cleanedPath(defaultDatabasePath()))
        return QString();
    return stored;
}

void ZVNAppsPreferences::setCustomDatabaseLocation(const QString& path)
{
    const bool isDefault = path.isEmpty() || cleanedPath(path) == cleanedPath(defaultDatabasePath());
    // Choosing the default package clears the setting, so the application keeps following the
    // default path instead of pinning today's value.
    setText(Pref::customDatabaseLocation, isDefault ? QString() : path);
}

bool ZVNAppsPreferences::wantsBatchBookingForIban(const QString& iban) const
{
    // The IBAN is used as the key exactly as given, so the same number with and without spaces
    // counts as two. An empty one answers NO.
    return !iban.isEmpty() && slot(Pref::batchBookingForIBAN).value(iban).toBool();
}

void ZVNAppsPreferences::setWantsBatchBookingForIban(bool wants, const QString& iban)
{
    if (!iban.isEmpty())
        slot(Pref::batchBookingForIBAN).insert(iban, PlistValue(wants));
}

int ZVNAppsPreferences::pain001AdviceTypeForIban(const QString& iban) const
{
    // The key is the prefix followed by the IBAN and must match the one in the setter. An IBAN
    // without an entry, or a stored value that is no whole number or exceeds an int, gives 0.
    const PlistValue& stored =
        slot(Pref::pain001AdviceTypeForIban).value(QStringLiteral("zvnPain001AdviceType-") + iban);
    return smallNumberOf(wholeNumberOf(stored).value_or(0));
}

void ZVNAppsPreferences::setPain001AdviceTypeForIban(int type, const QString& iban)
{
    slot(Pref::pain001AdviceTypeForIban)
        .insert(QStringLiteral("zvnPain001AdviceType-") + iban, PlistValue(type));
}

QString ZVNAppsPreferences::overlayKeyForIdentifier(const QString& identifier)
{
    // Every word capitalised and the rest in lower case, a word ending at any character that is no letter
    // or digit: "mainWindow-currentPayments" gives "Mainwindow-Currentpayments".
    QString capitalised;
    capitalised.reserve(identifier.size());
    // Starts true so the first character is capitalised. A digit continues a word: "tab2view"
    // gives "Tab2view".
    bool wordStart = true;
    for (const QChar c : identifier) {
        capitalised.append(wordStart ? c.toUpper() : c.toLower());
        wordStart = !c.isLetterOrNumber();
    }
    // The example above ends as "ZVNMainwindow-CurrentpaymentsDisplaysOverlay". These names are
    // keys in the file, so a change to the rule would orphan the stored choices.
    return QStringLiteral("ZVN%1DisplaysOverlay").arg(capitalised);
}

bool ZVNAppsPreferences::shouldDisplayOverlayForIdentifier(const QString& identifier) const
{
    // The default of YES makes an overlay appear until it has been dismissed, including one for a
    // window identifier that was never stored.
    return slot(Pref::overlays).value(overlayKeyForIdentifier(identifier)).toBool(true);
}

void ZVNAppsPreferences::storeShouldDisplayOverlayForIdentifier(bool shouldDisplay, const QString& identifier)
{
    slot(Pref::overlays).insert(overlayKeyForIdentifier(identifier), PlistValue(shouldDisplay));
}

QSet<qint64> ZVNAppsPreferences::infosNumbersForKey(const QString& key)
{
    QSet<qint64> numbers;
    const PlistValue& stored = slot(Pref::infosNumbers).value(key);
    if (!stored.isArray()) {
        // This write is why the method is not const. A null key gets the empty answer without
        // leaving an entry behind.
        if (!key.isNull())
            slot(Pref::infosNumbers).insert(key, PlistValue::array());
        return numbers;
    }
    for (const PlistValue& item : stored.items())
        if (item.isInteger())
            numbers.insert(item.toInt64());
    return numbers;
}

void ZVNAppsPreferences::setInfosNumbersForKey(const QSet<qint64>& numbers, const QString& key)
{
    if (key.isNull())
        return;
    // A QSet has no dependable order, so the numbers are sorted to give the same file for the same
    // set: 7, 2 and 5 are stored as 2, 5, 7. The new list replaces the old one.
    QList<qint64> sorted(numbers.begin(), numbers.end());
    std::sort(sorted.begin(), sorted.end());
    PlistValue::Array items;
    for (qint64 number : sorted)
        items.emplace_back(int64_t(number));
    slot(Pref::infosNumbers).insert(key, PlistValue::array(std::move(items)));
}

bool ZVNAppsPreferences::hasAutomaticDate() const
{
    // This and the three getters below read entries of one map. A missing entry gives NO or 0, the
    // same values that a reset stores.
    return slot(Pref::automaticDates).value(PreferenceKeys::hasAutomaticDateKey).toBool();
}

qint64 ZVNAppsPreferences::automaticDateChoice() const
{
    return slot(Pref::automaticDates).value(PreferenceKeys::selectedRadioKey).toInt64();
}

qint64 ZVNAppsPreferences::dayInMonth() const
{
    return slot(Pref::automaticDates).value(PreferenceKeys::everyNOfMonthKey).toInt64();
}

qint64 ZVNAppsPreferences::numberOfDaysAddedToDate() const
{
    return slot(Pref::automaticDates).value(PreferenceKeys::todayPlusNDaysKey).toInt64();
}

void ZVNAppsPreferences::setAccountingPluginForBinder(const QString& plugin, const QString& binder)
{
    const QString none = QStringLiteral("NONE");
    // The binder may come as a path: folder and last extension are dropped, so
    // "/data/Main.2024.ext" is remembered as "Main.2024". Binders of the same name in different
    // folders therefore share one entry.
    const QString name = binder.isEmpty() ? none : QFileInfo(binder).completeBaseName();
    slot(Pref::accountingPluginsForBinders)
        .insert(name.isEmpty() ? none : name, PlistValue(plugin.isEmpty() ? none : plugin));
}

QString ZVNAppsPreferences::accountingPluginsInfosForHelpdesk() const
{
    QString out =
        QStringLiteral("\n") + localizedMiscString(QStringLiteral("liveAgentLabelAccountingPlugin"));
    std::vector<PlistValue::Entry> entries = slot(Pref::accountingPluginsForBinders).entries();
    // Sorted by binder name, so the text for the help desk does not depend on the order in which
    // plug-ins were assigned. Each binder takes one line, "name: plug-in".
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [binder, plugin] : entries)
        out += QStringLiteral("\n%1: %2").arg(QFileInfo(binder).completeBaseName(), plugin.toString());
    return out;
}

void ZVNAppsPreferences::repareAccountingPlugisForBinders(const QStringList& binderNames)
{
    PlistValue& plugins = slot(Pref::accountingPluginsForBinders);
    // The names are gathered first and removed afterwards, because removing entries while walking
    // over them would disturb the loop.
    QStringList gone;
    for (const auto& entry : plugins.entries())
        if (!binderNames.contains(entry.first))
            gone.append(entry.first);
    for (const QString& name : gone)
        plugins.remove(name);
}

qint64 ZVNAppsPreferences::dateStamp(const QDate& date)
{
    // Decimal places hold the parts: 1 March 2024 gives 20240000 + 300 + 1 = 20240301. Later days
    // give larger numbers, and an invalid date gives 0, which reads as none stored.
    return qint64(date.year()) * 10000 + date.month() * 100 + date.day();
}

QDate ZVNAppsPreferences::dateFromStamp(qint64 stamp)
{
    // Eight digits at most: a larger number from a damaged file names no day (and its year no int).
    if (stamp <= 0 || stamp > 99991231)
        return QDate();
    // 20240229 splits into 2024, 2 and 29. Parts that name no day, as in 20240230, give an invalid
    // QDate, so callers test isValid().
    return QDate(int(stamp / 10000), int(stamp / 100 % 100), int(stamp % 100));
}

void ZVNAppsPreferences::dateStampLastUpdateChecked(const QDate& today)
{
    setInteger(Pref::lastUpdateChecked, dateStamp(today));
}

qint64 ZVNAppsPreferences::lastUpdateChecked(const QDate& today)
{
    // Read before stamping, or today's date would replace the value to be returned. With 20240228
    // stored and a call on 1 March, the answer is 20240228; a second call that day gives 20240301.
    const qint64 stored = integer(Pref::lastUpdateChecked);
    dateStampLastUpdateChecked(today);
    // Yesterday as a date: the stamp minus one would name no day on the first of a month.
    return stored == 0 ? dateStamp(today.addDays(-1)) : stored;
}

bool ZVNAppsPreferences::isLiveUpdateDue(const QDate& today) const
{
    const qint64 choice = automaticUpdateChoice();
    // Choice 3 waits 30 days and choice 2 waits 7. Any other choice waits 0 days, so an update is
    // due again on the very day of the last one.
    const int interval = choice == 3 ? 30 : choice == 2 ? 7 : 0;
    // A missing or damaged stamp gives an invalid date, which counts as due. With choice 2 and a
    // last update on 20240128, the next is due from 4 February 2024.
    const QDate last = dateFromStamp(lastPerformedLiveUpdate());
    // Calendar days, so a weekly check done on the 28th is next due seven days later, not on the 1st.
    return !last.isValid() || today >= last.addDays(interval);
}
