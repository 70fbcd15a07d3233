#include "mainwindow/ZVNInterfacePersistence.h"

#include "binder/ZVNData.h"
#include "binder/ZVNDocPrefs.h"
#include "binder/ZVNDocument.h"
#include "database/ZVNSharedBankEntries.h"
#include "foundation/Localization.h"
#include "mainwindow/ZVNMainWindowStoredChoices.h"
#include "platform/MainThread.h"
#include "platform/NotificationCenter.h"
#include "preferences/ZVNAppsPreferences.h"

#include <QPointer>
#include <algorithm>

ZVNInterfacePersistence::ZVNInterfacePersistence(ZVNAppsPreferences& preferences, QObject* parent)
    : QObject(parent), preferences_(preferences),
      selectedInputDateRange_(
          ZVNMainWindowStoredChoices::dueDateRange(preferences.currentPaymentsShownInDateRange()))
{}

ZVNInterfacePersistence::~ZVNInterfacePersistence() = default;

QString ZVNInterfacePersistence::restoredYear(const ZVNData& data, const QDate& today)
{
    const QString thisYear = QString::number(today.year());
    int year = today.year();
    const QStringList archived = data.allPaymentsYearsInArchives();
    while (data.paymentsForAttributeValue(QStringLiteral("paymentsYear"), QString::number(year)).isEmpty()) {
        --year;
        if (!archived.contains(QString::number(year)))
            return thisYear;
    }
    return QString::number(year);
}

void ZVNInterfacePersistence::restoreSettingsForDocument(const ZVNDocument& document, const QDate& today)
{
    const ZVNData& data = document.zvnData();
    const bool oneLine = preferences_.hasOneLineInAbstracts();
    const int range =
        ZVNMainWindowStoredChoices::dueDateRange(preferences_.currentPaymentsShownInDateRange());
    const int archiveType = ZVNMainWindowStoredChoices::archiveType(preferences_.archiveType());
    const int eDocumentType = int(preferences_.eDocumentType());
    const QString year = restoredYear(data, today);
    QString account = data.docPrefs() ? data.docPrefs()->currentAccount() : QString();
    const qint64 marked = data.docPrefs() ? data.docPrefs()->markedDisplayModeInPreferences() : 0;
    // An account the binder no longer has: its first account wanting downloads, in sorted order, else all.
    // "All accounts" is a choice of its own, kept like an account.
    if (account.isNull() || (account != QLatin1String("all") &&
                             data.myAccountNameWithAnyAccountRepresentation(account).isEmpty())) {
        QStringList candidates = data.activeMyAccountNamesWantingDownload();
        std::sort(candidates.begin(), candidates.end());
        account = candidates.isEmpty() ? QString()
                                       : data.myAccountNumberWithAnyAccountRepresentation(candidates.first());
        if (account.isEmpty())
            account = QStringLiteral("all");
    }
    selectedInputDateRange_ = range;
    if (controls_) {
        controls_->highlightDateRange(range);
        controls_->setStatementsOneLine(oneLine);
        controls_->setupBars(data.allYearsForButtons(), data.allCurrenciesForButtons());
    }
    selectedTab_ = QStringLiteral("currentPayments");
    selectedArchiveType_ = archiveType;
    selectedYear_ = year;
    selectedQuarter_ = QStringLiteral("all");
    selectedCurrency_ = QStringLiteral("all");
    selectedAccount_ = account;
    markedDisplayMode_ = marked;
    selectedEDocumentType_ = eDocumentType;
    updateInterface();
    displaySettings();
}

void ZVNInterfacePersistence::rememberSettingsForDocument(const ZVNDocument& document)
{
    const ZVNData& data = document.zvnData();
    if (const auto& prefs = data.docPrefs()) {
        prefs->setCurrentYear(selectedYear_);
        prefs->setCurrentQuarter(selectedQuarter_);
        prefs->setCurrentCurrency(selectedCurrency_);
        prefs->setCurrentAccount(selectedAccount_);
        prefs->setMarkedDisplayModeInPreferences(markedDisplayMode_);
        prefs->setArchiveDrawerState(QVariantMap());
        const QString plugin = prefs->accountingApp();
        preferences_.setAccountingPluginForBinder(plugin.isEmpty() ? QStringLiteral("NONE") : plugin,
                                                  document.currentBinderName());
    }
    preferences_.setCurrentPaymentsShownInDateRange(selectedInputDateRange_);
    if (controls_)
        preferences_.setHasOneLineInAbstracts(controls_->statementsOneLine());
    // The empty tab of a locked binder is never the one to come back to.
    if (selectedTab_ != QLatin1String("empty"))
        preferences_.setSelectedTab(selectedTab_);
    preferences_.setArchiveType(selectedArchiveType_);
    preferences_.setEDocumentType(selectedEDocumentType_);
    // The shared statement entries keep their selection by account name, whichever form the account
    // was chosen in.
    if (ZVNSharedBankEntries* entries = sharedBankEntries_ ? sharedBankEntries_() : nullptr) {
        const QString name = data.myAccountNameWithAnyAccountRepresentation(selectedAccount_);
        entries->setCurrentMyAccountForBankEntriesYearQuarter(name.isEmpty() ? selectedAccount_ : name,
                                                              selectedYear_, selectedQuarter_);
    }
}

QString ZVNInterfacePersistence::dateRangeTitle(int range)
{
    switch (range) {
    case 1:
        return localizedMiscString(QStringLiteral("inputDateFilterThirtyDays"));
    case 2:
        return localizedMiscString(QStringLiteral("inputDateFilterSixtyDays"));
    case 3:
        return localizedMiscString(QStringLiteral("inputDateFilterNinetyDays"));
    default:
        return localizedMiscString(QStringLiteral("inputDateFilterAll"));
    }
}

// --- Click reports -----------------------------------------------------------------------------------------

void ZVNInterfacePersistence::clicked()
{
    updateInterface();
    displaySettings();
}

void ZVNInterfacePersistence::switchedToTab(const QString& identifier)
{
    selectedTab_ = identifier;
    updateInterface();
}

void ZVNInterfacePersistence::clickedButton(int tag, const QString& sender)
{
    if (sender == QLatin1String("ZVNSelectionsButtonViewInArchives"))
        selectedArchiveType_ = tag;
    else if (sender == QLatin1String("ZVNSelectionsButtonViewInEDocuments"))
        selectedEDocumentType_ = tag;
    else
        return;
    clicked();
}

void ZVNInterfacePersistence::archiveTypeSelected(int type)
{
    selectedArchiveType_ = type;
    clicked();
}

void ZVNInterfacePersistence::accountInAbstractsSelected(const QString& account)
{
    selectedAccount_ = account;
    clicked();
}

void ZVNInterfacePersistence::accountInEDocumentsSelected(const QString& account)
{
    selectedAccount_ = account;
    clicked();
}

void ZVNInterfacePersistence::displayModeInAbstractsSelected(qint64 mode)
{
    markedDisplayMode_ = mode;
    clicked();
}

void ZVNInterfacePersistence::yearOrOtherButtonClicked(const QString& year, const QString& currency,
                                                       const QString& quarter)
{
    if (!year.isNull())
        selectedYear_ = year;
    if (!currency.isNull())
        selectedCurrency_ = currency;
    if (!quarter.isNull())
        selectedQuarter_ = quarter;
    clicked();
    // The graphs take the new choice (their data is computed afresh at the next drawing).
    NotificationCenter::defaultCenter().post(QStringLiteral("ZVNGraphDataShouldBeUpdatedNotification"));
}

void ZVNInterfacePersistence::userClickedAccount(const QString& account)
{
    selectedAccount_ = account;
    clicked();
    // The graphs take the new choice (their data is computed afresh at the next drawing).
    NotificationCenter::defaultCenter().post(QStringLiteral("ZVNGraphDataShouldBeUpdatedNotification"));
}

void ZVNInterfacePersistence::userClickedDateFilter(int range)
{
    setSelectedInputDateRange(range);
    emit currentPaymentsDateRangeChosen(selectedInputDateRange_);
}

void ZVNInterfacePersistence::setSelectedInputDateRange(int range)
{
    selectedInputDateRange_ = ZVNMainWindowStoredChoices::dueDateRange(range);
    preferences_.setCurrentPaymentsShownInDateRange(selectedInputDateRange_);
}

// --- Showing -----------------------------------------------------------------------------------------------

void ZVNInterfacePersistence::updateInterface()
{
    if (MainThread::isMainThread()) {
        updateInterfaceNoQueue();
        return;
    }
    QPointer<ZVNInterfacePersistence> guard(this);
    MainThread::post([guard] {
        if (guard)
            guard->updateInterfaceNoQueue();
    });
}

void ZVNInterfacePersistence::updateInterfaceNoQueue()
{
    if (!controls_)
        return;
    using Bar = ZVNInterfaceControls::Bar;
    controls_->selectInBar(Bar::Archives, selectedYear_, selectedCurrency_, selectedQuarter_);
    controls_->showArchiveType(selectedArchiveType_, selectedAccount_);
    controls_->selectInBar(Bar::Statements, selectedYear_, QStringLiteral("all"), selectedQuarter_);
    controls_->showStatementsAccountAndMarks(selectedAccount_, markedDisplayMode_);
    controls_->selectInBar(Bar::EDocuments, selectedYear_, QStringLiteral("all"), selectedQuarter_);
    controls_->showEDocumentsAccountAndType(selectedAccount_, selectedEDocumentType_);
}

void ZVNInterfacePersistence::displaySettings()
{
    if (controls_)
        controls_->displayForCurrentInterface();
    emit graphsShouldBeRedrawn();
    // The graph shown draws anew for the choices just displayed (type, element, year, currency).
    NotificationCenter::defaultCenter().post(QStringLiteral("ZVNGraphDataShouldBeRedrawnNotification"));
}

QVariant ZVNInterfacePersistence::selectedArchiveTypeSubItem() const
{
    const QVariantList rows = controls_ && selectedArchiveType_ >= 1 && selectedArchiveType_ <= 3
                                  ? controls_->selectedArchiveRows(selectedArchiveType_)
                                  : QVariantList();
    switch (selectedArchiveType_) {
    case 1:
    case 3:
        return rows.isEmpty() ? QVariantList{QStringLiteral("all")} : rows;
    case 2: {
        QVariantList numbers;
        for (const QVariant& row : rows)
            if (row.isValid() && !row.isNull())
                numbers << row;
        return numbers.isEmpty() ? QVariantList{qint64(-1)} : numbers;
    }
    case 4:
        return selectedAccount_;
    default:
        return QVariantList{QStringLiteral("all")};
    }
}
