// The application-wide settings: interface choices, payment defaults, bank-file options per IBAN,
// live-update bookkeeping, help-desk memory and the custom location of the database package. One property
// list file holds them ("ZolvanPreferences.ZVPrefs" in the application's support folder); a second small
// file, the reset marker, carries the custom database location across a reset of the preferences.
//
// Every setting is one slot of a table-driven store (see PreferenceKeys): the generic accessors take a Pref,
// and each setting also has its named getter and setter. The shared instance is loaded on first use and
// serves AppPreferencesProvider from then on; tests make instances of their own over a folder of theirs.
// Main thread; nothing is written until savePreferencesToDisk.
#pragma once

#include "preferences/PreferenceKeys.h"

#include <QDate>
#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <array>

class ZVNAppsPreferences
{
public:
    // A fresh store over `folder` (created when missing at the first save); nothing is read yet.
    explicit ZVNAppsPreferences(const QString& folder);

    // The application's store: created, loaded and installed as the AppPreferencesProvider on first use.
    static ZVNAppsPreferences& sharedAppsPreferences();

    // Files.
    static QString preferencesURL(); // the shared store's file; creates its folder when missing
    QString preferencesFilePath() const;
    QString customDatabaseLocationUrlAfterReset() const; // the reset marker

    // Loading: the file, else (a first start, or the start after a reset) the values a reset gives. A file
    // that exists but cannot be read as a dictionary is moved aside (loadError() says where, and so does
    // the error log) and never overwritten.
    void loadPreferences();
    QString loadError() const { return loadError_; }
    QString movedAsidePath() const { return movedAsidePath_; }

    // Saving: the whole file, atomically; after a reset only the marker. False (and an error-log entry)
    // when the write fails; the settings in memory stay as they are.
    bool savePreferencesToDisk();
    // Stores the main window's current toolbar items into the toolbar of the tab shown.
    void saveCurrentToolbar(const QStringList& itemIdentifiers, const QString& tabIdentifier);

    // Reset: from now on saving writes the marker only, and the file is removed. Also the class operation
    // on the shared store.
    void prepareReset();
    static void resetPreferences() { sharedAppsPreferences().prepareReset(); }
    bool shouldSkipSavingToDisk() const { return shouldSkipSavingToDisk_; }
    void setupDefaultValues(const QDate& today = QDate::currentDate());

    // The reset marker.
    bool hasCustomDatabaseLocationAfterRest() const;
    QString customDatabasePathInPreferencesSemaphore() const;
    void deletePreferencesSemaphore() const;

    // Generic access by table entry. Absent values read NO, 0, 0.0, a null text, an empty list or map.
    bool flag(Pref pref) const;
    void setFlag(Pref pref, bool value);
    qint64 integer(Pref pref) const;
    void setInteger(Pref pref, qint64 value);
    double real(Pref pref) const;
    void setReal(Pref pref, double value);
    QString text(Pref pref) const;
    void setText(Pref pref, const QString& value); // a null text removes the value
    QStringList list(Pref pref) const;
    void setList(Pref pref, const QStringList& value);
    PlistValue map(Pref pref) const; // a dictionary, empty when absent
    void setMap(Pref pref, const PlistValue& value);
    // Lists of dictionaries: each dictionary as it is stored. A text item is read as the compact JSON of a
    // dictionary (the form written before), else as a bare column identifier {"identifier": text}. Written
    // back as dictionaries; texts given are kept as texts, other items are left out.
    QVariantList dictionaryList(Pref pref) const;
    void setDictionaryList(Pref pref, const QVariantList& value);
    bool hasValue(Pref pref) const { return !values_[size_t(pref)].isNone(); }
    void removeValue(Pref pref) { values_[size_t(pref)] = PlistValue(); }

    // clang-format off
#define ZV_PREF_FLAG(name, Name) \
    bool name() const { return flag(Pref::name); } \
    void set##Name(bool value) { setFlag(Pref::name, value); }
#define ZV_PREF_INT(name, Name) \
    qint64 name() const { return integer(Pref::name); } \
    void set##Name(qint64 value) { setInteger(Pref::name, value); }
#define ZV_PREF_REAL(name, Name) \
    double name() const { return real(Pref::name); } \
    void set##Name(double value) { setReal(Pref::name, value); }
#define ZV_PREF_TEXT(name, Name) \
    QString name() const { return text(Pref::name); } \
    void set##Name(const QString& value) { setText(Pref::name, value); }
#define ZV_PREF_LIST(name, Name) \
    QStringList name() const { return list(Pref::name); } \
    void set##Name(const QStringList& value) { setList(Pref::name, value); }
#define ZV_PREF_DICTIONARIES(name, Name) \
    QVariantList name() const { return dictionaryList(Pref::name); } \
    void set##Name(const QVariantList& value) { setDictionaryList(Pref::name, value); }
#define ZV_PREF_MAP(name, Name) \
    PlistValue name() const { return map(Pref::name); } \
    void set##Name(const PlistValue& value) { setMap(Pref::name, value); }

    ZV_PREF_FLAG(doesAutomaticallyDebitPayment, DoesAutomaticallyDebitPayment)
    ZV_PREF_FLAG(doesNotWantInfosDisplayedAnyLonger, DoesNotWantInfosDisplayedAnyLonger)
    ZV_PREF_FLAG(hasAutomaticUpdate, HasAutomaticUpdate)
    ZV_PREF_FLAG(hasOneLineInAbstracts, HasOneLineInAbstracts)
    ZV_PREF_FLAG(shouldDownloadAccountsBalancesBeforeUploads, ShouldDownloadAccountsBalancesBeforeUploads)
    ZV_PREF_FLAG(wantsAbstractsListInverted, WantsAbstractsListInverted)
    ZV_PREF_FLAG(wantsAccDateSynchronized, WantsAccDateSynchronized)
    ZV_PREF_FLAG(wantsAccountsInfosExpanded, WantsAccountsInfosExpanded)
    ZV_PREF_FLAG(wantsBetaUpdates, WantsBetaUpdates) // always NO: beta updates are not offered
    ZV_PREF_FLAG(wantsBillsWindowShown, WantsBillsWindowShown)
    ZV_PREF_FLAG(wantsFailedPdfMovedToDesktop, WantsFailedPdfMovedToDesktop)
    ZV_PREF_FLAG(wantsNewPaymentsSavedAsBeneficiaries, WantsNewPaymentsSavedAsBeneficiaries)
    ZV_PREF_FLAG(wantsOneLinePrinting, WantsOneLinePrinting)
    ZV_PREF_FLAG(wantsOnlyUsedAccountsShown, WantsOnlyUsedAccountsShown)
    ZV_PREF_FLAG(wantsOrderNumbersShownInDrawer, WantsOrderNumbersShownInDrawer)
    ZV_PREF_FLAG(pdfDisplaysPageBreak, PdfDisplaysPageBreak)
    ZV_PREF_FLAG(pdfAutoScales, PdfAutoScales)
    ZV_PREF_FLAG(createsPdfsForOrders, CreatesPdfsForOrders)
    ZV_PREF_FLAG(revealExportDirectoryInFinder, RevealExportDirectoryInFinder)
    ZV_PREF_FLAG(wantsInvertedSortForOrdersList, WantsInvertedSortForOrdersList)
    ZV_PREF_FLAG(dontDisplayOrdersPreviewBeforeExport, DontDisplayOrdersPreviewBeforeExport)
    ZV_PREF_FLAG(displaysThumbnailView, DisplaysThumbnailView)
    // Set once the e-documents that edition-4 binders kept are in the shared store.
    ZV_PREF_FLAG(eDocumentsOfEdition4Imported, EDocumentsOfEdition4Imported)
    // The main window was left maximised; its frame is then the one it had before.
    ZV_PREF_FLAG(mainWindowMaximized, MainWindowMaximized)
    ZV_PREF_REAL(pdfScaleFactor, PdfScaleFactor)
    ZV_PREF_INT(pdfDisplayMode, PdfDisplayMode)
    ZV_PREF_REAL(currentPaymentsSplitterPosition, CurrentPaymentsSplitterPosition)
    ZV_PREF_REAL(archivesSplitterPosition, ArchivesSplitterPosition)
    ZV_PREF_REAL(abstractsSplitterPosition, AbstractsSplitterPosition)
    ZV_PREF_REAL(eDocumentsSplitterPosition, EDocumentsSplitterPosition)
    ZV_PREF_INT(ivarTagForAccountingTextInBP, IvarTagForAccountingTextInBP)
    ZV_PREF_INT(automaticUpdateChoice, AutomaticUpdateChoice)
    ZV_PREF_INT(lastPerformedLiveUpdate, LastPerformedLiveUpdate)
    ZV_PREF_INT(currentPaymentsShownInDateRange, CurrentPaymentsShownInDateRange)
    ZV_PREF_INT(toolbarDisplayMode, ToolbarDisplayMode)
    ZV_PREF_INT(toolbarSizeMode, ToolbarSizeMode)
    ZV_PREF_INT(archiveType, ArchiveType)
    ZV_PREF_INT(eDocumentType, EDocumentType)
    ZV_PREF_INT(lastInfoDisplayed, LastInfoDisplayed)
    ZV_PREF_TEXT(paymentsExportDirectory, PaymentsExportDirectory)
    ZV_PREF_TEXT(selectedTab, SelectedTab)
    ZV_PREF_TEXT(accountingApp, AccountingApp)
    ZV_PREF_TEXT(pdfPreviewWindowFrame, PdfPreviewWindowFrame)
    ZV_PREF_TEXT(mainWindowFrame, MainWindowFrame)
    QString pdfPdfOcrWindowFrame() const { return text(Pref::pdfPdfOcrWindowFrame); }
    void setPdfOcrWindowFrame(const QString& value) { setText(Pref::pdfPdfOcrWindowFrame, value); }
    ZV_PREF_TEXT(logWindowFrame, LogWindowFrame)
    ZV_PREF_TEXT(updatePanelFrame, UpdatePanelFrame)
    ZV_PREF_DICTIONARIES(wantedTableColumnsInInput, WantedTableColumnsInInput)
    ZV_PREF_DICTIONARIES(wantedTableColumnsInArchives, WantedTableColumnsInArchives)
    ZV_PREF_LIST(toolbar1, Toolbar1)
    ZV_PREF_LIST(toolbar2, Toolbar2)
    ZV_PREF_LIST(toolbar3, Toolbar3)
    ZV_PREF_LIST(toolbar4, Toolbar4)
    ZV_PREF_LIST(helpdeskCustomBanks, HelpdeskCustomBanks)
    // The interface language chosen in the preferences window, as a one-element list ("de", "fr", "it" or
    // "en"); none: the desktop's language. Read as the run starts.
    ZV_PREF_LIST(interfaceLanguages, InterfaceLanguages)
    ZV_PREF_MAP(columnsSort, ColumnsSort)
    ZV_PREF_MAP(liveAgentLastTicketInfo, LiveAgentLastTicketInfo)
    ZV_PREF_MAP(batchBookingForIBAN, BatchBookingForIBAN)
    ZV_PREF_MAP(pain001AdviceTypeForIban, Pain001AdviceTypeForIban)
    ZV_PREF_MAP(overlays, Overlays)
    ZV_PREF_MAP(automaticDates, AutomaticDates)
    ZV_PREF_MAP(accountingPluginsForBinders, AccountingPluginsForBinders)
#undef ZV_PREF_FLAG
#undef ZV_PREF_INT
#undef ZV_PREF_REAL
#undef ZV_PREF_TEXT
#undef ZV_PREF_LIST
#undef ZV_PREF_MAP
#undef ZV_PREF_DICTIONARIES
    // clang-format on

    // The class-level copy of wantsOrderNumbersShownInDrawer that order names read: set by loading only,
    // so it keeps the loaded value for the run while the instance's flag follows the preferences window.
    static bool classWantsOrderNumbersShownInDrawer();
    static void setClassWantsOrderNumbersShownInDrawer(bool value);

    // The database location; a path equal to the default package is no custom location.
    QString customDatabaseLocation() const;
    void setCustomDatabaseLocation(const QString& path);
    bool wantsCustomDatabaseLocation() const
    {
        return !customDatabaseLocation().isNull();
    }

    // Bank-file options per IBAN.
    bool wantsBatchBookingForIban(const QString& iban) const;
    void setWantsBatchBookingForIban(bool wants, const QString& iban);
    int pain001AdviceTypeForIban(const QString& iban) const;
    void setPain001AdviceTypeForIban(int type, const QString& iban);

    // Help overlays by the window's identifier ("mainWindow-currentPayments"); YES when never stored.
    static QString overlayKeyForIdentifier(const QString& identifier);
    bool shouldDisplayOverlayForIdentifier(const QString& identifier) const;
    void storeShouldDisplayOverlayForIdentifier(bool shouldDisplay, const QString& identifier);

    // Info numbers already shown, per connector key; asking for an unknown key stores an empty set.
    QSet<qint64> infosNumbersForKey(const QString& key);
    void setInfosNumbersForKey(const QSet<qint64>& numbers, const QString& key);

    // The automatic date of new payments.
    bool hasAutomaticDate() const;
    qint64 automaticDateChoice() const;
    qint64 dayInMonth() const;
    qint64 numberOfDaysAddedToDate() const;
    bool usesLastDateUsed() const
    {
        return automaticDateChoice() == 3;
    }
    // The last date typed into a payment, offered to new payments when usesLastDateUsed; kept for the run
    // only (invalid until a date is typed).
    QDateTime lastDateUsed() const
    {
        return lastDateUsed_;
    }
    void setLastDateUsed(const QDateTime& date)
    {
        lastDateUsed_ = date;
    }

    // Accounting plug-ins remembered per binder ("NONE" for a missing name).
    void setAccountingPluginForBinder(const QString& plugin, const QString& binder);
    QString accountingPluginsInfosForHelpdesk() const;
    // Drops the binders that are no longer in the database.
    void repareAccountingPlugisForBinders(const QStringList& binderNames);

    // Live-update bookkeeping (dates as yyyyMMdd numbers).
    void dateStampLastUpdateChecked(const QDate& today = QDate::currentDate());
    // The stored date, stamping today as a side effect; yesterday when none was stored.
    qint64 lastUpdateChecked(const QDate& today = QDate::currentDate());
    bool isLiveUpdateDue(const QDate& today = QDate::currentDate()) const;
    bool liveUpdateHasBeenDone() const
    {
        return false;
    }
    static qint64 dateStamp(const QDate& date); // yyyyMMdd as a number
    static QDate dateFromStamp(qint64 stamp);   // invalid for a number that is no date

    // Toolbars by tag 1 to 4.
    static QStringList tbDefaults(int tag)
    {
        return PreferenceKeys::toolbarDefaults(tag);
    }

private:
    PlistValue& slot(Pref pref)
    {
        return values_[size_t(pref)];
    }
    const PlistValue& slot(Pref pref) const
    {
        return values_[size_t(pref)];
    }
    void createContainers();
    void readFileDictionary(const PlistValue& file);
    PlistValue fileDictionary() const;
    bool writeResetMarker();
    void moveAside(const QString& reason);
    std::optional<PlistValue> readDictionary(const QString& path, QString* error) const;

    QString folder_;
    std::array<PlistValue, prefCount> values_;
    bool shouldSkipSavingToDisk_ = false;
    QString loadError_;
    QString movedAsidePath_;
    QDateTime lastDateUsed_;
};
