// The controller of the archived payments table: which part of the binder's archive is shown (a year,
// quarter and currency, or the payments of chosen beneficiaries, groups, orders or an own account), the
// search over the whole archive, the bank's status reasons of the selected payment, the spreadsheet of the
// shown payments and which commands the selection allows. Current payments (order 0) never show here.
//
// The archives pane and the year, quarter and currency bar call the display operations; the interface
// state (ZVNInterfacePersistence) keeps what is chosen per binder and is read through ArchiveState.
// Owned by the archived payments view (Qt parent). Main thread only.
#pragma once

#include "mainwindow/ZVNViewController.h"

#include <QDateTime>
#include <QRectF>
#include <QStringList>
#include <QVariant>

class AttributedText;
class ZVNData;

class ZVNDonePVC : public ZVNViewController
{
    Q_OBJECT

public:
    // The archive types of the archives pane.
    enum SubsetTag {
        AllSubset = 0,
        BeneficiariesSubset = 1,
        OrdersSubset = 2,
        GroupsSubset = 3,
        MyAccountsSubset = 4
    };

    explicit ZVNDonePVC(PaymentsTableModel& model, QObject* parent = nullptr);
    ~ZVNDonePVC() override;

    // What the window chose for the archive (the interface state of the binder).
    struct ArchiveState
    {
        int tag = AllSubset;
        QVariant subItems; // names, order numbers, or an own account; see displayPaymentsForSubset...
        QString year = QStringLiteral("all");
        QString quarter = QStringLiteral("all");
        QString currency = QStringLiteral("all");
        QString selectedAccount = QStringLiteral("all"); // the own account chosen in the pane
    };
    void setArchiveStateProvider(std::function<ArchiveState()> provider)
    {
        stateProvider_ = std::move(provider);
    }
    ArchiveState archiveState() const;

    // The archives pane's list of orders. Without one, the last order is shown here directly.
    struct OrdersList
    {
        std::function<void()> showLastOrder;
        std::function<void(const QString& account)> showLastOrderForAccount;
        // Selects the orders' rows without reporting the selection again.
        std::function<void(const QList<qint64>& orderNumbers)> selectOrderWithNumbers;
    };
    void setOrdersList(OrdersList list) { ordersList_ = std::move(list); }
    // Who shows every archived payment when asked to ("ZVNAllPaymentsShouldBeDisplayedNotification").
    void setDisplayAllPaymentsHandler(std::function<void()> handler) { displayAll_ = std::move(handler); }

    // --- What is shown ------------------------------------------------------------------------------------
    // Tag 0 all payments of the period; 1 the beneficiaries named; 2 the orders numbered, whatever the
    // period; 3 the groups named; 4 one own account (any representation, "all" for any); any other tag the
    // last order. A single "all" (1, 3) or -1 (2) stands for tag 0.
    void displayPaymentsForSubsetValueYearQuarterCurrency(int tag, const QVariant& value, const QString& year,
                                                          const QString& quarter, const QString& currency);
    // The payments that call would show, unsorted (null for the last order, which the orders list shows).
    std::optional<PaymentList> paymentsForSubsetValueYearQuarterCurrency(int tag, const QVariant& value,
                                                                         const QString& year,
                                                                         const QString& quarter,
                                                                         const QString& currency) const;
    // Everything for the state the window holds (a binder shown again, a bar or pane choice).
    void displayDataForCurrentInterface();
    // The same after the binder changed: the payments selected before stay selected where still shown,
    // and no status reasons open for them.
    void updateTableViewKeepingSelection();
    void displayAllPaymentsInYearQuarterWithCurrency(const QString& year, const QString& quarter,
                                                     const QString& currency);
    void displayAllPaymentsInChosenYearCurrencyAndQuarter();
    void displayPaymentsInMyAccountInYearQuarterWithCurrency(const QString& account, const QString& year,
                                                             const QString& quarter, const QString& currency);
    void displayPaymentsInGroupInYearQuarterWithCurrency(const QStringList& groups, const QString& year,
                                                         const QString& quarter, const QString& currency);
    void displayPaymentsForBeneficiaryInYearQuarterWithCurrency(const QStringList& beneficiaries,
                                                                const QString& year, const QString& quarter,
                                                                const QString& currency);
    void displayPaymentsForOrders(const QList<qint64>& orderNumbers);
    void displayPaymentsInMyAccount(const QString& account);
    void displayPaymentsInGroup(const QStringList& groups);
    void displayPaymentsForBeneficiary(const QStringList& beneficiaries);
    void displayLastOrder();
    void displayLastOrderForAccount(const QString& account);
    void displayLastOrderForSelectedAccount();
    void displayAllPayments();
    // The chosen orders when the archive shows orders and some are chosen; else null.
    std::optional<QList<qint64>> selectedOrderNumbers() const;
    QString selectedAccount() const { return archiveState().selectedAccount; }

    // --- Search -------------------------------------------------------------------------------------------
    // The attributes a search tries, in order.
    static const QStringList& searchedAttributes();
    // Whether one of the payment's searched values matches: a text that contains the search text ignoring
    // case, an amount equal to the number the text begins with (a text that begins with none matches no
    // amount), a date on the day the text names.
    bool paymentMatchesSearchText(const Payment& payment, const QString& text) const;
    // The archive's payments that match, narrowed by the year, quarter and currency chosen (the payment's
    // currency, as the period lists take it) and, for the own-accounts type, the chosen account.
    PaymentList searchResults(const QString& text) const;
    void search(const QString& text);
    // "Today" of the date texts ("5.3" is completed from it); the clock unless fixed (tests).
    void setFixedNow(const std::optional<QDateTime>& now) { fixedNow_ = now; }

    // --- Status reasons -----------------------------------------------------------------------------------
    // The selection changed: with exactly one payment selected, its row's reasons are shown.
    void tableViewSelectionDidChange();
    // Row -1 closes the reasons; a row past the end or a payment without reasons changes nothing.
    void displayIsoStatusForRow(int row);
    // The reasons of the row's payment; empty for none or a row outside the list.
    QString isoStatusTextForRow(int row) const;
    // The text laid out in the rectangle's width: the rectangle's origin, the widest line rounded up, the
    // height rounded up and at least the rectangle's. A null text measures 0 by 0.
    static QRectF contentRectWithAttributedStringRect(const AttributedText& text, const QRectF& rect);

    // --- Spreadsheet --------------------------------------------------------------------------------------
    // The proposed name: the first and last execution date of the shown payments in the text's format.
    QString excelExportFileName() const;

    // --- Columns and commands -----------------------------------------------------------------------------
    // Restores the stored columns once the table's columns are there, asking again every 0.1 s until then.
    void setColumnsHooks(std::function<bool()> areAllTableColumnsLoaded,
                         std::function<void()> restoreTableColumnsFromPreferences);
    void restoreArchivedPaymentsTableColumnsFromDefaults();
    // Whether the command (its action, "copy:", "showOrderForPayment:", ...) applies now. `archivesShown`:
    // the archives tab is the one shown; `orderRowInFocus`: an order row of the pane is selected and has the
    // keyboard. The answer is the archived list's row of the menu validation table.
    bool validateAction(const QString& action, bool archivesShown = true, bool orderRowInFocus = false) const;

    // --- Bills of the archived payments -------------------------------------------------------------------
    // Of the payments shown, in their order, those without a bill that are not marked as needing none.
    PaymentList paymentsWithoutPdf() const;
    // Shows only those.
    void displayPaymentsWithoutPdf();
    // The selected payments are marked as needing no bill; false when nothing was selected.
    bool markSelectedPaymentsWithoutPdf();
    // The selected payments forget their bills and marks in the binder's bills index (the files stay);
    // false when nothing was selected.
    bool deletePdfBillIndexesForSelectedPayments();

signals:
    // The reasons of the row are to be shown beside it; or to be closed.
    void isoStatusShouldBeShown(int row, const QString& reasons);
    void isoStatusShouldBeClosed();
    // The Find command: the toolbar's search field takes the keyboard.
    void findRequested();

private:
    const ZVNData* data() const;
    void setDatasourceAndSort(const PaymentList& payments);
    PaymentList withoutCurrentPayments(const PaymentList& payments) const;

    std::function<ArchiveState()> stateProvider_;
    OrdersList ordersList_;
    std::function<void()> displayAll_;
    std::function<bool()> areAllTableColumnsLoaded_;
    std::function<void()> restoreTableColumns_;
    bool columnsRestored_ = false;
    bool keepingSelection_ = false;
    std::optional<QDateTime> fixedNow_;
};
