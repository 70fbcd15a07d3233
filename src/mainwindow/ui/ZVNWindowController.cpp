/*
 * Builds the main window's pages and keeps them in step with the binder, the interface state and
 * the preferences. createMainWindow makes a window and a controller that is its child; the
 * constructor builds the pages and actions and then installs the other command objects. A choice
 * in a bar, drawer or list goes as a signal to ZVNInterfacePersistence, which shows it through the
 * controls adapter defined here. setDocument brings a binder in: it resets the lock, signals the
 * panes, restores the binder's choices and last picks the tab. On closing, the layout and sort
 * order are written to the preferences once.
 */
#include "mainwindow/ui/ZVNWindowController.h"
#include "mainwindow/ui/ZVNWindowCommands.h"

#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "binder/ZVNFastSaveManager.h"
#include "database/ZVNSharedBankEntries.h"
#include "foundation/Localization.h"
#include "foundation/ZVNErrorsReporting.h"
#include "foundation/ZVNWindowFrameText.h"
#include "mainwindow/ZVNButtonsBar.h"
#include "mainwindow/ZVNButtonsBarInput.h"
#include "mainwindow/ZVNCurrentPVC.h"
#include "mainwindow/ZVNInterfacePersistence.h"
#include "mainwindow/ZVNMainWindowFrames.h"
#include "mainwindow/ZVNMainWindowStoredChoices.h"
#include "mainwindow/ZVNViewController.h"
#include "mainwindow/ui/PaymentsTableView.h"
#include "mainwindow/ui/ZVNButtonsBarInputView.h"
#include "mainwindow/ui/ZVNButtonsBarView.h"
#include "mainwindow/ui/ZVNExportCommand.h"
#include "mainwindow/ui/ZVNFileCommandsMenu.h"
#include "mainwindow/ui/ZVNMainMenuBar.h"
#include "mainwindow/ui/ZVNHelpOverlayController.h"
#include "mainwindow/ui/ZVNPrintCommands.h"
#include "mainwindow/ui/ZVNVatCommands.h"
#include "mainwindow/ui/ZVNBillsWindowCommands.h"
#include "mainwindow/ui/ZVNPdfBillsIndexerController.h"
#include "mainwindow/ui/ZVNMainSplitViewController.h"
#include "mainwindow/ui/ZVNDonePaymentsList.h"
#include "mainwindow/ui/EDocumentsDrawerController.h"
#include "mainwindow/ui/ZVNEDocumentsStoreAdapter.h"
#include "mainwindow/ui/ZVNEDocumentsView.h"
#include "mainwindow/ui/ZVNMainToolbar.h"
#include "mainwindow/ui/ZVNMyAccountsAbstractsView.h"
#include "mainwindow/ui/ZVNOrdersWindowCommands.h"
#include "mainwindow/ui/ZVNPaymentCommandsMenus.h"
#include "mainwindow/ui/ZVNPaymentsTables.h"
#include "mainwindow/ui/ZVNSegmentedControlView.h"
#include "mainwindow/ui/ZVNSlipContainerView.h"
#include "mainwindow/ui/ZVNSplitView.h"
#include "mainwindow/ui/ZVNStatementsSummaries.h"
#include "mainwindow/ui/ZVNWindow.h"
#include "panes/ArchiveDrawerController.h"
#include "panes/ArchiveDrawerHost.h"
#include "panes/ui/ArchiveDrawerView.h"
#include "panes/ui/BenDrawerView.h"
#include "panes/ui/ZVNAccountsBalancesView5Controller.h"
#include "panes/ui/ZVNSplitViewController.h"
#include "panes/ui/ZVNBeneficiariesManagerWindow.h"
#include "platform/NotificationCenter.h"
#include "preferences/ZVNAppsPreferences.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QListView>
#include <QScreen>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>

namespace {

// The window's images: resource name and the desktop theme's icon of the same meaning. The slip types have
// no theme name: their images are ours (":/icons/slips/"). The general actions take the desktop theme's
// icon and, where the theme lacks it, the copy bundled from the Breeze theme in the palette's brightness.
struct WindowControllerIcon
{
    // Both the key of icons_ and, for an entry without a theme name, the file name of its SVG
    // under ":/icons/slips/". Renaming one means renaming the image and each iconNamed call that
    // asks for it.
    const char* resource;
    // Names the desktop theme's icon and also the bundled copy's file, so "document-print" needs a
    // document-print.svg in both the breeze and the breeze-dark folder to have a fallback in
    // either brightness.
    const char* themeName;
};

// iconResourceNames returns the names in this order and loadIcons makes one icon for each row. A
// name that has no row here gets a null icon from iconForResourceName.
const WindowControllerIcon windowControllerIcons[] = {
    {"IconBB", ""},
    {"IconBP", ""},
    {"IconVB", ""},
    {"IconVP", ""},
    {"IconCC", ""},
    {"IconMP", ""},
    {"IconEURO", ""},
    {"IconEUROREF", ""},
    {"IconEB", ""},
    {"IconEBSWIFT", ""},
    {"IconIPI", ""},
    {"IconEBCH", ""},
    {"IconSEPA", ""},
    {"IconEPP", ""},
    {"IconEPB", ""},
    {"IconGIP", ""},
    {"IconEPM", ""},
    {"IconQR", ""},
    {"IconDTAEZAGExport", "document-send"},
    {"IconAccountingExport", "document-export"},
    {"IconPaymentToBen", "contact-new"},
    {"IconValidateForExport", "flag-green"},
    {"IconOptical", "document-scan"},
    {"IconDeleteLastOrder", "edit-undo"},
    {"IconShowOrder", "document-open"},
    {"IconCorrectPayments", "tools-check-spelling"},
    {"IconPreviewPDF", "document-print-preview"},
    {"IconOneLine", "view-list-text"},
    {"IconMoreLines", "view-list-details"},
    {"IconSearch", "edit-find"},
    {"IconPDFBill", "application-pdf"},
    {"IconEBill", "mail-message"},
    {"IconPdfToDesktop", "user-desktop"},
    {"IconPrint", "document-print"},
    {"IconExportToExcel", "x-office-spreadsheet"},
    {"IconSeparator", ""},
    {"IconCustomizeToolbar", "configure-toolbars"},
};

// The window manager's frame around the window (a title bar of the style's height before it was shown).
QMargins windowControllerDecorations(const QWidget& window)
{
    // windowHandle() is null until the widget has a native window, which is the case when
    // createMainWindow places the window, so the style's title bar height goes along as the
    // estimate to use then.
    return ZVNWindowFrameText::windowDecorations(
        window.windowHandle(), window.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window));
}

// The e-documents tab's way into the shared store, kept as long as the window.
class WindowControllerEDocumentsStore : public QObject
{
public:
    // The lambda looks the binder up each time it is called, so the store follows a change of
    // binder without being told. It asks isBinderLocked(), which goes through the tab controller;
    // buildWindow makes that after this store, so the lambda may run only once the tabs exist. A
    // locked binder gives null, just as no binder does.
    explicit WindowControllerEDocumentsStore(ZVNWindowController& controller)
        : QObject(&controller), adapter([&controller]() -> const ZVNData* {
              ZVNDocument* document = controller.isBinderLocked() ? nullptr : controller.document();
              return document ? &document->zvnData() : nullptr;
          })
    {}
    ZVNEDocumentsStoreAdapter adapter;
};

// What the archives pane asks of the window: the binder, the interface state, the archived list.
class WindowControllerArchiveDrawerHost : public QObject, public ArchiveDrawerHost
{
public:
    // Being a child of the controller, the host is deleted with it, while the pane holding a
    // reference to it belongs to the window. That is why the controller's destructor silences the
    // pane's list first.
    explicit WindowControllerArchiveDrawerHost(ZVNWindowController& controller)
        : QObject(&controller), controller_(controller)
    {}

    ZVNData* zvnData() const override
    {
        // Null without a binder. The methods below that need the data test for this and then do
        // nothing or return a neutral value.
        ZVNDocument* document = controller_.document();
        return document ? &document->zvnData() : nullptr;
    }
    int selectedArchiveType() const override { return persistence().selectedArchiveType(); }
    QString selectedYear() const override { return persistence().selectedYear(); }
    void archiveTypeSelected(int type) override { persistence().archiveTypeSelected(type); }
    void myAccountSelected(const QString& account) override { persistence().userClickedAccount(account); }
    void displayAllPaymentsInChosenYearCurrencyAndQuarter() override { persistence().displaySettings(); }
    void deselectArchivedPayments() override
    {
        if (auto* view = controller_.donePaymentsVC()->findChild<QAbstractItemView*>())
            view->clearSelection();
    }
    PaymentList selectedArchivedPayments() const override
    {
        // A widget without a list controller gives an empty selection, so the pane needs no
        // special case for it.
        ZVNViewController* list = paymentsListController(controller_.donePaymentsVC());
        return list ? list->selectedPayments() : PaymentList();
    }
    void selectArchivedPayment(const std::shared_ptr<Payment>& payment) override
    {
        if (ZVNViewController* list = paymentsListController(controller_.donePaymentsVC()))
            list->selectPayment(payment);
    }
    void displayTheGoodGraph(const QString& graphSlipName) override
    {
        controller_.slipContainerView().container().displayTheGoodGraph(graphSlipName);
    }
    void setTagForWantedGraph(int tag) override
    {
        if (ZVNData* data = zvnData())
            data->setTagForWantedGraphInPrefs(tag);
    }
    void showArchivesFor(const QString& account, const QString& year, const QString& quarter) override
    {
        // Account, period and type are handed to the interface state first and the tab is switched
        // last, so the archives page comes up with the new choice instead of showing the former
        // one for a moment. The currency is left empty because the caller names none.
        ZVNInterfacePersistence& state = persistence();
        state.userClickedAccount(account);
        state.yearOrOtherButtonClicked(year, QString(), quarter);
        state.archiveTypeSelected(2);
        controller_.tabsController().selectTag(ZVNTabViewController5::donePaymentsTag);
    }
    qint64 highestOrderNumber() const override
    {
        ZVNData* data = zvnData();
        // Zero stands both for "no binder" and for a binder that has no highest order number.
        return data ? data->highestOrderNumber().value_or(0) : 0;
    }
    bool wantsOrderNumbersShownInDrawer() const override
    {
        return controller_.preferences().wantsOrderNumbersShownInDrawer();
    }
    bool wantsInvertedSortForOrdersList() const override
    {
        return controller_.preferences().wantsInvertedSortForOrdersList();
    }
    void beep() override { QApplication::beep(); }
    void updateBalanceOfAccount(const QString& accountName) override
    {
        controller_.updateBalanceOfAccount(accountName);
    }

private:
    // The interface state exists before buildWindow runs, so the archives pane may ask for its
    // type and year while it is still being constructed.
    ZVNInterfacePersistence& persistence() const { return controller_.interfacePersistence(); }

    ZVNWindowController& controller_;
};

// Optional columns chosen in one table's header: the other table shows the same ones (as after the
// preferences window) and the choice is written to the preferences file at once, not only at quit.
void windowControllerShareOptionalColumns(QWidget* chosenView, QWidget* otherView, ZVNAppsPreferences& preferences)
{
    // One call links one direction only; buildWindow makes two, one each way. A handleExtraColumns
    // that itself emitted optionalColumnsChosen would therefore bounce between the two tables.
    // Widgets of another kind fail the cast and are left unlinked. The connection ends when either
    // table is deleted.
    auto* chosen = qobject_cast<PaymentsTableView*>(chosenView);
    auto* other = qobject_cast<PaymentsTableView*>(otherView);
    if (!chosen || !other)
        return;
    QObject::connect(chosen, &PaymentsTableView::optionalColumnsChosen, other,
                     [other, &preferences](const QStringList& optional) {
                         other->handleExtraColumns(optional);
                         preferences.savePreferencesToDisk();
                     });
}

// A list with its drawn filter bar above it.
QWidget* windowControllerWithBarAbove(QWidget* bar, QWidget* list, const char* name)
{
    // The box has no parent yet: buildDataPage puts it into a splitter, which takes it over
    // together with the bar and the list. The stretch of 1 gives the list all the height the bar
    // does not need.
    auto* box = new QWidget;
    box->setObjectName(QString::fromLatin1(name));
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(list, 1);
    return box;
}

// The interface state shown in the window's controls. The statements view is the one built yet: the
// year, quarter and currency bars, the archive and e-document selectors come with their panes.
class WindowControllerInterfaceControls : public ZVNInterfaceControls
{
public:
    // The bars and drawers are found by object name, so this may be constructed only after
    // buildWindow has made them. A name that no longer matches leaves its pointer null, and the
    // methods below then skip that control without a message.
    WindowControllerInterfaceControls(ZVNWindowController& controller, ZVNMyAccountsAbstractsView& statements)
        : controller_(controller), statements_(&statements),
          dueDateBar_(
              controller.window().findChild<ZVNButtonsBarInputView*>(QStringLiteral("buttonsBarInput"))),
          archivesBar_(
              controller.window().findChild<ZVNButtonsBarView*>(QStringLiteral("archivesButtonsBar"))),
          archiveDrawer_(controller.window().findChild<ArchiveDrawerView*>(QStringLiteral("archiveDrawer"))),
          eDocuments_(controller.window().findChild<ZVNEDocumentsView*>(QStringLiteral("eDocumentsView"))),
          eDocumentsDrawer_(
              controller.window().findChild<EDocumentsDrawerController*>(QStringLiteral("eDocumentsDrawer")))
    {}

    void showEDocumentsAccountAndType(const QString& account, int eDocumentType) override
    {
        if (eDocumentsDrawer_)
            eDocumentsDrawer_->selectMyAccount(account);
        if (eDocuments_)
            eDocuments_->showAccountAndType(account, eDocumentType);
    }

    void showArchiveType(int archiveType, const QString& account) override
    {
        Q_UNUSED(account);
        if (archiveDrawer_)
            archiveDrawer_->showArchiveType(archiveType);
    }
    // Asked by the interface state when it needs the rows chosen in the pane; without a pane the
    // answer is an empty list.
    QVariantList selectedArchiveRows(int archiveType) const override
    {
        return archiveDrawer_ ? archiveDrawer_->controller().selectedArchiveRows(archiveType)
                              : QVariantList();
    }

    void setupBars(const QStringList& years, const QStringList& currencies) override
    {
        if (archivesBar_)
            archivesBar_->bar().setYearsCurrenciesConfig(years, currencies, 3);
    }
    void selectInBar(Bar bar, const QString& year, const QString& currency, const QString& quarter) override
    {
        if (bar == Bar::Archives && archivesBar_)
            archivesBar_->bar().selectYearCurrencyQuarterSynchronize(year, currency, quarter, false);
        // The orders list holds the orders of the year chosen.
        if (bar == Bar::Archives && archiveDrawer_ && year != archivesYearShown_) {
            // Rebuilding the orders list is tied to a change of year: going from 2023 to 2024
            // rebuilds it, going from one quarter of 2024 to another does not. A second binder
            // restored to the same year is not noticed here; setDocument fills the pane for that
            // case.
            archivesYearShown_ = year;
            archiveDrawer_->controller().setupOrdersDatasource();
        }
        if (bar == Bar::EDocuments && eDocuments_)
            eDocuments_->showPeriod(year, quarter);
        if (bar != Bar::Statements || !statements_)
            return;
        // The statements take account, period and marks in one call. Only the period changes here,
        // so the other two are read back from the view and passed unchanged.
        statements_->showInterfaceState(statements_->shownAccount(), year, quarter,
                                        statements_->shownMarks());
    }
    void highlightDateRange(int range) override
    {
        if (dueDateBar_)
            dueDateBar_->bar().hiliteButtonForRangeType(range);
    }
    void showStatementsAccountAndMarks(const QString& account, qint64 markedDisplayMode) override
    {
        if (!statements_)
            return;
        // Clamped while still 64 bits wide, so that a huge stored value cannot wrap when narrowed
        // to int: 7 becomes 3 and -5 becomes -1. Year and quarter are read back from the view, the
        // mirror image of what selectInBar does.
        statements_->showInterfaceState(accountName(account), statements_->shownYear(),
                                        statements_->shownQuarter(),
                                        int(std::clamp<qint64>(markedDisplayMode, -1, 3)));
    }
    void setStatementsOneLine(bool oneLine) override
    {
        if (statements_)
            statements_->setOneLine(oneLine);
    }
    // With the view gone the answer is false, the same as for the several-line display.
    bool statementsOneLine() const override { return statements_ && statements_->isOneLine(); }

private:
    // The statements pane lists accounts by name; the state may hold a number or an IBAN.
    QString accountName(const QString& account) const
    {
        // An empty account and "all" both mean every account. Anything else is looked up in the
        // binder, so an IBAN comes back as the account's name; one the binder does not know, or
        // any while no binder is open, is returned as it came.
        if (account.isEmpty() || account == QLatin1String("all"))
            return QStringLiteral("all");
        const ZVNDocument* document = controller_.document();
        const QString name =
            document ? document->zvnData().myAccountNameWithAnyAccountRepresentation(account) : QString();
        return name.isEmpty() ? account : name;
    }

    ZVNWindowController& controller_;
    // Guarded pointers, because the widgets belong to the window and not to this object: one that
    // has been deleted reads as null and its calls are skipped.
    QPointer<ZVNMyAccountsAbstractsView> statements_;
    QPointer<ZVNButtonsBarInputView> dueDateBar_;
    QPointer<ZVNButtonsBarView> archivesBar_;
    QPointer<ArchiveDrawerView> archiveDrawer_;
    QPointer<ZVNEDocumentsView> eDocuments_;
    QPointer<EDocumentsDrawerController> eDocumentsDrawer_;
    QString archivesYearShown_;
};

} // namespace

std::unique_ptr<ZVNWindow> ZVNWindowController::createMainWindow(ZVNAppsPreferences& preferences)
{
    // The controller gets the window as its parent, so the returned pointer owns both and deleting
    // the window deletes the controller. setInitialFrames is the fallback for a frame that could
    // not be restored.
    auto window = std::make_unique<ZVNWindow>();
    auto* controller = new ZVNWindowController(*window, preferences);
    if (!controller->restoreWindowFrame())
        controller->setInitialFrames();
    return window;
}

std::unique_ptr<ZVNWindow> ZVNWindowController::createMainWindow()
{
    return createMainWindow(ZVNAppsPreferences::sharedAppsPreferences());
}

// The order of the steps matters. The interface state and the icons come before buildWindow,
// because the panes and actions use them. connectInterfacePersistence comes after it, because it
// finds the bars and drawers by name in the finished window.
ZVNWindowController::ZVNWindowController(ZVNWindow& window, ZVNAppsPreferences& preferences)
    : QObject(&window), window_(window), preferences_(preferences)
{
    setObjectName(QStringLiteral("windowController"));
    window_.setController(this);
    // A preference of another kind than a dictionary is ignored and the sort stays unset. A
    // missing identifier is not filled in here: sortedColumnIdentifier supplies one when it is
    // first asked.
    const PlistValue storedSort = preferences_.columnsSort();
    if (storedSort.isDictionary()) {
        if (!storedSort.value(u"identifier").isNone())
            sortDescriptor_.insert(QStringLiteral("identifier"), storedSort.value(u"identifier").toString());
        sortDescriptor_.insert(QStringLiteral("isDescendingSort"),
                               storedSort.value(u"isDescendingSort").toBool());
    }
    // Stays true for the whole construction and is cleared as the last step; updateUI clears it as
    // well.
    isAwakingFromNib_ = true;
    // Before the lists: the current payments list reads its due-date range from it.
    interfacePersistence_ = new ZVNInterfacePersistence(preferences_, this);
    loadIcons();
    // Installed after loadIcons, so that iconsForDarkPalette_ already holds a real value when the
    // first palette change is compared with it.
    window_.installEventFilter(this);
    buildWindow();
    connectInterfacePersistence();
    buildActions();
    ZVNFileCommandsMenu::install(*this);
    ZVNPaymentCommandsMenus::install(*this);
    ZVNMainMenuBar::install(*this);
    ZVNMainToolbar::install(*this);
    ZVNDonePaymentsList::install(*this);
    observeNotifications();
    ZVNOrdersWindowCommands::install(*this);
    ZVNPrintCommands::install(*this);
    ZVNVatCommands::install(*this);
    ZVNBillsWindowCommands::install(*this);
    ZVNPdfBillsIndexerController::registerMenuItems(*this);
    ZVNHelpOverlayController::install(*this);
    ZVNWindowCommands::install(*this);
    isAwakingFromNib_ = false;
}

ZVNWindowController::~ZVNWindowController()
{
    // The observers registered in observeNotifications capture this controller; a notification
    // posted after its end would otherwise call into a deleted object.
    NotificationCenter::defaultCenter().removeObserver(this);
    // interfaceControls_ is a member and goes as soon as this body ends, while the interface state
    // is a child object that is deleted later. Without this line it would keep a pointer to
    // destroyed controls in between.
    interfacePersistence_->setControls(nullptr);
    // The archives pane outlives its host by a moment: its list reports nothing more.
    if (auto* archiveDrawer = window_.findChild<ArchiveDrawerView*>(QStringLiteral("archiveDrawer")))
        archiveDrawer->controller().selectionModel().blockSignals(true);
    // The window's widgets outlive this controller by a moment: nothing may reach its tab controller then.
    segmentedControl_->setDelegate(nullptr);
    // The link is cut on both sides: the selector loses its delegate just above, and here the tab
    // controller loses the selector.
    tabsController_->setSegmentedControl(nullptr);
    window_.setController(nullptr);
}

QStringList ZVNWindowController::iconResourceNames()
{
    QStringList names;
    for (const auto& icon : windowControllerIcons)
        names << QString::fromLatin1(icon.resource);
    return names;
}

// Picks an icon for one resource name. "IconPrint" on a dark palette asks the desktop theme for
// "document-print" and falls back to ":/icons/breeze-dark/document-print.svg". An unknown name, or
// one whose images are all missing, gives a null icon.
QIcon ZVNWindowController::iconForResourceName(const QString& resourceName, bool darkPalette)
{
    for (const auto& entry : windowControllerIcons) {
        if (resourceName != QLatin1String(entry.resource))
            continue;
        // An entry without a theme name has only our own drawing, which is the same for light and
        // dark palettes.
        if (!*entry.themeName) {
            const QString drawn = QStringLiteral(":/icons/slips/%1.svg").arg(resourceName);
            // The file is tested first because a QIcon made from a missing path need not count as
            // null, and callers could then not tell that there is no image.
            return QFile::exists(drawn) ? QIcon(drawn) : QIcon();
        }
        const QString themeName = QString::fromLatin1(entry.themeName);
        const QString bundled =
            QStringLiteral(":/icons/%1/%2.svg")
                .arg(darkPalette ? QStringLiteral("breeze-dark") : QStringLiteral("breeze"), themeName);
        // fromTheme returns the second icon only when the theme lacks the first, so the user's own
        // theme wins over the bundled copy.
        return QIcon::fromTheme(themeName, QFile::exists(bundled) ? QIcon(bundled) : QIcon());
    }
    return QIcon();
}

void ZVNWindowController::loadIcons()
{
    // Light text on a dark window asks for the light-drawn copies of the bundled icons.
    const QPalette palette = window_.palette();
    // Compares lightness from 0 to 255 instead of asking for a theme name: white text (255) on a
    // dark grey window (40) counts as dark, black text (0) on a light window (240) does not.
    iconsForDarkPalette_ =
        palette.color(QPalette::WindowText).lightness() > palette.color(QPalette::Window).lightness();
    for (const auto& entry : windowControllerIcons) {
        const QString name = QString::fromLatin1(entry.resource);
        // insert replaces an entry that is already there, so the same method serves the first load
        // and the reload after a palette change.
        icons_.insert(name, iconForResourceName(name, iconsForDarkPalette_));
    }
}

bool ZVNWindowController::eventFilter(QObject* watched, QEvent* event)
{
    // The desktop switched between a light and a dark palette: the bundled icons follow.
    if (watched == &window_ && event->type() == QEvent::PaletteChange) {
        // loadIcons overwrites the flag, so the old value has to be saved before it. The icons are
        // reloaded at every palette change, but the signal goes out only when the brightness has
        // flipped.
        const bool wasDark = iconsForDarkPalette_;
        loadIcons();
        if (wasDark != iconsForDarkPalette_) {
            // The filter is installed before buildActions makes this action, so a palette change
            // may arrive while there is none.
            if (exportPaymentsAction_)
                exportPaymentsAction_->setIcon(iconNamed(QStringLiteral("IconDTAEZAGExport")));
            emit iconsChanged();
        }
    }
    // The event is only watched: the base class lets it go on to the window, which still has to
    // repaint itself.
    return QObject::eventFilter(watched, event);
}

// Makes the toolbar, the selector and one page per tab, then joins them through the tab
// controller. Panes and lists are created without a parent and are taken over by the splitter or
// box they are put into.
void ZVNWindowController::buildWindow()
{
    window_.setWindowTitle(windowTitleForDocumentDisplayName(QString()));
    window_.setMinimumHeight(ZVNMainWindowFrames::mainWindowMinimumHeight);
    window_.setMinimumWidth(700);
    // The size kept when no stored frame can be read and no initial frames are found; otherwise
    // createMainWindow replaces it.
    window_.resize(1032, 715);

    toolbar_ = new QToolBar(&window_);
    toolbar_->setObjectName(QStringLiteral("zvnMainToolbar"));
    toolbar_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // Large enough for the slip miniatures to show their slip (the QR square, the stars of SEPA).
    toolbar_->setIconSize(QSize(32, 32));
    toolbar_->setMovable(false);
    toolbar_->setFloatable(false);
    window_.addToolBar(Qt::TopToolBarArea, toolbar_);
    // The window's own context menu would only offer to hide the toolbar (under an empty title), and with
    // it the new-payment buttons, with no way to show it again.
    window_.setContextMenuPolicy(Qt::PreventContextMenu);
    // The toolbar's items come with the toolbar's configuration; an empty bar takes no room meanwhile.
    toolbar_->setVisible(false);

    auto* central = new QWidget(&window_);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    segmentedControl_ = new ZVNSegmentedControlView(central);
    segmentedControl_->setFixedHeight(30);
    segmentedControl_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    layout->addWidget(segmentedControl_);
    tabView_ = new QStackedWidget(central);
    tabView_->setObjectName(QStringLiteral("mainTV"));
    layout->addWidget(tabView_, 1);
    window_.setCentralWidget(central);

    auto* emptyPage = new QWidget(tabView_);
    auto* emptyLayout = new QVBoxLayout(emptyPage);
    auto* lockedLabel = new QLabel(localizedMiscString(QStringLiteral("emptyTabProtectedBinder")), emptyPage);
    lockedLabel->setObjectName(QStringLiteral("emptyTabLabel"));
    lockedLabel->setAlignment(Qt::AlignCenter);
    lockedLabel->setWordWrap(true);
    lockedLabel->setForegroundRole(QPalette::PlaceholderText);
    emptyLayout->addWidget(lockedLabel);
    emptyPage->setObjectName(QStringLiteral("empty"));
    // The page without data takes part in the same lookup as the others, so showPage can switch to
    // it by its identifier when the binder is locked.
    pages_.insert(ZVNTabViewController5::emptyIdentifier(), emptyPage);
    tabView_->addWidget(emptyPage);

    auto* benDrawer = new BenDrawerView([this] { return document(); }, nullptr);
    // Created ahead of its page, because the beneficiaries drawer on its left needs to know the
    // list it works with.
    currentPaymentsVC_ = makePaymentsListView(ZVNPaymentsListKind::Current, *this, nullptr);
    benDrawer->setCurrentPaymentsView(currentPaymentsVC_);
    benDrawer->controller().setListsImporter(paymentsListsImporter(*this));
    connect(this, &ZVNWindowController::documentChanged, benDrawer, &BenDrawerView::reload);
    connect(benDrawer, &BenDrawerView::openManagerRequested, this, [this](const QVariantMap& selection) {
        // The manager window is made at the first request and is a child of this window, so later
        // requests find the same one and only change its selection. Its data is looked up at each
        // call, which lets it stay open when the binder changes.
        auto* manager = window_.findChild<ZVNBeneficiariesManagerWindow*>();
        if (!manager)
            manager = new ZVNBeneficiariesManagerWindow(
                [this] { return document() ? &document()->zvnData() : nullptr; }, &window_);
        manager->openWithSelection(selection);
    });
    // Under the beneficiaries, the balances of the accounts that fetch their statements; an arrow fetches
    // one account's balance through the window's balance download.
    auto* balances = new ZVNAccountsBalancesView5Controller(
        [this]() -> ZVNData* { return document() ? &document()->zvnData() : nullptr; });
    balances->setRefreshHandler([this](const QString& account) { updateBalanceOfAccount(account); });
    // Whether the balances are expanded is read from and written to the preferences through these
    // two functions; the split view controller needs no knowledge of the preferences.
    balancesSplitViewController_ = new ZVNSplitViewController(
        benDrawer, balances, [this] { return preferences_.wantsAccountsInfosExpanded(); },
        [this](bool expanded) { preferences_.setWantsAccountsInfosExpanded(expanded); });
    connect(this, &ZVNWindowController::documentChanged, balancesSplitViewController_,
            &ZVNSplitViewController::setupDatasource);
    // Needed before either payments page is built: it wraps both lists, and the archives pane
    // reaches its slip drawings through it.
    slipContainerView_ = new ZVNSlipContainerView(*this);
    auto* dueDateBar = new ZVNButtonsBarInputView;
    auto* currentPage = buildDataPage(
        ZVNTabViewController5::currentPaymentsIdentifier(), balancesSplitViewController_,
        windowControllerWithBarAbove(
            dueDateBar, slipContainerView_->wrapList(ZVNSlipContainer::List::Current, currentPaymentsVC_),
            "currentPaymentsWithBar"));
    // The pane is constructed before donePaymentsVC_ exists, so it must not ask its host about the
    // archived list until that has been made on the next line.
    auto* archiveDrawer = new ArchiveDrawerView(*new WindowControllerArchiveDrawerHost(*this));
    donePaymentsVC_ = makePaymentsListView(ZVNPaymentsListKind::Archived, *this, nullptr);
    windowControllerShareOptionalColumns(currentPaymentsVC_, donePaymentsVC_, preferences_);
    windowControllerShareOptionalColumns(donePaymentsVC_, currentPaymentsVC_, preferences_);
    auto* archivesBar = new ZVNButtonsBarView();
    // connectInterfacePersistence and the controls adapter both look the bar up under this name.
    // Changing it here alone would leave the archives bar without effect.
    archivesBar->setObjectName(QStringLiteral("archivesButtonsBar"));
    archivesBar->bar().setName(QStringLiteral("archives"));
    archivesBar->bar().setYearsCurrenciesConfig({}, {}, 3);
    auto* donePage = buildDataPage(
        ZVNTabViewController5::donePaymentsIdentifier(), archiveDrawer,
        windowControllerWithBarAbove(
            archivesBar, slipContainerView_->wrapList(ZVNSlipContainer::List::Archived, donePaymentsVC_),
            "donePaymentsWithBar"));
    auto* abstractsView = new ZVNMyAccountsAbstractsView(nullptr, nullptr);
    abstractsView->followWindowController(*this);
    // The statements' accounts are chosen from the drawn summaries per bank.
    auto* abstractsDrawer = ZVNStatementsSummaries::makeDrawer(*this, *abstractsView);
    myAccsAbstractsVC_ = abstractsView;
    auto* abstractsPage = buildDataPage(ZVNTabViewController5::accountsAbstractsIdentifier(), abstractsDrawer,
                                        myAccsAbstractsVC_);
    auto* eDocumentsView = new ZVNEDocumentsView;
    // The store object is a child of the controller and so lives longer than this method; the view
    // is given only the adapter inside it.
    eDocumentsView->setStore(&(new WindowControllerEDocumentsStore(*this))->adapter);
    eDocumentsVC_ = eDocumentsView;
    auto* eDocumentsDrawer = new EDocumentsDrawerController(
        [this]() -> ZVNData* { return document() && !isBinderLocked() ? &document()->zvnData() : nullptr; },
        [this](const QString& account) { updateBalanceOfAccount(account); });
    auto* eDocumentsPage =
        buildDataPage(ZVNTabViewController5::eDocumentsIdentifier(), eDocumentsDrawer, eDocumentsVC_);

    mainSplitViewController_ = new ZVNMainSplitViewController(this);
    // These casts are unchecked. They hold because buildDataPage makes a ZVNSplitView for every
    // page, although it returns a plain QWidget pointer.
    mainSplitViewController_->setSplitViews(
        static_cast<QSplitter*>(currentPage), static_cast<QSplitter*>(donePage),
        static_cast<QSplitter*>(abstractsPage), static_cast<QSplitter*>(eDocumentsPage));
    mainSplitViewController_->awakeFromNib(preferences_);

    // Reading order: the selector, then each tab's left pane and list (hidden pages are passed over).
    QWidget::setTabOrder(segmentedControl_, benDrawer);
    QWidget::setTabOrder(benDrawer, currentPaymentsVC_);
    QWidget::setTabOrder(currentPaymentsVC_, archiveDrawer);
    QWidget::setTabOrder(archiveDrawer, donePaymentsVC_);
    QWidget::setTabOrder(donePaymentsVC_, abstractsDrawer);
    QWidget::setTabOrder(abstractsDrawer, myAccsAbstractsVC_);
    QWidget::setTabOrder(myAccsAbstractsVC_, eDocumentsDrawer);
    QWidget::setTabOrder(eDocumentsDrawer, eDocumentsVC_);

    // Made after the pages, so that a tab chosen from now on has a page to show. Selector and tab
    // controller are then introduced to each other before the first tab is selected.
    tabsController_ = new ZVNTabViewController5(*this, this);
    tabsController_->setSegmentedControl(segmentedControl_);
    segmentedControl_->setDelegate(tabsController_);
    connect(tabsController_, &ZVNTabViewController5::tabViewItemSelected, this,
            &ZVNWindowController::showPage);
    segmentedControl_->selectTag(ZVNTabViewController5::currentPaymentsTag);
    // Called directly as well, so the first page does not depend on whether the selection above
    // sent tabViewItemSelected. Showing the same page twice changes nothing.
    showPage(ZVNTabViewController5::currentPaymentsIdentifier());
    tabsController_->awakeFromNib();
    slipContainerView_->followTabs();
    // The window opens with the keyboard in the payments list.
    currentPaymentsVC_->setFocus();
}

void ZVNWindowController::connectInterfacePersistence()
{
    // buildWindow stored this view as a plain QWidget; the unchecked cast relies on it having put
    // a ZVNMyAccountsAbstractsView there.
    auto* statements = static_cast<ZVNMyAccountsAbstractsView*>(myAccsAbstractsVC_);
    interfaceControls_ = std::make_unique<WindowControllerInterfaceControls>(*this, *statements);
    interfacePersistence_->setControls(interfaceControls_.get());
    // The provider stays with the interface state and may be called when the view is already gone;
    // the guard then reads as null and no store is handed out.
    QPointer<ZVNMyAccountsAbstractsView> statementsGuard(statements);
    interfacePersistence_->setSharedBankEntriesProvider([statementsGuard]() -> ZVNSharedBankEntries* {
        // A store this run never listed is not opened (a large one takes a while) only to be told.
        return statementsGuard && statementsGuard->hasListed() ? &ZVNSharedBankEntries::sharedBankEntries()
                                                               : nullptr;
    });
    ZVNInterfacePersistence* persistence = interfacePersistence_;
    connect(statements, &ZVNMyAccountsAbstractsView::accountChosen, persistence,
            &ZVNInterfacePersistence::accountInAbstractsSelected);
    connect(statements, &ZVNMyAccountsAbstractsView::periodChosen, persistence,
            [persistence](const QString& year, const QString& quarter) {
                // The statements offer no currency, so that field is passed empty. The same call
                // serves the archives bar, which fills in all three.
                persistence->yearOrOtherButtonClicked(year, QString(), quarter);
            });
    connect(statements, &ZVNMyAccountsAbstractsView::marksChosen, persistence,
            [persistence](int marks) { persistence->displayModeInAbstractsSelected(marks); });
    // The bars report to the interface state, which shows the choice in every control and redisplays.
    if (auto* dueDateBar = window_.findChild<ZVNButtonsBarInputView*>(QStringLiteral("buttonsBarInput"))) {
        QStringList titles;
        // The titles are added by range number, 0 to 3, so a title's position in the bar is the
        // number that dateRangeTitle knows it by. The bar starts on the range the interface state
        // already holds.
        for (int range = 0; range < 4; ++range)
            titles << ZVNInterfacePersistence::dateRangeTitle(range);
        dueDateBar->bar().setup(titles, persistence->selectedInputDateRange());
        connect(&dueDateBar->bar(), &ZVNButtonsBarInput::userClickedDateFilter, persistence,
                [persistence](int range) { persistence->userClickedDateFilter(range); });
    }
    if (auto* archiveDrawer = window_.findChild<ArchiveDrawerView*>(QStringLiteral("archiveDrawer"))) {
        connect(archiveDrawer, &ArchiveDrawerView::clickedButton, persistence,
                [persistence](const QVariantMap& info) {
                    // The map carries the button's tag and the name of the selector it sits in. A
                    // missing key would read as tag 0 and an empty name.
                    persistence->clickedButton(info.value(QStringLiteral("tag")).toInt(),
                                               info.value(QStringLiteral("sender")).toString());
                });
        // "Show Order" in the statements: the order the entry was matched to, shown in the archives as their
        // own "Show the Payment's Order" shows it; an entry matched to one payment selects it there.
        connect(statements, &ZVNMyAccountsAbstractsView::showOrderRequested, archiveDrawer,
                [this, archiveDrawer](qint64 orderNumber, const std::shared_ptr<Payment>& payment) {
                    if (!document())
                        return;
                    // The order is shown first and the payment selected afterwards, because
                    // showing an order changes what the archives list and could undo an earlier
                    // selection. An entry without a payment stops at the order.
                    archiveDrawer->controller().showOrderWithOrderNumber(orderNumber);
                    if (ZVNViewController* list = paymentsListController(donePaymentsVC_); list && payment)
                        list->selectPayment(payment);
                });
        // Without a binder the pane lists nothing (a binder shown fills it once its choices are restored).
        connect(this, &ZVNWindowController::documentChanged, archiveDrawer,
                [archiveDrawer](ZVNDocument* document) {
                    if (!document)
                        archiveDrawer->controller().clearDatasource();
                });
    }
    if (auto* archivesBar = window_.findChild<ZVNButtonsBarView*>(QStringLiteral("archivesButtonsBar")))
        connect(&archivesBar->bar(), &ZVNButtonsBar::yearOrOtherButtonClickedWithInfo, persistence,
                [persistence](const QVariantMap& info) {
                    // A choice the bar leaves out of the map arrives as an empty string, the same
                    // form the other callers use for a period without a currency.
                    persistence->yearOrOtherButtonClicked(info.value(QStringLiteral("year")).toString(),
                                                          info.value(QStringLiteral("currency")).toString(),
                                                          info.value(QStringLiteral("quarter")).toString());
                });
    // Takes the same interface state as the statements and archives above, so the e-documents
    // share its choice of account and period.
    connectEDocuments(*persistence);
    // The range in the signal is not used: the list reads it from the interface state when it
    // displays its payments again.
    connect(persistence, &ZVNInterfacePersistence::currentPaymentsDateRangeChosen, this, [this](int) {
        if (auto* list = qobject_cast<ZVNCurrentPVC*>(paymentsListController(currentPaymentsVC_)))
            list->displayPayments();
    });
}

// Links the e-documents list, its drawer and the interface state. If either widget cannot be
// found, nothing at all is connected.
void ZVNWindowController::connectEDocuments(ZVNInterfacePersistence& persistence)
{
    auto* view = qobject_cast<ZVNEDocumentsView*>(eDocumentsVC_);
    auto* drawer = window_.findChild<EDocumentsDrawerController*>(QStringLiteral("eDocumentsDrawer"));
    if (!view || !drawer)
        return;
    ZVNInterfacePersistence* state = &persistence;
    // The second argument names the selector, so that clickedButton can tell an e-document type
    // from an archive type with the same number.
    connect(view, &ZVNEDocumentsView::typeChosen, state, [state](int type) {
        state->clickedButton(type, QStringLiteral("ZVNSelectionsButtonViewInEDocuments"));
    });
    connect(view, &ZVNEDocumentsView::periodChosen, state, [state](const QString& year, const QString& quarter) {
        state->yearOrOtherButtonClicked(year, QString(), quarter);
    });
    connect(drawer, &EDocumentsDrawerController::accountChosen, state,
            &ZVNInterfacePersistence::accountInEDocumentsSelected);
    // After an import or a bank session: that account's documents of every period and type.
    connect(view, &ZVNEDocumentsView::accountToShowAllOf, state, [state](const QString& account) {
        // Account, period and type are set one after the other because the interface state takes
        // each through its own entry point, the same three a user's clicks go through.
        state->accountInEDocumentsSelected(account);
        state->yearOrOtherButtonClicked(QStringLiteral("all"), QString(), QStringLiteral("all"));
        state->clickedButton(100, QStringLiteral("ZVNSelectionsButtonViewInEDocuments"));
    });
    // The count travels from the view to the window, which keeps it and redraws the badge; the
    // next connection carries the opposite order, to mark everything as seen.
    connect(view, &ZVNEDocumentsView::unseenEDocumentsCountChanged, this,
            &ZVNWindowController::setUnseenEDocumentsCount);
    connect(this, &ZVNWindowController::allEDocumentsShouldBeFlaggedAsSeen, view, &ZVNEDocumentsView::flagAllAsSeen);
    // The list lost the deleted rows itself; the accounts' summaries recount.
    connect(view, &ZVNEDocumentsView::eDocumentsDeleted, this, [] {
        NotificationCenter::defaultCenter().post(
            QStringLiteral("ZVNAccountsBalancesShouldBeUpdatedNotification"));
    });
    view->setCurrentTabQuery([this] { return selectedTabIdentifier() == ZVNTabViewController5::eDocumentsIdentifier(); });
    view->setSelectedAccountQuery([state] { return state->selectedAccount(); });
    view->setPrintHandler([this] {
        // Looked up when the user prints and not when connecting: the bills commands are installed
        // later in the constructor, after this has run.
        if (ZVNBillsWindowCommands* bills = ZVNBillsWindowCommands::of(*this))
            bills->printScannedBills();
    });
    connect(this, &ZVNWindowController::documentChanged, view, [this, view, drawer](ZVNDocument* document) {
        // A locked binder counts as none: its documents leave the list at once. For an open one
        // the list is filled first and the drawer refreshed afterwards.
        if (!document || isBinderLocked()) {
            view->clearDatasource();
            return;
        }
        view->setupDatasources();
        drawer->refresh();
    });
}

// Builds one tab's page, with the drawer on the left and the list on the right. The splitter takes
// ownership of both, and the page is filed under the tab's identifier, where showPage and
// pageForIdentifier find it.
QWidget* ZVNWindowController::buildDataPage(const QString& identifier, QWidget* leftPane, QWidget* list)
{
    auto* splitView = new ZVNSplitView(tabView_);
    splitView->setObjectName(identifier + QStringLiteral("SplitView"));
    splitView->addWidget(leftPane);
    splitView->addWidget(list);
    pages_.insert(identifier, splitView);
    tabView_->addWidget(splitView);
    return splitView;
}

// Creates the tab shortcuts, the find and reading chords and the export action. It runs after
// buildWindow, whose tab controller the shortcuts call, and after loadIcons, which supplies the
// export icon.
void ZVNWindowController::buildActions()
{
    struct TabAction
    {
        const char* name;
        int tag;
        const char* titleKey;
    };
    static const TabAction tabs[] = {
        {"showCurrentPaymentsAction", ZVNTabViewController5::currentPaymentsTag, "segmentedControlPayments"},
        {"showDonePaymentsAction", ZVNTabViewController5::donePaymentsTag, "segmentedControlArchives"},
        {"showAbstractsAction", ZVNTabViewController5::accountsAbstractsTag, "segmentedControlAbstracts"},
        {"showEDocumentsAction", ZVNTabViewController5::eDocumentsTag, "segmentedControlEDocuments"},
    };
    for (const TabAction& tab : tabs) {
        auto* action = new QAction(localizedMiscString(QString::fromLatin1(tab.titleKey)), &window_);
        action->setObjectName(QString::fromLatin1(tab.name));
        // The digit comes from the tab's tag: tag 2 gives Key_0 + 2, that is Ctrl+2. The tags
        // therefore have to stay between 0 and 9 for the shortcuts to be digits.
        action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_0 + tab.tag)));
        const int tag = tab.tag;
        connect(action, &QAction::triggered, this, [this, tag] { tabsController_->selectTag(tag); });
        // Qt listens for an action's shortcut only once the action belongs to a widget; adding it
        // to the window makes the key work without any menu.
        window_.addAction(action);
        tabActions_ << action;
    }
    // Makes an action without a title, meant for the keyboard, with as many key sequences as are
    // passed. It returns nothing; later code finds the action by its object name.
    auto addChord = [this](const char* name, const QList<QKeySequence>& keys, auto handler) {
        auto* action = new QAction(&window_);
        action->setObjectName(QString::fromLatin1(name));
        action->setShortcuts(keys);
        connect(action, &QAction::triggered, this, handler);
        window_.addAction(action);
    };
    addChord("findAction", {QKeySequence(QKeySequence::Find)}, [this] { emit findRequested(); });
    exportCommand_ = new ZVNExportCommand(*this);
    exportPaymentsAction_ =
        new QAction(iconNamed(QStringLiteral("IconDTAEZAGExport")),
                    localizedMiscString(QStringLiteral("exportPaymentsCommand")), &window_);
    exportPaymentsAction_->setObjectName(QStringLiteral("exportPaymentsAction"));
    exportPaymentsAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E));
    connect(exportPaymentsAction_, &QAction::triggered, exportCommand_, &ZVNExportCommand::paymentsExport);
    window_.addAction(exportPaymentsAction_);
    addChord("manualOpticalReadingAction",
             {QKeySequence(Qt::CTRL | Qt::Key_L), QKeySequence(Qt::ALT | Qt::Key_L)},
             [this] { emit manualOpticalReadingRequested(); });
    // A locked protected binder keeps its payments out of reach of the window's chords as of its menus.
    connect(this, &ZVNWindowController::binderLockChanged, this, [this](bool locked) {
        // Set at every lock signal, so the export comes back as soon as the binder is unlocked.
        // The tab shortcuts are not touched here.
        exportPaymentsAction_->setEnabled(!locked);
        if (auto* reading = window_.findChild<QAction*>(QStringLiteral("manualOpticalReadingAction")))
            reading->setEnabled(!locked);
    });
}

void ZVNWindowController::observeNotifications()
{
    auto& center = NotificationCenter::defaultCenter();
    // The handler that hands a notification's user info on through one of the window's signals.
    auto relay = [this](void (ZVNWindowController::*signal)(const QVariantMap&)) {
        // Holds a pointer to one of the signals and emits it with the notification's data. Each
        // relayed signal must therefore take exactly one QVariantMap.
        return [this, signal](const Notification& note) { emit(this->*signal)(note.userInfo); };
    };
    center.addObserver(QStringLiteral("ZVNDtaEzagOrderWasUndoneNotification"), nullptr, this,
                       [this](const Notification&) { displayPaymentsExportUndone(); });
    center.addObserver(QStringLiteral("ZVNBillsPdfShouldBeDeletedNotification"), nullptr, this,
                       relay(&ZVNWindowController::billsPdfShouldBeDeleted));
    center.addObserver(QStringLiteral("ZVNBillsPdfShouldBeAddedNotification"), nullptr, this,
                       relay(&ZVNWindowController::billsPdfShouldBeAdded));
    center.addObserver(QStringLiteral("ZVNBillsPdfShouldBeAppendedNotification"), nullptr, this,
                       relay(&ZVNWindowController::billsPdfShouldBeAppended));
    center.addObserver(QStringLiteral("ZVNShouldAddPaymentToBeneficiariesIfNeededNotification"), nullptr,
                       this, relay(&ZVNWindowController::paymentShouldBeAddedToBeneficiariesIfNeeded));
    center.addObserver(QStringLiteral("ZVNMatchAccountSheetShouldBeRaisedNotification"), nullptr, this,
                       relay(&ZVNWindowController::matchAccountsSheetShouldBeRaised));
    // The window listens to its own signal, so the sheet is raised in the same way whether the
    // signal came from the notification or was emitted directly.
    connect(this, &ZVNWindowController::matchAccountsSheetShouldBeRaised, this,
            &ZVNWindowController::forceRaiseMatchAccountsSheet);
    center.addObserver(QStringLiteral("ZVNMyAccountsWindowShouldBeOpenedNotification"), nullptr, this,
                       relay(&ZVNWindowController::myAccountsWindowShouldBeOpened));
    // A bank session or the own-accounts editor changed the binder's years and currencies: the bars offer
    // them, once the poster is done.
    center.addObserver(QStringLiteral("ZVNButtonBarShouldBeUptadedNotification"), nullptr, this,
                       [this](const Notification&) {
                           // A delay of 0 runs this at the next turn of the event loop. With the
                           // controller as context the call is dropped if it is deleted in the
                           // meantime, and the binder is tested inside because it may have been
                           // closed by then.
                           QTimer::singleShot(0, this, [this] {
                               ZVNInterfaceControls* controls = interfacePersistence().controls();
                               if (!document() || !controls)
                                   return;
                               const ZVNData& data = document()->zvnData();
                               controls->setupBars(data.allYearsForButtons(), data.allCurrenciesForButtons());
                               // Comes after setupBars, so that the current choice is shown again
                               // in bars that have just received new buttons.
                               interfacePersistence().updateInterface();
                           });
                       });
}

void ZVNWindowController::showPage(const QString& identifier)
{
    // An identifier without a page leaves the page now shown in place.
    if (QWidget* page = pages_.value(identifier))
        tabView_->setCurrentWidget(page);
}

QString ZVNWindowController::windowTitleForDocumentDisplayName(const QString& displayName)
{
    // Without a binder the title is the application's name.
    if (displayName.isEmpty())
        return QApplication::applicationDisplayName();
    // Drops the folders and the last extension only: "/home/x/House.2024.abc" gives "House.2024".
    return QFileInfo(displayName).completeBaseName();
}

// Makes this binder the window's current one, or none when null. The panes hear of it first, then
// the binder's stored choices are restored, then a tab is chosen, so each step can rely on the one
// before.
void ZVNWindowController::setDocument(ZVNDocument* document)
{
    document_ = document;
    // Set together with document_. The methods below test document() before they follow document_,
    // and new code has to do the same.
    documentGuard_ = document;
    // Reset before the signals, since their listeners ask whether the binder is locked; an unlock
    // given for the previous binder must not count for this one.
    protectedDocumentWasUnlocked_ = false;
    window_.setWindowTitle(
        windowTitleForDocumentDisplayName(document ? document->currentBinderName() : QString()));
    // Sent for a null document too, which is how the panes learn to empty themselves; only the
    // steps after the signals need a binder.
    emit documentChanged(document);
    // Sent even when the lock state is the same as before, unlike in
    // setProtectedCurrentDocumentWasUnlocked, so the actions are set right for every new binder.
    emit binderLockChanged(isBinderLocked());
    if (!document)
        return;
    interfacePersistence_->restoreSettingsForDocument(*document);
    // The archives pane lists the binder's orders (of the year restored), beneficiaries, groups, accounts.
    if (auto* archiveDrawer = window_.findChild<ArchiveDrawerView*>(QStringLiteral("archiveDrawer")))
        archiveDrawer->controller().setupDatasources();
    if (tabsController_->isBinderLocked())
        tabsController_->selectEmptyTab();
    else
        tabsController_->selectCurrentPayments();
}

void ZVNWindowController::rememberSettingsForDocument(const ZVNDocument& document)
{
    // The interface state describes the binder shown. For any other binder the call does nothing,
    // so its own stored choices are not overwritten with these.
    if (this->document() == &document)
        interfacePersistence_->rememberSettingsForDocument(document);
}

void ZVNWindowController::setApplicationHooks(ApplicationHooks hooks)
{
    // Each hook may be left unset, so every use tests it before the call; an unset one counts as
    // "no objection" or "did not happen".
    hooks_ = std::move(hooks);
}

void ZVNWindowController::setProtectedCurrentDocumentWasUnlocked(bool unlocked)
{
    // The state is read before and after the flag changes, so listeners hear of real changes only:
    // unlocking twice sends one signal at most.
    const bool wasLocked = isBinderLocked();
    protectedDocumentWasUnlocked_ = unlocked;
    if (wasLocked != isBinderLocked())
        emit binderLockChanged(isBinderLocked());
}

bool ZVNWindowController::isBinderLocked() const
{
    // The tab controller decides; it exists from the end of buildWindow on, so nothing may ask
    // earlier.
    return tabsController_->isBinderLocked();
}

bool ZVNWindowController::isCurrentDocumentProtected() const
{
    return document() && document_->isDocumentProtected();
}

QString ZVNWindowController::interfaceSelectedTab() const
{
    // The stored choice, not necessarily the page on screen: switchedToTab does not store the
    // empty tab, so while that is shown this still names the last real one.
    return preferences_.selectedTab();
}

void ZVNWindowController::switchedToTab(const QString& identifier)
{
    // The empty tab of a locked binder is never the one to come back to.
    if (ZVNTabViewController5::tagForIdentifier(identifier) > ZVNTabViewController5::noTag)
        preferences_.setSelectedTab(identifier);
    // Told about each switch, including one to the empty tab that the preferences skip.
    interfacePersistence_->switchedToTab(identifier);
}

bool ZVNWindowController::selectTabLastUsed()
{
    // The stored identifier passes through ZVNMainWindowStoredChoices first, as archiveType does
    // with its number, so the tab controller does not get the raw preference.
    return tabsController_->selectTabLastUsed(
        ZVNMainWindowStoredChoices::selectedTab(preferences_.selectedTab()));
}

int ZVNWindowController::currentPaymentsShownInDateRange() const
{
    return interfacePersistence_->selectedInputDateRange();
}

void ZVNWindowController::setCurrentPaymentsShownInDateRange(int range)
{
    // The bar is then lit from the state's answer and not from the argument, so it shows the range
    // the state really holds.
    interfacePersistence_->setSelectedInputDateRange(range);
    // The list switched its range by itself (after many pastes): the bar shows it.
    if (auto* dueDateBar = window_.findChild<ZVNButtonsBarInputView*>(QStringLiteral("buttonsBarInput")))
        dueDateBar->bar().hiliteButtonForRangeType(interfacePersistence_->selectedInputDateRange());
}

int ZVNWindowController::archiveType() const
{
    return ZVNMainWindowStoredChoices::archiveType(preferences_.archiveType());
}

QWidget* ZVNWindowController::pageForIdentifier(const QString& identifier) const
{
    return pages_.value(identifier);
}

// Returns the list inside a tab, whereas pageForIdentifier returns the whole page with its drawer.
// An identifier without a data tab is reported and gives null, so callers have to test the result.
QWidget* ZVNWindowController::viewControllerForIdentifier(const QString& identifier) const
{
    switch (ZVNTabViewController5::tagForIdentifier(identifier)) {
    case ZVNTabViewController5::currentPaymentsTag:
        return currentPaymentsVC_;
    case ZVNTabViewController5::donePaymentsTag:
        return donePaymentsVC_;
    case ZVNTabViewController5::accountsAbstractsTag:
        return myAccsAbstractsVC_;
    case ZVNTabViewController5::eDocumentsTag:
        return eDocumentsVC_;
    default:
        ZVNErrorsReporting::sharedErrorsReporting().reportErrorDescriptionContext(
            QStringLiteral("identifier not found: %1")
                .arg(identifier.isNull() ? QStringLiteral("nil") : identifier),
            "-[ZVNTabViewController5 viewControllerForIdentifier:]");
        return nullptr;
    }
}

// The widget may be the table itself or a container around it. It is tried first because findChild
// searches only below a widget; null in, null out.
static QAbstractItemView* windowControllerTableIn(QWidget* list)
{
    if (!list)
        return nullptr;
    if (auto* view = qobject_cast<QAbstractItemView*>(list))
        return view;
    return list->findChild<QAbstractItemView*>();
}

// The table of the tab on screen, and only for the two payments tabs: with statements, e-documents
// or the empty page shown the result is null.
QAbstractItemView* ZVNWindowController::currentTableViewWidget() const
{
    const QString shown = tabsController_->tabViewSelectedIdentifier();
    if (shown == ZVNTabViewController5::currentPaymentsIdentifier())
        return windowControllerTableIn(currentPaymentsVC_);
    if (shown == ZVNTabViewController5::donePaymentsIdentifier())
        return windowControllerTableIn(donePaymentsVC_);
    return nullptr;
}

// Clears both payments tables whichever tab is shown; deselectAllInPaymentsTableView clears only
// the visible one.
void ZVNWindowController::deselectAllPaymentsTables()
{
    for (QWidget* list : {currentPaymentsVC_, donePaymentsVC_}) {
        if (QAbstractItemView* view = windowControllerTableIn(list))
            view->clearSelection();
    }
}

void ZVNWindowController::deselectAllInPaymentsTableView()
{
    if (QAbstractItemView* view = currentTableViewWidget())
        view->clearSelection();
}

void ZVNWindowController::flagAllEDocumentsAsSeen()
{
    // The e-documents view is connected to this signal and does the marking; a changed count comes
    // back through setUnseenEDocumentsCount.
    emit allEDocumentsShouldBeFlaggedAsSeen();
}

void ZVNWindowController::setUnseenEDocumentsCount(int count)
{
    // Stored before the badge is refreshed, so whoever asks for the count during the refresh gets
    // the new one.
    unseenEDocumentsCount_ = count;
    segmentedControl_->refreshBadge();
}

void ZVNWindowController::resetAllOnOpeningDocument()
{
    // Must come before the save below: that one removes the previous backup, which after a crash
    // is where the lost payments are. Without a hook, or when the last run ended normally, the
    // check is skipped.
    if (document() && hooks_.recoveredFromCrash && hooks_.recoveredFromCrash())
        ZVNFastSaveManager::sharedFastSaveManager().checkCrashedForZvnData(document_->zvnData());
    saveDocumentFastRemovingPreviousBackup();
    emit currentPaymentsTableShouldBeUpdated();
}

void ZVNWindowController::updateUI()
{
    ZVNDocument* shown = document();
    saveDocumentFastRemovingPreviousBackup();
    updateTableViews();
    // Only a run that started after a crash has payments to take back from the backup; otherwise a backup
    // still in memory would put older payments over the ones just shown.
    if (shown && hooks_.recoveredFromCrash && hooks_.recoveredFromCrash())
        ZVNFastSaveManager::sharedFastSaveManager().synchronizeCurrentPaymentsAfterCrashForZvnData(
            shown->zvnData());
    if (QAbstractItemView* view = windowControllerTableIn(currentPaymentsVC_))
        view->clearSelection();
    isAwakingFromNib_ = false;
}

// Without a binder nothing is saved and the previous backup is left as it is.
void ZVNWindowController::saveDocumentFastRemovingPreviousBackup()
{
    if (!document())
        return;
    auto& fastSave = ZVNFastSaveManager::sharedFastSaveManager();
    // The manager saves the payments it was last given, so they have to be handed over before each
    // save; otherwise it would write an older list.
    fastSave.setPaymentsToSave(document_->currentPaymentsArray());
    fastSave.saveDocumentFastRemovingPreviousBackup();
}

void ZVNWindowController::displayPaymentsExportUndone()
{
    // An undone order concerns the current payments, so their tab is brought forward first. The
    // binder is saved next, and only then is the list asked to show all payments.
    tabsController_->selectCurrentPayments();
    if (document())
        document_->saveWithWaitPanel();
    emit allCurrentPaymentsShouldBeDisplayed();
}

bool ZVNWindowController::restoreWindowFrame()
{
    const QString stored = preferences_.mainWindowFrame();
    // A null string means that no frame was ever stored. False tells createMainWindow to try the
    // initial frames.
    if (stored.isNull())
        return false;
    // Where it was stored, then onto the screen that shows most of it (the primary one when the screen
    // it was on is gone), whole, with its title bar.
    const auto frame = ZVNMainWindowFrames::frameFromString(stored, QRect());
    if (!frame)
        return false;
    const QRect available =
        ZVNMainWindowFrames::availableAreaFor(*frame, ZVNWindowFrameText::screensAvailableAreas());
    // setGeometry places the window without its title bar and borders, so their margins are passed
    // along; ignoring them could push the title bar off the screen.
    window_.setGeometry(
        ZVNMainWindowFrames::fittedFrame(*frame, available, windowControllerDecorations(window_)));
    // Shown maximised when it was left so; the frame set above is the one un-maximising returns to.
    if (preferences_.mainWindowMaximized())
        window_.setWindowState(window_.windowState() | Qt::WindowMaximized);
    return true;
}

void ZVNWindowController::setInitialFrames()
{
    // A frame that is stored but cannot be read also ends here: the preference is kept and the
    // window stays at the size set in buildWindow.
    if (!preferences_.mainWindowFrame().isNull())
        return;
    QScreen* screen = window_.screen() ? window_.screen() : QGuiApplication::primaryScreen();
    const auto frames =
        ZVNMainWindowFrames::initialFramesForScreen(screen ? screen->geometry().size() : QSize());
    if (!frames)
        return;
    // The frames of the other windows are stored together with this one, so each has a place
    // before it is first opened. Only the main window is also moved now, from mainWindowNow; the
    // stored values reach the disk when the window closes.
    preferences_.setMainWindowFrame(frames->mainWindow);
    preferences_.setPdfOcrWindowFrame(frames->otherWindows);
    preferences_.setPdfPreviewWindowFrame(frames->otherWindows);
    preferences_.setLogWindowFrame(frames->otherWindows);
    preferences_.setUpdatePanelFrame(frames->updatePanel);
    window_.setGeometry(ZVNMainWindowFrames::fittedFrame(frames->mainWindowNow, screen->availableGeometry(),
                                                         windowControllerDecorations(window_)));
}

// Returns true when the window may close. The hooks are asked in turn and the first refusal ends
// it. The layout is stored only after all have agreed: since that happens just once, storing it
// before a refusal would lose every later change.
bool ZVNWindowController::windowShouldClose()
{
    // Closed from within while the database is restored: nothing to ask, nothing to store.
    if (hooks_.databaseIsBeingRestored && hooks_.databaseIsBeingRestored())
        return true;
    if (hooks_.isAnyUpdateSheetVisible && hooks_.isAnyUpdateSheetVisible()) {
        QApplication::beep();
        return false;
    }
    if (hooks_.applicationShouldTerminate && !hooks_.applicationShouldTerminate())
        return false;
    storeToolbarAndTableViewPreferencesOnce();
    return true;
}

void ZVNWindowController::windowWillClose(bool wasVisible)
{
    // A window that was never shown has no layout worth storing and must not end the application.
    if ((hooks_.databaseIsBeingRestored && hooks_.databaseIsBeingRestored()) || !wasVisible)
        return;
    // Usually does nothing, because windowShouldClose has already stored everything; it matters
    // when the window closes without having been asked.
    storeToolbarAndTableViewPreferencesOnce();
    if (hooks_.terminate)
        hooks_.terminate();
    else
        QCoreApplication::quit();
}

void ZVNWindowController::storeToolbarAndTableViewPreferencesOnce()
{
    if (preferencesStored_)
        return;
    // Set before the work starts, so that a listener of the signals below that leads back here
    // does not store a second time.
    preferencesStored_ = true;
    // The listeners write their parts into the preferences while the signal is being sent. They
    // must be connected directly: a queued one would write after the file has been saved at the
    // end of this method.
    emit toolbarPreferencesShouldBeStored();
    mainSplitViewController_->saveSplitterPositions(preferences_);
    emit openPreferencesShouldBeStored();
    PlistValue sort = PlistValue::dictionary();
    // Only a column that was chosen or asked for is written, so an absent one stays absent at the
    // next start.
    if (sortDescriptor_.contains(QStringLiteral("identifier")))
        sort.insert(QStringLiteral("identifier"),
                    sortDescriptor_.value(QStringLiteral("identifier")).toString());
    sort.insert(QStringLiteral("isDescendingSort"), isDescendingSort());
    preferences_.setColumnsSort(sort);
    emit tableColumnsPreferencesShouldBeSaved();
    QScreen* screen = window_.screen() ? window_.screen() : QGuiApplication::primaryScreen();
    const bool maximized = window_.isMaximized() || window_.isFullScreen();
    // A maximised window reports the whole screen as its geometry. Stored is the normal one
    // instead: a window of 1032 by 715 that is maximised keeps that size, and the flag restores
    // the maximising. Full screen is stored as maximised.
    const QRect frame = maximized ? window_.normalGeometry() : window_.geometry();
    preferences_.setMainWindowFrame(
        ZVNMainWindowFrames::frameString(frame, screen ? screen->geometry() : QRect()));
    preferences_.setMainWindowMaximized(maximized);
    // Has to stay last, since it writes to disk what the signals and setters above have collected.
    preferences_.savePreferencesToDisk();
}

bool ZVNWindowController::isDescendingSort() const
{
    // With no direction set the value is invalid and reads as false, so an unset sort is
    // ascending.
    return sortDescriptor_.value(QStringLiteral("isDescendingSort")).toBool();
}

void ZVNWindowController::setIsDescendingSort(bool descending)
{
    sortDescriptor_.insert(QStringLiteral("isDescendingSort"), descending);
}

QString ZVNWindowController::sortedColumnIdentifier()
{
    // Not a pure query: the first call without a column enters "serial" into the descriptor, which
    // is then also written to the preferences at closing.
    if (!sortDescriptor_.contains(QStringLiteral("identifier")))
        sortDescriptor_.insert(QStringLiteral("identifier"), QStringLiteral("serial"));
    return sortDescriptor_.value(QStringLiteral("identifier")).toString();
}

void ZVNWindowController::setSortedColumnIdentifier(const QString& identifier)
{
    // Changes only the copy in memory; the preferences receive it when the window closes.
    sortDescriptor_.insert(QStringLiteral("identifier"), identifier);
}
