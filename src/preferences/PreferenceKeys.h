// The vocabulary of the application preferences: every setting with its type, its key in the preferences
// file, its key in the earlier file layout and what a reset sets it to; the keys inside the nested maps; and
// the item identifiers of the four main-window toolbars. The store, the preferences window and the tests all
// read this one table, so a setting is named and typed in one place only.
#pragma once

#include "platform/PropertyList.h"

#include <QString>
#include <QStringList>
#include <span>

// One enumerator per setting, in the order of the table (preferenceKeys() is indexed by it).
enum class Pref : int {
    // flags
    doesAutomaticallyDebitPayment,
    doesNotWantInfosDisplayedAnyLonger,
    hasAutomaticUpdate,
    hasOneLineInAbstracts,
    shouldDownloadAccountsBalancesBeforeUploads,
    wantsAbstractsListInverted,
    wantsAccDateSynchronized,
    wantsAccountsInfosExpanded,
    wantsBetaUpdates,
    wantsBillsWindowShown,
    wantsFailedPdfMovedToDesktop,
    wantsNewPaymentsSavedAsBeneficiaries,
    wantsOneLinePrinting,
    wantsOnlyUsedAccountsShown,
    wantsOrderNumbersShownInDrawer,
    pdfDisplaysPageBreak,
    pdfAutoScales,
    createsPdfsForOrders,
    revealExportDirectoryInFinder,
    wantsInvertedSortForOrdersList,
    dontDisplayOrdersPreviewBeforeExport,
    displaysThumbnailView,
    eDocumentsOfEdition4Imported,
    mainWindowMaximized,
    // numbers
    pdfScaleFactor,
    pdfDisplayMode,
    currentPaymentsSplitterPosition,
    archivesSplitterPosition,
    abstractsSplitterPosition,
    eDocumentsSplitterPosition,
    ivarTagForAccountingTextInBP,
    lastUpdateChecked,
    automaticUpdateChoice,
    lastPerformedLiveUpdate,
    currentPaymentsShownInDateRange,
    toolbarDisplayMode,
    toolbarSizeMode,
    // texts
    paymentsExportDirectory,
    customDatabaseLocation,
    selectedTab,
    accountingApp,
    pdfPreviewWindowFrame,
    mainWindowFrame,
    pdfPdfOcrWindowFrame,
    logWindowFrame,
    updatePanelFrame,
    // lists
    wantedTableColumnsInInput,
    wantedTableColumnsInArchives,
    toolbar1,
    toolbar2,
    toolbar3,
    toolbar4,
    helpdeskCustomBanks,
    interfaceLanguages,
    // maps
    columnsSort,
    liveAgentLastTicketInfo,
    batchBookingForIBAN,
    pain001AdviceTypeForIban,
    overlays,
    automaticDates,
    infosNumbers,
    accountingPluginsForBinders,
    // kept in memory only
    archiveType,
    eDocumentType,
    lastInfoDisplayed,
};
inline constexpr int prefCount = int(Pref::lastInfoDisplayed) + 1;

// DictionaryList: an array of dictionaries (the table layouts: one dictionary per column).
enum class PrefType { Flag, Integer, Double, Text, List, Map, DictionaryList };

// What setupDefaultValues does with a setting.
enum class PrefReset {
    Unchanged,        // left as it is
    Value,            // set to resetValue
    Clear,            // no value
    DesktopFolder,    // the user's Desktop folder
    Yesterday,        // yesterday as yyyyMMdd
    ToolbarDefaults,  // the toolbar's default items
    OverlaysShown,    // every known overlay flag YES
    AutomaticDatesOff // automatic dates off, every number 0
};

struct PreferenceKey
{
    Pref pref;
    const char* name; // the accessor's name
    PrefType type;
    const char* fileKey;    // null: kept in memory only
    const char* earlierKey; // key of the earlier layout; null: the same as fileKey
    PrefReset reset;
    PlistValue resetValue; // for PrefReset::Value
};

// The table, indexed by Pref.
std::span<const PreferenceKey> preferenceKeys();
const PreferenceKey& preferenceKey(Pref pref);

namespace PreferenceKeys {

// Marks a file of the current layout.
inline constexpr const char* currentLayoutKey = "ZVNloaded56PreferencesUDKey";
// Written (and, on this system, read back: there are no user defaults to hold it) for infosNumbers.
inline constexpr const char* infosDatabaseKey = "ZVNInfosDatabaseUDKey";
// The earlier layout kept window frames under this prefix plus the window's autosave name.
inline constexpr const char* earlierFramePrefix = "NSWindow Frame ";

// The six help overlays of the main window and the PDF bills window; in the earlier layout each one is a
// flag of its own at the top level of the file.
const QStringList& overlayKeys();

// Entries of the automatic-date map.
inline constexpr const char* hasAutomaticDateKey = "hasAutomaticDate";
inline constexpr const char* selectedRadioKey = "selectedRadio";
inline constexpr const char* everyNOfMonthKey = "everyNOfMonth";
inline constexpr const char* todayPlusNDaysKey = "todayPlusNDays";

// The standard toolbar spacers, under the names the toolbars store.
inline constexpr const char* flexibleSpaceItem = "NSToolbarFlexibleSpaceItem";
inline constexpr const char* spaceItem = "NSToolbarSpaceItem";
inline constexpr const char* customizeItem = "NSToolbarCustomizeToolbarItemIdentifier";

// Toolbars by tag 1 to 4; an empty list for any other tag.
QStringList toolbarDefaults(int tag);
// The tab a toolbar belongs to ("currentPayments", "donePayments", "accountsAbstracts", "eDocuments"),
// and the tag of a tab (0 for any other).
QString tabForToolbar(int tag);
int toolbarForTab(const QString& tab);

} // namespace PreferenceKeys
