// What the main window shows beside the payments themselves: the tab, the year, quarter and currency, the own
// account, the due-date range of the current payments, the archive type and e-document type and the
// statements' display of marked entries. The filter controls of every tab report their clicks here; the
// state is pushed back into all of them (ZVNInterfaceControls) and the lists told to redisplay. Each binder
// reopens on its own account, on the year of its latest payments and on the current payments; closing it
// remembers its state, partly in the binder's own preferences and partly in the application's.
//
// Owned by the window controller; the controls plug in through ZVNInterfaceControls (the filter bars and
// panes install theirs; tests give a fake). The due-date range is application-wide: it starts as the
// preferences hold it and every change is written there at once, so the current payments list and a later
// binder read the same range. All state lives on the main thread; updateInterface may be called from any
// thread and then runs on the main thread.
#pragma once

#include <QDate>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>

class ZVNAppsPreferences;
class ZVNSharedBankEntries;
class ZVNData;
class ZVNDocument;

// The controls the state is shown in. Every operation has a default that does nothing, so a control not
// yet built leaves its part out.
class ZVNInterfaceControls
{
public:
    virtual ~ZVNInterfaceControls() = default;
    // The year, currency and quarter bars of a tab.
    enum class Bar { Archives, Statements, EDocuments };
    virtual void setupBars(const QStringList& years, const QStringList& currencies)
    {
        Q_UNUSED(years);
        Q_UNUSED(currencies);
    }
    virtual void selectInBar(Bar bar, const QString& year, const QString& currency, const QString& quarter)
    {
        Q_UNUSED(bar);
        Q_UNUSED(year);
        Q_UNUSED(currency);
        Q_UNUSED(quarter);
    }
    // The archive-type selector, the archives pane's tab, its all-accounts box and search field.
    virtual void showArchiveType(int archiveType, const QString& account)
    {
        Q_UNUSED(archiveType);
        Q_UNUSED(account);
    }
    virtual void showStatementsAccountAndMarks(const QString& account, qint64 markedDisplayMode)
    {
        Q_UNUSED(account);
        Q_UNUSED(markedDisplayMode);
    }
    virtual void showEDocumentsAccountAndType(const QString& account, int eDocumentType)
    {
        Q_UNUSED(account);
        Q_UNUSED(eDocumentType);
    }
    virtual void highlightDateRange(int range) { Q_UNUSED(range); }
    virtual void setStatementsOneLine(bool oneLine) { Q_UNUSED(oneLine); }
    virtual bool statementsOneLine() const { return false; }
    // The archived payments, the statements and the e-documents redisplay for the state.
    virtual void displayForCurrentInterface() {}
    // The archives pane's selected rows for archive types 1 (beneficiaries), 2 (orders: order numbers) and
    // 3 (groups), in row order.
    virtual QVariantList selectedArchiveRows(int archiveType) const
    {
        Q_UNUSED(archiveType);
        return {};
    }
    // The first own account of the archives' accounts summary.
    virtual QString firstMyAccount() const { return {}; }
};

class ZVNInterfacePersistence : public QObject
{
    Q_OBJECT

public:
    explicit ZVNInterfacePersistence(ZVNAppsPreferences& preferences, QObject* parent = nullptr);
    ~ZVNInterfacePersistence() override;

    void setControls(ZVNInterfaceControls* controls) { controls_ = controls; }
    ZVNInterfaceControls* controls() const { return controls_; }
    // The statement entries all binders share, told the account, year and quarter when a binder closes;
    // asked for only then (null, or no provider: nothing is told).
    void setSharedBankEntriesProvider(std::function<ZVNSharedBankEntries*()> provider)
    {
        sharedBankEntries_ = std::move(provider);
    }

    // The year a binder opens on: this year, else the latest year before it with payments, stepping back
    // only through years that have archived payments; this year when the steps run out.
    static QString restoredYear(const ZVNData& data, const QDate& today = QDate::currentDate());
    void restoreSettingsForDocument(const ZVNDocument& document, const QDate& today = QDate::currentDate());
    // The binder's preferences are shared with the document, so a closing (const) document takes them.
    void rememberSettingsForDocument(const ZVNDocument& document);

    // The titles of the due-date ranges ("LocalizedMiscs").
    static QString dateRangeTitle(int range);
    QString selectedInputDateRangeTitle() const { return dateRangeTitle(selectedInputDateRange_); }

    // Click reports of the controls: the value is stored, the controls show the state, the lists redisplay.
    void switchedToTab(const QString& identifier);
    // From the selection button views: "ZVNSelectionsButtonViewInArchives" sets the archive type,
    // "ZVNSelectionsButtonViewInEDocuments" the e-document type; any other sender changes nothing.
    void clickedButton(int tag, const QString& sender);
    void archiveTypeSelected(int type);
    void accountInAbstractsSelected(const QString& account);
    void accountInEDocumentsSelected(const QString& account);
    void displayModeInAbstractsSelected(qint64 mode);
    // Each value given (a null text leaves its value).
    void yearOrOtherButtonClicked(const QString& year, const QString& currency, const QString& quarter);
    void userClickedAccount(const QString& account);
    void userClickedDateFilter(int range);
    // The current payments list showed another range by itself (after a paste, say): kept, and written to
    // the preferences; nothing else is told.
    void setSelectedInputDateRange(int range);

    // Pushes the state into the controls; from another thread it runs later on the main thread.
    void updateInterface();
    void displaySettings();
    // What the archived payments filter on: the archives pane's selection for beneficiaries and groups
    // ("all" when none), order numbers (-1 when none), the account itself for own accounts, else "all".
    QVariant selectedArchiveTypeSubItem() const;

    // State.
    QString selectedTab() const { return selectedTab_; }
    int selectedInputDateRange() const { return selectedInputDateRange_; }
    int selectedArchiveType() const { return selectedArchiveType_; }
    int selectedEDocumentType() const { return selectedEDocumentType_; }
    QString selectedAccount() const { return selectedAccount_; }
    QString selectedYear() const { return selectedYear_; }
    QString selectedQuarter() const { return selectedQuarter_; }
    QString selectedCurrency() const { return selectedCurrency_; }
    qint64 selectedMarkedDisplayModeInAbstracts() const { return markedDisplayMode_; }

signals:
    void graphsShouldBeRedrawn();
    // The due-date filter of the current payments changed: the list shows that range.
    void currentPaymentsDateRangeChosen(int range);

private:
    void updateInterfaceNoQueue();
    void clicked();

    ZVNAppsPreferences& preferences_;
    ZVNInterfaceControls* controls_ = nullptr;
    std::function<ZVNSharedBankEntries*()> sharedBankEntries_;
    QString selectedTab_ = QStringLiteral("currentPayments");
    int selectedInputDateRange_ = 0;
    int selectedArchiveType_ = 0;
    int selectedEDocumentType_ = 0;
    QString selectedAccount_;
    QString selectedYear_ = QStringLiteral("all");
    QString selectedQuarter_ = QStringLiteral("all");
    QString selectedCurrency_ = QStringLiteral("all");
    qint64 markedDisplayMode_ = 0;
};
