// The archived payments list: which payments each archive type, order choice, year, quarter and currency
// shows (current payments never), the search rules and its filters, the last order, the chosen orders,
// which commands the selection allows, the spreadsheet's proposed name, and the status reasons: headless
// through the list's controller, then in the real window (off-screen) where a refused payment opens the
// pop-over at its row and another payment does not, and the toolbar's search field fills the list.
#include "TestMain.h"
#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "foundation/AttributedStrings.h"
#include "foundation/AttributedText.h"
#include "foundation/DataTreePaths.h"
#include "mainwindow/PaymentColumns.h"
#include "mainwindow/PaymentsTableModel.h"
#include "mainwindow/ZVNDonePVC.h"
#include "mainwindow/ZVNInterfacePersistence.h"
#include "mainwindow/ZVNMenuRegistry.h"
#include "mainwindow/ui/PaymentsTableView.h"
#include "mainwindow/ui/ZVNDonePaymentsList.h"
#include "mainwindow/ui/ZVNIsoPopover.h"
#include "mainwindow/ui/ZVNMainMenuBar.h"
#include "mainwindow/ui/ZVNMainToolbar.h"
#include "mainwindow/ui/ZVNPaymentCommandsMenus.h"
#include "mainwindow/ui/ZVNPaymentsTables.h"
#include "mainwindow/ui/ZVNTableView.h"
#include "mainwindow/ui/ZVNWindow.h"
#include "mainwindow/ui/ZVNWindowController.h"
#include "model/BenGroup.h"
#include "model/MyAccount.h"
#include "model/kinds/PaymentQRMANUAL.h"
#include "panes/ArchiveDrawerController.h"
#include "panes/ui/ArchiveDrawerView.h"
#include "preferences/ZVNAppsPreferences.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QEnterEvent>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// The cases below are plain literals that archivedPayment turns into payments and
// fillArchivedBinder puts into a binder with accounts, beneficiaries and groups. The headless
// tests reach that binder through ArchivedListFixture, set the archive state or pass a choice
// directly, and read the result back from the table model. The window tests fill a document of
// their own the same way, then work the toolbar, menus, pop-over and save dialog. Results are
// mostly compared as beneficiary names, so each name in the table must stay unique. A document
// must be filled before it is given to the list or the window.
struct ArchivedRow
{
    // Serves as both the beneficiary and the beneficiary's name, and is the key by which the tests
    // find a payment again.
    const char* name;
    // Zero marks a current payment, which also gets no order date. Payments sharing a positive
    // number belong to one order, as Rent and Shop do in order 1.
    qint64 order;
    // Written as year-month-day, because it is parsed as an ISO date.
    const char* date;
    // Must be a readable decimal number: the parsed result is unwrapped without a check.
    const char* amount;
    // The payment's own currency. The debit side is CHF for each row, so the two differ for
    // Garage.
    const char* currency;
    // Must be one of the account names that fillArchivedBinder creates, or the own-account cases
    // lose their match.
    const char* account;
    // An empty text means that no memo is set. It must not be null, because its first character is
    // read.
    const char* memo;
};

// Order 0 ("Open") is a current payment: it matches much and must never show. Garage is paid in EUR from
// a CHF account.
const ArchivedRow archivedRows[] = {
    {"Rent", 1, "2024-01-15", "120.00", "CHF", "Main", ""},
    {"Shop", 1, "2024-03-20", "1200.00", "CHF", "Savings", ""},
    {"Garage", 2, "2024-05-02", "12.00", "EUR", "Main", ""},
    {"Memo", 2, "2024-06-01", "5.00", "CHF", "Main", "Invoice 120-A"},
    {"Zero", 3, "2025-03-15", "0.00", "CHF", "Main", ""},
    {"Stamp", 3, "2025-02-20", "15.03", "CHF", "Main", ""},
    {"Open", 0, "2024-01-15", "120.00", "CHF", "Main", "120"},
};

// Builds one payment from a row. All texts are copied into Qt strings, so the row and its
// character data need to live only as long as the call.
std::shared_ptr<Payment> archivedPayment(const ArchivedRow& row)
{
    auto payment = Entry::create<PaymentQRMANUAL>();
    payment->setBeneficiary(QString::fromLatin1(row.name));
    payment->setBenName(QString::fromLatin1(row.name));
    payment->setOrderNumber(row.order);
    // Noon leaves room on both sides of the day: the order date one hour earlier is still on the
    // same date, 11:00 on 2024-01-15 for Rent.
    payment->setDate(QDateTime(QDate::fromString(QString::fromLatin1(row.date), Qt::ISODate), QTime(12, 0)));
    payment->setAmount(Decimal::fromString(QString::fromLatin1(row.amount)).value());
    payment->setCurrency(QString::fromLatin1(row.currency));
    // Fixed to CHF whatever the row says. The search cases for Garage use this to tell the
    // payment's currency from the debit account's.
    payment->setMyCurrency(QStringLiteral("CHF"));
    payment->setMyAccountName(QString::fromLatin1(row.account));
    // An archived payment was ordered before it was due; a row with order 0 stays without an order
    // date.
    if (row.order > 0)
        payment->setOrderDate(payment->date().addSecs(-3600));
    // Looks at the first character, so an empty literal leaves the memo untouched.
    if (*row.memo)
        payment->setMemo(QString::fromLatin1(row.memo));
    return payment;
}

// A binder with the rows above, own accounts Main and Savings, groups Home (Rent, Shop) and Family (Rent).
void fillArchivedBinder(ZVNData& data)
{
    // These two names are the ones the rows refer to in their account field.
    for (const char* name : {"Main", "Savings"}) {
        auto account = MyAccount::create();
        account->setMyAccountName(QString::fromLatin1(name));
        data.allMyAccounts().append(account);
    }
    // The accounts were appended straight to the binder's own list, so the index is built once
    // both are in it.
    data.indexMyAccounts(data.allMyAccounts());
    // Keeps the order of the table, on which later positions rely: 0 is Rent, 1 is Shop and 2 is
    // Garage.
    PaymentList payments;
    for (const auto& row : archivedRows)
        payments.append(archivedPayment(row));
    data.setAllPayments(payments);
    // Rent and Shop must be known as beneficiaries before they are looked up by name for the
    // groups below.
    data.addToBeneficiaries(payments.at(0));
    data.addToBeneficiaries(payments.at(1));
    // Both groups have to exist before a beneficiary can be moved into them by group name.
    for (const char* name : {"Home", "Family"}) {
        auto group = std::make_shared<BenGroup>();
        group->setGroupName(QString::fromLatin1(name));
        data.addBenGroup(group);
    }
    data.moveBeneficiaryIntoBenGroup(data.beneficiaryWithName(QStringLiteral("Rent")),
                                     QStringLiteral("Home"));
    data.moveBeneficiaryIntoBenGroup(data.beneficiaryWithName(QStringLiteral("Shop")),
                                     QStringLiteral("Home"));
    // Rent is already in Home and stays there as well. The case of two groups sharing a
    // beneficiary expects it once from each group.
    data.moveBeneficiaryIntoBenGroup(data.beneficiaryWithName(QStringLiteral("Rent")),
                                     QStringLiteral("Family"));
}

// Keeps the order and the duplicates of the list, so a caller that does not care about order has
// to sort the names.
QStringList archivedNames(const PaymentList& payments)
{
    QStringList names;
    for (const auto& payment : payments)
        names << payment->beneficiary();
    return names;
}

// The list's controller on a filled binder, with a table model but no window. The state provider
// captures this object, so a fixture must stay where it was constructed.
struct ArchivedListFixture
{
    QTemporaryDir folder;
    ZVNDocument document;
    PaymentsTableModel model{PaymentsTableModel::Kind::ArchivedPayments};
    // Declared after the model it is built on, so it is constructed later and destroyed earlier
    // than the model.
    ZVNDonePVC list{model};
    // Stands in for the choices of the archive pane. A test changes it after construction, and the
    // controller gets the new values the next time it asks.
    ZVNDonePVC::ArchiveState state;

    ArchivedListFixture()
    {
        document.setFileURL(folder.filePath(QStringLiteral("Home.ZVda")));
        // The binder is complete before the list receives the document, so the list starts from
        // the full set of payments.
        fillArchivedBinder(document.zvnData());
        model.setColumns(PaymentColumns::defaultTableColumns());
        list.setDocument(&document);
        // A fixed present, later than every date in the table, keeps the results independent of
        // the day the tests run.
        list.setFixedNow(QDateTime(QDate(2026, 6, 1), QTime(12, 0)));
        // Returns a copy of the state as it is at the time of the call, not as it was when the
        // fixture was built.
        list.setArchiveStateProvider([this] { return state; });
    }
    // The names now in the table model, sorted, so that the tests do not depend on the table's row
    // order. Duplicates remain.
    QStringList shown() const
    {
        QStringList names = archivedNames(model.paymentsDatasourceArray());
        names.sort();
        return names;
    }
    // Finds the first payment with that beneficiary among all payments, the current one included,
    // and gives null when there is none.
    std::shared_ptr<Payment> payment(const QString& name) const
    {
        for (const auto& p : document.zvnData().allPayments())
            if (p->beneficiary() == name)
                return p;
        return nullptr;
    }
};

// Wraps each text in a variant of its own, the form in which the sub-items of beneficiaries and
// groups are passed.
QVariant archivedList(const QStringList& items)
{
    QVariantList list;
    for (const QString& item : items)
        list << item;
    return list;
}

// The same for order numbers, kept as 64-bit integers. The number -1 stands for the entry of all
// orders.
QVariant archivedNumbers(const QList<qint64>& numbers)
{
    QVariantList list;
    for (qint64 number : numbers)
        list << number;
    return list;
}

} // namespace

// Qt Test runs each private slot, once per row where a slot of the same name ending in _data
// supplies rows. Each run builds its own binder, so no test sees another's selections or filters.
class ArchivedPaymentsList : public QObject
{
    Q_OBJECT

private slots:
    // The tag picks the archive type: 0 all, 1 beneficiaries, 2 orders, 3 groups, 4 own account.
    // The form of the value follows from it: a list of texts, a list of numbers for orders, or a
    // single text for an own account.
    void subsets_data()
    {
        QTest::addColumn<int>("tag");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("year");
        QTest::addColumn<QString>("quarter");
        QTest::addColumn<QString>("currency");
        QTest::addColumn<QStringList>("expected"); // orders: in the order listed
        const QVariant all = archivedList({QStringLiteral("all")});
        // Six of the seven rows: Open has order 0 and is left out although no filter excludes it.
        QTest::newRow("all, any period")
            << 0 << all << "all"
            << "all"
            << "all" << QStringList{"Rent", "Shop", "Garage", "Memo", "Zero", "Stamp"};
        // Rent of 15 January and Shop of 20 March fall in the first quarter; Garage in May and
        // Memo in June do not.
        QTest::newRow("all, 2024 Q1 CHF") << 0 << all << "2024"
                                          << "Q1"
                                          << "CHF" << QStringList{"Rent", "Shop"};
        QTest::newRow("all, EUR") << 0 << all << "all"
                                  << "all"
                                  << "EUR" << QStringList{"Garage"};
        // The period still counts here: Zero and Stamp, both of 2025, are missing from the list.
        QTest::newRow("orders: -1 alone is the period's list")
            << 2 << archivedNumbers({-1}) << "2024"
            << "all"
            << "all" << QStringList{"Rent", "Shop", "Garage", "Memo"};
        // Year, quarter and currency are ignored once real order numbers are given. With the
        // filters applied only Garage would fit 2024, Q2 and EUR, and it is in neither order.
        // Order 3 gives Zero and Stamp, then order 1 gives Rent and Shop.
        QTest::newRow("orders in the order of the numbers, whatever the period")
            << 2 << archivedNumbers({3, 1}) << "2024"
            << "Q2"
            << "EUR" << QStringList{"Zero", "Stamp", "Rent", "Shop"};
        // Beside a real number, -1 does not widen the choice to the whole period: only the two
        // payments of order 2 are listed.
        QTest::newRow("orders: -1 among numbers adds nothing") << 2 << archivedNumbers({-1, 2}) << "all"
                                                               << "all"
                                                               << "all" << QStringList{"Garage", "Memo"};
        // An unknown order leads to an empty list, which is still a list and not a missing result.
        QTest::newRow("orders: unknown order 999") << 2 << archivedNumbers({999}) << "all"
                                                   << "all"
                                                   << "all" << QStringList{};
        QTest::newRow("beneficiaries: all") << 1 << all << "2025"
                                            << "all"
                                            << "all" << QStringList{"Zero", "Stamp"};
        QTest::newRow("beneficiaries named, in that order, current left out")
            << 1 << archivedList({"Shop", "Rent"}) << "all"
            << "all"
            << "all" << QStringList{"Shop", "Rent"};
        // Named beneficiaries, unlike named orders, stay bound by the period: Rent's one payment
        // is of 2024.
        QTest::newRow("beneficiary out of the period") << 1 << archivedList({"Rent"}) << "2025"
                                                       << "all"
                                                       << "all" << QStringList{};
        // Home gives Rent and Shop, Family gives Rent again. The groups are joined without
        // removing duplicates, so three entries are expected for two payments.
        QTest::newRow("two groups sharing a beneficiary list it twice")
            << 3 << archivedList({"Home", "Family"}) << "all"
            << "all"
            << "all" << QStringList{"Rent", "Shop", "Rent"};
        QTest::newRow("groups: all") << 3 << all << "2025"
                                     << "all"
                                     << "all" << QStringList{"Zero", "Stamp"};
        // The own account comes as a plain text rather than a list, and only Shop is debited from
        // Savings.
        QTest::newRow("own account") << 4 << QVariant(QStringLiteral("Savings")) << "all"
                                     << "all"
                                     << "all" << QStringList{"Shop"};
        QTest::newRow("own account: all") << 4 << QVariant(QStringLiteral("all")) << "2025"
                                          << "all"
                                          << "all" << QStringList{"Zero", "Stamp"};
    }
    // Checks each choice twice: first as the list of payments the controller computes, then as the
    // rows the table shows after the matching display call.
    void subsets()
    {
        QFETCH(int, tag);
        QFETCH(QVariant, value);
        QFETCH(QString, year);
        QFETCH(QString, quarter);
        QFETCH(QString, currency);
        QFETCH(QStringList, expected);
        ArchivedListFixture fixture;
        const auto payments =
            fixture.list.paymentsForSubsetValueYearQuarterCurrency(tag, value, year, quarter, currency);
        // On failure this leaves the test, so the result is not dereferenced below when it is
        // missing.
        QVERIFY(payments);
        // Orders come in the order of their numbers; the other lists in the binder's order of its indexes.
        QStringList names = archivedNames(*payments);
        // Only the orders type is checked for its sequence. For the other types both sides are
        // sorted, which keeps duplicates, so a beneficiary listed twice is still counted twice.
        if (tag != 2) {
            names.sort();
            expected.sort();
        }
        QCOMPARE(names, expected);

        fixture.list.displayPaymentsForSubsetValueYearQuarterCurrency(tag, value, year, quarter, currency);
        // The names read from the table come back sorted, so the expected names of an orders case
        // must be sorted here too.
        expected.sort();
        QCOMPARE(fixture.shown(), expected);
    }

    // Any other type shows the last order: through the pane's orders list when it has one, else directly;
    // the orders type has the pane select its rows (not for -1).
    void lastOrderAndOrdersList()
    {
        // Type 9 is none of the five choices, and no orders list is connected yet, so the
        // controller itself shows the highest order, number 3.
        ArchivedListFixture fixture;
        fixture.list.displayPaymentsForSubsetValueYearQuarterCurrency(9, QVariant(), "all", "all", "all");
        QCOMPARE(fixture.shown(), (QStringList{"Stamp", "Zero"}));
        // Only Shop is paid from Savings, yet its whole order 1 appears, including Rent, which is
        // debited from Main.
        fixture.list.displayLastOrderForAccount(QStringLiteral("Savings"));
        QCOMPARE(fixture.shown(), (QStringList{"Rent", "Shop"}));

        int lastOrders = 0;
        QList<QList<qint64>> selected;
        // From here on the controller has an orders list to work through. The first hook counts
        // requests for the last order, the third records the numbers to select, and the second is
        // left empty.
        fixture.list.setOrdersList(
            {[&] { ++lastOrders; }, {}, [&](const QList<qint64>& numbers) { selected << numbers; }});
        // Again no known type, but now the request must go to the hook, and exactly once.
        fixture.list.displayPaymentsForSubsetValueYearQuarterCurrency(5, QVariant(), "all", "all", "all");
        QCOMPARE(lastOrders, 1);
        fixture.list.displayPaymentsForSubsetValueYearQuarterCurrency(2, archivedNumbers({2, 1}), "all",
                                                                      "all", "all");
        fixture.list.displayPaymentsForSubsetValueYearQuarterCurrency(2, archivedNumbers({-1}), "all", "all",
                                                                      "all");
        // A single entry shows both rules: the numbers 2 and 1 are passed on in the given order,
        // and the call with -1 selects nothing.
        QCOMPARE(selected, (QList<QList<qint64>>{{2, 1}}));
    }

    // An invalid variant as the expected value means that the controller must report no choice at
    // all, which differs from an empty list of numbers.
    void selectedOrderNumbers_data()
    {
        QTest::addColumn<int>("tag");
        QTest::addColumn<QVariant>("subItems");
        QTest::addColumn<QVariant>("expected"); // invalid: none
        // The numbers come back in the order chosen. No payment in the binder has order 4, so the
        // choice is reported without checking that the order exists.
        QTest::newRow("orders chosen")
            << 2 << archivedNumbers({4, 2}) << QVariant::fromValue(QList<qint64>{4, 2});
        QTest::newRow("no order chosen") << 2 << archivedNumbers({-1}) << QVariant();
        QTest::newRow("empty") << 2 << archivedNumbers({}) << QVariant();
        // The sub-items count as order numbers only for type 2; here they are beneficiary names.
        QTest::newRow("another type") << 1 << archivedList({"Rent"}) << QVariant();
    }
    void selectedOrderNumbers()
    {
        QFETCH(int, tag);
        QFETCH(QVariant, subItems);
        QFETCH(QVariant, expected);
        ArchivedListFixture fixture;
        fixture.state.tag = tag;
        fixture.state.subItems = subItems;
        const auto numbers = fixture.list.selectedOrderNumbers();
        // Compares presence first; the numbers themselves are compared only when there are some.
        QCOMPARE(numbers.has_value(), expected.isValid());
        if (numbers)
            QCOMPARE(*numbers, expected.value<QList<qint64>>());
    }

    // The expected names are compared with the sorted names of the table without being sorted
    // themselves, so each list here must be written in alphabetical order.
    void search_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("tag");
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("year");
        QTest::addColumn<QString>("currency");
        QTest::addColumn<QStringList>("expected");
        // Rent matches by its amount of 120.00 and Memo by its text "Invoice 120-A". Shop's
        // 1200.00 contains the same digits but is a different amount, and Open would match in both
        // ways but is a current payment.
        QTest::newRow("amount equal, and texts holding the digits; not 1200, not the current payment")
            << "120" << 0 << "all"
            << "all"
            << "all" << QStringList{"Memo", "Rent"};
        // The text is read in two ways: as 15 March 2025, the date of Zero, and by its leading
        // number 15.03, the amount of Stamp, whose own date is 20 February.
        QTest::newRow("a date finds its day, and the amount of its leading number")
            << "15.03.2025" << 0 << "all"
            << "all"
            << "all" << QStringList{"Stamp", "Zero"};
        QTest::newRow("text ignoring case") << "gArAgE" << 0 << "all"
                                            << "all"
                                            << "all" << QStringList{"Garage"};
        // If a text without a number were taken as the amount 0, the payment Zero would turn up
        // here beside Memo.
        QTest::newRow("a text without a leading number matches no amount (not the zero amount)")
            << "invoice" << 0 << "all"
            << "all"
            << "all" << QStringList{"Memo"};
        QTest::newRow("nothing") << "nowhere" << 0 << "all"
                                 << "all"
                                 << "all" << QStringList{};
        // The matches for 120 are both of 2024, so the year 2025 leaves none.
        QTest::newRow("year narrows") << "120" << 0 << "all"
                                      << "2025"
                                      << "all" << QStringList{};
        QTest::newRow("currency of the payment, as the list filter") << "garage" << 0 << "all"
                                                                     << "all"
                                                                     << "EUR" << QStringList{"Garage"};
        // Garage is paid in EUR from a CHF account; filtering by CHF must therefore not find it.
        QTest::newRow("not the debit account's currency") << "garage" << 0 << "all"
                                                          << "all"
                                                          << "CHF" << QStringList{};
        QTest::newRow("own account chosen narrows") << "1200" << 4 << "Savings"
                                                    << "all"
                                                    << "all" << QStringList{"Shop"};
        QTest::newRow("another own account") << "1200" << 4 << "Main"
                                             << "all"
                                             << "all" << QStringList{};
        QTest::newRow("own accounts, all") << "1200" << 4 << "all"
                                           << "all"
                                           << "all" << QStringList{"Shop"};
        // The chosen group is Family, which does not hold Shop, and Shop is found all the same.
        QTest::newRow("groups do not narrow") << "shop" << 3 << "all"
                                              << "all"
                                              << "all" << QStringList{"Shop"};
    }
    // Puts the choices into the state before searching, because the search takes only the text and
    // gets its filters from the state provider.
    void search()
    {
        QFETCH(QString, text);
        QFETCH(int, tag);
        QFETCH(QString, account);
        QFETCH(QString, year);
        QFETCH(QString, currency);
        QFETCH(QStringList, expected);
        ArchivedListFixture fixture;
        fixture.state.tag = tag;
        // The group stays set for every case, also where the type is not groups, so a search that
        // narrowed by it would lose its expected results.
        fixture.state.subItems = archivedList({QStringLiteral("Family")});
        fixture.state.selectedAccount = account;
        fixture.state.year = year;
        fixture.state.currency = currency;
        fixture.list.search(text);
        QCOMPARE(fixture.shown(), expected);
    }

    // The status reasons: shown for one selected payment that has them, closed for row -1, nothing for a
    // payment without reasons, a row past the end or several rows.
    void isoStatus()
    {
        // Follows the two signals of the controller over a series of selections; their running
        // counts show which step emitted something.
        ArchivedListFixture fixture;
        fixture.payment(QStringLiteral("Garage"))
            ->setIsoReasons(QVariantList{
                // A list of maps, one for each reason. The text under this key is what the signal
                // must deliver.
                QVariantMap{{QStringLiteral("additionalInfo"), QStringLiteral("Account closed")}}});
        fixture.list.displayAllPaymentsInYearQuarterWithCurrency("all", "all", "all");
        // Both spies are attached before the first selection, since a spy records only what is
        // emitted after its creation.
        QSignalSpy shown(&fixture.list, &ZVNDonePVC::isoStatusShouldBeShown);
        QSignalSpy closed(&fixture.list, &ZVNDonePVC::isoStatusShouldBeClosed);
        // Rows are looked up in the model after it has been filled, because a row depends on the
        // table's order and not on the position in the binder.
        const int garage = fixture.model.rowOfPayment(fixture.payment(QStringLiteral("Garage")).get());
        const int rent = fixture.model.rowOfPayment(fixture.payment(QStringLiteral("Rent")).get());
        fixture.list.selectRows({garage});
        // Called by hand, as there is no table view here to report the change of selection.
        fixture.list.tableViewSelectionDidChange();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().at(0).toInt(), garage);
        QCOMPARE(shown.first().at(1).toString(), QStringLiteral("Account closed"));
        fixture.list.selectRows({rent});
        fixture.list.tableViewSelectionDidChange();
        // Garage has reasons, but with two rows selected it is not clear whose to show, so the
        // count must stay at one.
        fixture.list.selectRows({rent, garage});
        fixture.list.tableViewSelectionDidChange();
        // Rows count from zero: with six payments the last row is 5 and this asks for row 6.
        fixture.list.displayIsoStatusForRow(fixture.model.rowCount());
        QCOMPARE(shown.size(), 1);
        // So far nothing was closed either: a selection without reasons only refrains from
        // showing. Closing takes the row -1 below.
        QCOMPARE(closed.size(), 0);
        fixture.list.displayIsoStatusForRow(-1);
        QCOMPARE(closed.size(), 1);
    }

    // Covers the rectangle computed for a text inside a frame: position and height come from the
    // frame, the width from the text.
    void contentRect()
    {
        const QRectF frame(10, 20, 200, 40);
        // Without text the width is zero, while the place and the height of 40 remain those of the
        // frame.
        const QRectF none = ZVNDonePVC::contentRectWithAttributedStringRect(AttributedText(), frame);
        QCOMPARE(none, QRectF(10, 20, 0, 40));
        const QRectF one = ZVNDonePVC::contentRectWithAttributedStringRect(
            listAttributedString(QStringLiteral("AC04"), false, false), frame);
        QCOMPARE(one.topLeft(), frame.topLeft());
        QCOMPARE(one.height(), 40.0); // at least the frame's
        // A short text takes less than the frame's 200, rounded up to a whole number so that its
        // last glyph is not cut off.
        QVERIFY(one.width() > 0 && one.width() < 200 && one.width() == std::ceil(one.width()));
        // Six repetitions are far too long for one line of 200, so the text must wrap: the width
        // stays within the frame and the height grows beyond 40.
        const QString longText =
            QStringLiteral("The account of the beneficiary was closed by its bank. ").repeated(6);
        const QRectF wrapped = ZVNDonePVC::contentRectWithAttributedStringRect(
            listAttributedString(longText, false, false), frame);
        QVERIFY(wrapped.width() <= 200);
        QVERIFY(wrapped.height() > 40);
    }

    // The row numbers are positions in the filled table, and the focus flag tells whether a row of
    // the orders list has the focus.
    void validateAction_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QList<int>>("rows");
        QTest::addColumn<int>("tag");
        QTest::addColumn<bool>("orderRowInFocus");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("spreadsheet always") << "exportPaymentsToExcel:" << QList<int>{} << 0 << false << true;
        QTest::newRow("copy needs a row") << "copy:" << QList<int>{} << 0 << false << false;
        QTest::newRow("copy with rows") << "copy:" << QList<int>{0, 1} << 0 << false << true;
        QTest::newRow("show order of one") << "showOrderForPayment:" << QList<int>{0} << 0 << false << true;
        QTest::newRow("show order of two")
            << "showOrderForPayment:" << QList<int>{0, 1} << 0 << false << false;
        // Needs no selected payment: what counts is the orders type together with the focus in the
        // orders list.
        QTest::newRow("delete order in the orders list")
            << "deleteOrder:" << QList<int>{} << 2 << true << true;
        // The focus flag alone is not enough; with the beneficiaries type the command stays
        // disabled.
        QTest::newRow("delete order elsewhere") << "deleteOrder:" << QList<int>{} << 1 << true << false;
        // A command the list does not know is refused even though a row is selected.
        QTest::newRow("unknown") << "paste:" << QList<int>{0} << 0 << false << false;
    }
    void validateAction()
    {
        QFETCH(QString, action);
        QFETCH(QList<int>, rows);
        QFETCH(int, tag);
        QFETCH(bool, orderRowInFocus);
        QFETCH(bool, enabled);
        ArchivedListFixture fixture;
        fixture.state.tag = tag;
        // The table has to be filled before rows can be selected by number.
        fixture.list.displayAllPaymentsInYearQuarterWithCurrency("all", "all", "all");
        fixture.list.selectRows(rows);
        QCOMPARE(fixture.list.validateAction(action, true, orderRowInFocus), enabled);
    }

    // The stored columns wait for the table's columns: asked again after a pause, never in a loop that
    // holds the event loop, and restored once.
    void columnRestoreWaits()
    {
        ArchivedListFixture fixture;
        int asked = 0;
        int restored = 0;
        // The first hook answers whether the columns are there, with no twice and yes the third
        // time; the second counts the restorations.
        fixture.list.setColumnsHooks([&] { return ++asked >= 3; }, [&] { ++restored; });
        fixture.list.restoreArchivedPaymentsTableColumnsFromDefaults();
        // Directly after the call there has been one question and no restoration, so the waiting
        // does not happen inside the call.
        QCOMPARE(asked, 1);
        QCOMPARE(restored, 0);
        // Waiting here runs the event loop, which lets the controller's later questions take
        // place.
        QTRY_COMPARE(restored, 1);
        QCOMPARE(asked, 3);
        // The columns are there by now, but a second request must not restore them again over what
        // the user may have changed since.
        fixture.list.restoreArchivedPaymentsTableColumnsFromDefaults();
        QCOMPARE(restored, 1);
    }

    // The proposed name spans the earliest and the latest date shown. For 2024 these are Rent on
    // 15 January and Memo on 1 June, with Shop and Garage between them.
    void excelExportFileName()
    {
        ArchivedListFixture fixture;
        fixture.list.displayAllPaymentsInYearQuarterWithCurrency("2024", "all", "all");
        QCOMPARE(fixture.list.excelExportFileName(), QStringLiteral("Payments 15.01.2024 - 01.06.2024"));
    }

    // The real window: the state's choices reach the list, the toolbar's search fills it, the refused
    // payment opens the pop-over at its row (Escape closes it) and another payment does not.
    void inTheWindow()
    {
        QTemporaryDir folder;
        ZVNAppsPreferences preferences(folder.filePath(QStringLiteral("prefs")));
        std::unique_ptr<ZVNWindow> window = ZVNWindowController::createMainWindow(preferences);
        // Declared after the window, so it is destroyed before it. That is why the controller lets
        // go of the document at the end of the test.
        ZVNDocument document;
        document.setFileURL(folder.filePath(QStringLiteral("Home.ZVda")));
        fillArchivedBinder(document.zvnData());
        std::shared_ptr<Payment> refused;
        for (const auto& payment : document.zvnData().allPayments())
            if (payment->beneficiary() == QLatin1String("Garage"))
                refused = payment;
        // The payments are shared, so the reasons set here are seen by the list as soon as the
        // document is opened.
        refused->setIsoReasons(
            QVariantList{QVariantMap{{QStringLiteral("additionalInfo"), QStringLiteral("Account closed")}}});
        ZVNWindowController& controller = *window->controller();
        controller.setDocument(&document);
        // Chosen before the archives tab is shown, so the list must pick up the year when the tab
        // opens.
        controller.interfacePersistence().yearOrOtherButtonClicked("2024", "all", "all");
        window->resize(1200, 800);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QVERIFY(controller.tabsController().selectTabWithIdentifier(QStringLiteral("donePayments")));

        auto* view = qobject_cast<PaymentsTableView*>(controller.donePaymentsVC());
        QVERIFY(view);
        ZVNDonePVC* list = ZVNDonePaymentsList::controllerOf(controller);
        QVERIFY(list);
        // Reads the model anew at each call and sorts, so the checks hold whatever the table's row
        // order.
        const auto shownNames = [view] {
            QStringList names = archivedNames(view->model()->paymentsDatasourceArray());
            names.sort();
            return names;
        };
        QCOMPARE(shownNames(), (QStringList{"Garage", "Memo", "Rent", "Shop"}));
        // Only the second argument carries a value, the currency; the list narrows to the one EUR
        // payment.
        controller.interfacePersistence().yearOrOtherButtonClicked(QString(), "EUR", QString());
        QCOMPARE(shownNames(), (QStringList{"Garage"}));
        controller.interfacePersistence().yearOrOtherButtonClicked("all", "all", QString());

        QLineEdit* field = ZVNMainToolbar::of(controller)->searchField();
        QVERIFY(field);
        field->setText(QStringLiteral("1200"));
        // The text alone does not count as a search here; Return sends it, as a user would.
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(shownNames(), (QStringList{"Shop"}));
        // A click on the period replaces the search result with the list of the chosen period, all
        // six archived payments.
        controller.interfacePersistence().yearOrOtherButtonClicked("all", "all", "all");
        QCOMPARE(shownNames().size(), 6);

        ZVNTableView* table = view->tableView();
        // The first payment of the binder is Rent, which has no reasons.
        const int other = view->model()->rowOfPayment(document.zvnData().allPayments().first().get());
        table->selectRow(other);
        // The pop-over may not have been created yet or may exist hidden; both count as not shown.
        QVERIFY(!ZVNDonePaymentsList::popoverOf(controller) ||
                !ZVNDonePaymentsList::popoverOf(controller)->isVisible());

        const int row = view->model()->rowOfPayment(refused.get());
        // Goes to the viewport, where an item view takes its mouse input, at half the height of
        // the row so that it cannot hit a neighbour.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                          QPoint(20, table->rowViewportPosition(row) + table->rowHeight(row) / 2));
        ZVNIsoPopover* popover = ZVNDonePaymentsList::popoverOf(controller);
        QVERIFY(popover);
        QTRY_VERIFY(popover->isVisible());
        QCOMPARE(popover->text(), QStringLiteral("Account closed"));
        const QPoint rowTop = table->viewport()->mapToGlobal(QPoint(0, table->rowViewportPosition(row)));
        // The bottom of a Qt rectangle is its last row of pixels, so with the row starting at y
        // 300 the pop-over ends at 299 and touches the row without covering it.
        QCOMPARE(popover->frameGeometry().bottom() + 1, rowTop.y());
        QTest::keyClick(popover, Qt::Key_Escape);
        QTRY_VERIFY(!popover->isVisible());

        table->selectRow(other);
        QVERIFY(!popover->isVisible());

        // Laid out again, the table takes the pop-over along: a narrower window moves the row's centre,
        // and the pop-over stays centred on it above the row.
        table->selectRow(other);
        // The other row was selected just before, so this click is a real change of selection and
        // opens the pop-over again.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                          QPoint(20, table->rowViewportPosition(row) + table->rowHeight(row) / 2));
        QTRY_VERIFY(popover->isVisible());
        // Gives the middle of the row's upper edge in screen coordinates. For a viewport 700 wide
        // the x is 349, and the pop-over is measured against the same value.
        const auto rowCentre = [&] {
            // The row's centre as a rectangle gives it, half a point left of the middle.
            return table->viewport()->mapToGlobal(QPoint(
                QRect(0, 0, table->viewport()->width(), 1).center().x(), table->rowViewportPosition(row)));
        };
        // Where the pop-over's left edge belongs: centred on the row, kept on the screen.
        const auto expectedLeft = [&] {
            const QRect screen = table->screen()->availableGeometry();
            const int width = popover->frameGeometry().width();
            // With a screen from 0 to 1919 and a pop-over 300 wide, a row centre at 100 gives -50,
            // raised to 0, and one at 1900 gives 1750, lowered to 1619. The inner maximum keeps
            // the upper limit from falling below the lower one, which clamp does not allow, when
            // the pop-over is wider than the screen.
            return std::clamp(rowCentre().x() - width / 2, screen.left(),
                              std::max(screen.left(), screen.right() - width));
        };
        // Kept so that the wait below can tell when the new layout has taken effect; before that,
        // the old position would still look right.
        const QPoint before = rowCentre();
        window->resize(700, 800);
        QTRY_VERIFY(rowCentre() != before);
        // Both sides are evaluated again at each attempt, so the expected place follows a layout
        // that is still settling.
        QTRY_COMPARE(popover->frameGeometry().left(), expectedLeft());
        QCOMPARE(popover->frameGeometry().bottom() + 1, rowCentre().y());
        window->resize(1200, 800);
        QTRY_COMPARE(popover->frameGeometry().left(), expectedLeft());
        // Its row filtered away, it closes.
        list->search(QStringLiteral("Shop"));
        QTRY_VERIFY(!popover->isVisible());

        // With mouse tracking on, the pointer coming into the table over the row shows its reasons, and
        // leaving the table closes them.
        controller.interfacePersistence().yearOrOtherButtonClicked("all", "all", "all");
        QCOMPARE(shownNames().size(), 6);
        // Without a selected row, the pop-over that appears next can come only from the pointer.
        table->clearSelection();
        table->setTrackMouseMoved(true);
        // Looked up afresh, because the list was searched and refilled since the row was last
        // taken.
        const int tracked = view->model()->rowOfPayment(refused.get());
        const QPoint inRow(20, table->rowViewportPosition(tracked) + table->rowHeight(tracked) / 2);
        const QPointF global = table->viewport()->mapToGlobal(inRow);
        // Sent to the table and not to its viewport, so the position is converted into the table's
        // coordinates, which differ by the header and frame.
        QEnterEvent enter(table->mapFromGlobal(global), global, global);
        QApplication::sendEvent(table, &enter);
        QTRY_VERIFY(popover->isVisible());
        QCOMPARE(popover->text(), QStringLiteral("Account closed"));
        // Sent directly, so the event is handled before the call returns and may live on the
        // stack.
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(table, &leave);
        QTRY_VERIFY(!popover->isVisible());
        // The document is destroyed before the window, so the controller must drop it first.
        controller.setDocument(nullptr);
    }

    // The spreadsheet from the real window: the save dialog opens in the export folder, and the name is
    // given its ".xls" before the dialog asks whether to replace an existing file, so that the question is
    // asked for the file really written and "No" leaves that file as it was.
    void spreadsheetExportInTheWindow_data()
    {
        // Each row gives the typed name, what was there before, the answer to the question, and
        // what should be on disk afterwards. An empty workbook name means that no file may receive
        // the payments.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("existing"); // a file in the export folder before, or none
        QTest::addColumn<int>("answer");       // the button given to the question to replace
        QTest::addColumn<bool>("asked");
        QTest::addColumn<QString>("workbook"); // the file that receives the payments, or none
        // Nothing exists under the final name, so no question comes and the answer given here is
        // not used.
        QTest::newRow("a new name gets its extension") << "Fresh"
                                                       << "" << int(QMessageBox::No) << false << "Fresh.xls";
        QTest::newRow("no extension over an existing file: No keeps it")
            << "Old"
            << "Old.xls" << int(QMessageBox::No) << true << "";
        QTest::newRow("another extension over an existing file: No keeps it")
            << "Old.txt"
            << "Old.xls" << int(QMessageBox::No) << true << "";
        // The typed extension is replaced, not extended: "Old.txt" leads to "Old.xls", so that is
        // the file asked about and overwritten.
        QTest::newRow("another extension over an existing file: Yes replaces it")
            << "Old.txt"
            << "Old.xls" << int(QMessageBox::Yes) << true << "Old.xls";
        QTest::newRow("the extension typed: asked as before")
            << "Old.xls"
            << "Old.xls" << int(QMessageBox::No) << true << "";
    }
    void spreadsheetExportInTheWindow()
    {
        QFETCH(QString, typed);
        QFETCH(QString, existing);
        QFETCH(int, answer);
        QFETCH(bool, asked);
        QFETCH(QString, workbook);
        QTemporaryDir folder;
        ZVNAppsPreferences preferences(folder.filePath(QStringLiteral("prefs")));
        std::unique_ptr<ZVNWindow> window = ZVNWindowController::createMainWindow(preferences);
        ZVNDocument document;
        document.setFileURL(folder.filePath(QStringLiteral("Home.ZVda")));
        fillArchivedBinder(document.zvnData());
        ZVNWindowController& controller = *window->controller();
        controller.setDocument(&document);
        controller.interfacePersistence().yearOrOtherButtonClicked("all", "all", "all");
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QVERIFY(controller.tabsController().selectTabWithIdentifier(QStringLiteral("donePayments")));

        // This is the folder the program exports to, not the temporary one, so files of other
        // cases may still lie there.
        const QDir exports(paymentsExportDirectory());
        QVERIFY(exports.mkpath(QStringLiteral(".")));
        // Removes what an earlier case may have left, or a leftover file would raise a question
        // that the case does not expect.
        for (const QString& name :
             {QStringLiteral("Fresh.xls"), QStringLiteral("Old.xls"), QStringLiteral("Old.txt")})
            QFile::remove(exports.filePath(name));
        if (!existing.isEmpty()) {
            // The file closes at the end of this block, so its content is on disk before the
            // export begins.
            QFile file(exports.filePath(existing));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("kept");
        }

        ZVNDonePaymentsList::exportPaymentsToExcel(controller);
        // A guarded pointer, because the dialog may be deleted once accepted; it then becomes null
        // and the check at the end stays valid.
        QPointer<QFileDialog> dialog =
            window->findChild<QFileDialog*>(QStringLiteral("excelExportSavePanel"));
        QVERIFY(dialog);
        QCOMPARE(dialog->directory().absolutePath(), exports.absolutePath());
        // The object name Qt gives the name field in its own, non-native file dialog, which is
        // therefore what this test needs.
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QVERIFY(name);
        name->setFocus();
        name->setText(typed);

        QString question;
        // The question to replace runs its own event loop inside the accept call, so the answer
        // has to come from a timer that fires within that loop.
        QTimer answering;
        QObject::connect(&answering, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // The timer may fire before the question is open; it then tries again ten milliseconds
            // later.
            if (!box)
                return;
            // The text is taken before the click, which closes the box.
            question = box->text();
            box->button(QMessageBox::StandardButton(answer))->click();
        });
        answering.start(10);
        // Called by name because accept is protected in the file dialog. The call is direct, so
        // any question has been answered when it returns.
        QMetaObject::invokeMethod(dialog, "accept");
        answering.stop();

        QCOMPARE(!question.isEmpty(), asked);
        // With "Old.txt" typed, the question must name "Old.xls", the file that would really be
        // overwritten.
        if (asked)
            QVERIFY2(question.contains(existing), qPrintable(question));
        // Goes through all files there are, not just the expected one, so a stray file such as a
        // newly written "Old.txt" fails the test.
        for (const QString& file : exports.entryList({QStringLiteral("Fresh*"), QStringLiteral("Old*")})) {
            QFile written(exports.filePath(file));
            QVERIFY(written.open(QIODevice::ReadOnly));
            const QByteArray content = written.readAll();
            QVERIFY2(file == workbook ? content.contains("<Workbook") : content == "kept", qPrintable(file));
        }
        // The loop above passes over a file that is missing, so the workbook's existence needs a
        // check of its own.
        if (!workbook.isEmpty())
            QVERIFY(QFile::exists(exports.filePath(workbook)));
        // After the answer No the dialog may still be open for another name.
        if (dialog && dialog->isVisible())
            dialog->reject();
        controller.setDocument(nullptr);
    }

    // The order of the selected payment, from the list's contextual menu and from the Archives menu: the
    // pane shows the orders with the payment's order selected, the list narrows to that order and the
    // payment stays selected; with two payments selected, or from the current payments, nothing.
    void orderOfSelectedPaymentInTheWindow()
    {
        QTemporaryDir folder;
        ZVNAppsPreferences preferences(folder.filePath(QStringLiteral("prefs")));
        std::unique_ptr<ZVNWindow> window = ZVNWindowController::createMainWindow(preferences);
        ZVNDocument document;
        document.setFileURL(folder.filePath(QStringLiteral("Home.ZVda")));
        fillArchivedBinder(document.zvnData());
        ZVNWindowController& controller = *window->controller();
        controller.setDocument(&document);
        ZVNInterfacePersistence& state = controller.interfacePersistence();
        state.yearOrOtherButtonClicked("all", "all", "all");
        window->resize(1200, 800);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QVERIFY(controller.tabsController().selectTabWithIdentifier(QStringLiteral("donePayments")));

        auto* view = qobject_cast<PaymentsTableView*>(controller.donePaymentsVC());
        ZVNDonePVC* list = ZVNDonePaymentsList::controllerOf(controller);
        auto* pane = window->findChild<ArchiveDrawerView*>(QStringLiteral("archiveDrawer"));
        ZVNMainMenuBar* bar = ZVNMainMenuBar::of(controller);
        QVERIFY(view && list && pane && bar);
        // The menu bar's command has the same identifier as the contextual one, and both must be
        // enabled and disabled alike.
        QAction* item = bar->registry().action(QStringLiteral("showOrderForPayment:"));
        QVERIFY(item);
        // Looks in the whole binder, not in the shown list, and gives a null pointer for an
        // unknown name.
        const auto payment = [&document](const char* name) {
            for (const auto& p : document.zvnData().allPayments())
                if (p->beneficiary() == QLatin1String(name))
                    return p;
            return std::shared_ptr<Payment>();
        };
        const auto shownNames = [view] {
            QStringList names = archivedNames(view->model()->paymentsDatasourceArray());
            names.sort();
            return names;
        };
        // Turns names into the rows they have at this moment and sorts them ascending, since the
        // table's order need not follow the names. All named payments must be in the shown list.
        const auto selectOnly = [&](const QStringList& names) {
            QList<int> rows;
            for (const QString& name : names)
                rows << view->model()->rowOfPayment(payment(name.toLatin1().constData()).get());
            std::sort(rows.begin(), rows.end());
            list->selectRows(rows);
        };

        // Two payments, and of different orders, 1 and 3: there is no single order to show.
        selectOnly({"Rent", "Stamp"});
        QMenu* menu = ZVNPaymentCommandsMenus::of(controller)->setupContextualMenu(
            ZVNPaymentCommandsHost::ShownList::Archived);
        auto* contextual = menu->findChild<QAction*>(QStringLiteral("showOrderForPayment:"));
        QVERIFY(contextual);
        QVERIFY(!contextual->isEnabled());
        QVERIFY(!item->isEnabled());

        selectOnly({"Stamp"});
        // The menu is set up again for the new selection, and its command is looked up again in
        // the result.
        menu = ZVNPaymentCommandsMenus::of(controller)->setupContextualMenu(
            ZVNPaymentCommandsHost::ShownList::Archived);
        contextual = menu->findChild<QAction*>(QStringLiteral("showOrderForPayment:"));
        QVERIFY(contextual && contextual->isEnabled());
        contextual->trigger();
        QCOMPARE(state.selectedArchiveType(), 2);
        QCOMPARE(state.selectedYear(), QStringLiteral("2025"));
        // The pane's selected row holds the order number itself, here 3 for Stamp, as a 64-bit
        // integer.
        QCOMPARE(pane->controller().selectedArchiveRows(2), (QVariantList{qint64(3)}));
        QCOMPARE(pane->controller().rowCount(), 1); // the orders of 2025
        // Zero belongs to the same order and appears too, although only Stamp was selected.
        QCOMPARE(shownNames(), (QStringList{"Stamp", "Zero"}));
        QCOMPARE(list->selectedPayments(), (PaymentList{payment("Stamp")}));

        // From the menu bar, for a payment of another year's order.
        state.archiveTypeSelected(0);
        // Back to all archived payments, or Garage of 2024 would not be in the list narrowed to
        // order 3.
        state.yearOrOtherButtonClicked("all", "all", "all");
        selectOnly({"Garage"});
        // The selection was changed from code, so the menu bar is asked to work out the state of
        // its commands again.
        bar->revalidate();
        QVERIFY(item->isEnabled());
        item->trigger();
        // The period was all years; the command sets it to the year of Garage's order.
        QCOMPARE(state.selectedYear(), QStringLiteral("2024"));
        QCOMPARE(pane->controller().selectedArchiveRows(2), (QVariantList{qint64(2)}));
        QCOMPARE(shownNames(), (QStringList{"Garage", "Memo"}));
        QCOMPARE(list->selectedPayments(), (PaymentList{payment("Garage")}));

        // The current payments have no order to show.
        QVERIFY(controller.tabsController().selectTabWithIdentifier(QStringLiteral("currentPayments")));
        bar->revalidate();
        QVERIFY(!item->isEnabled());
        state.archiveTypeSelected(0);
        // Calls the command past its disabled menu item. The type was set to 0 just before, so a
        // change to the orders type would show.
        ZVNDonePaymentsList::showOrderForPayment(controller);
        QCOMPARE(state.selectedArchiveType(), 0);
        controller.setDocument(nullptr);
    }

    // For looking at the window: ZV_SCREENSHOT_DIR=<folder> (under xvfb-run) writes the archives tab with
    // the pop-over of a refused payment open, the whole screen so that the pop-over shows.
    void screenshotWhenAsked()
    {
        const QByteArray folder = qgetenv("ZV_SCREENSHOT_DIR");
        // Skips rather than passes, so a run without pictures can be told apart.
        if (folder.isEmpty())
            QSKIP("ZV_SCREENSHOT_DIR not set");
        QTemporaryDir prefs;
        ZVNAppsPreferences preferences(prefs.filePath(QStringLiteral("prefs")));
        std::unique_ptr<ZVNWindow> window = ZVNWindowController::createMainWindow(preferences);
        ZVNDocument document;
        document.setFileURL(prefs.filePath(QStringLiteral("Home.ZVda")));
        fillArchivedBinder(document.zvnData());
        // One order a year back to 2012, so that a narrow window folds the oldest years.
        PaymentList payments = document.zvnData().allPayments();
        // Twelve more payments with order numbers 10 to 21, clear of the numbers 1 to 3 already
        // used.
        for (int year = 2012; year <= 2023; ++year) {
            // Named, because the row below only points at the bytes; a temporary would be gone
            // before the payment is built.
            const QByteArray date = QByteArray::number(year) + "-09-10";
            const ArchivedRow row{"Insurance", year - 2002, date.constData(), "480.00", "CHF", "Main", ""};
            payments.append(archivedPayment(row));
        }
        // The list above is a copy, so the longer one has to be handed back to the binder.
        document.zvnData().setAllPayments(payments);
        // Garage: the new payments were added at the end, so its position from the table still
        // holds.
        std::shared_ptr<Payment> refused = document.zvnData().allPayments().at(2);
        refused->setIsoReasons(QVariantList{QVariantMap{
            {QStringLiteral("additionalInfo"),
             QStringLiteral("AC04 Closed account number: the beneficiary's account was closed by its bank.")}}});
        ZVNWindowController& controller = *window->controller();
        controller.setDocument(&document);
        controller.interfacePersistence().yearOrOtherButtonClicked("all", "all", "all");
        window->setGeometry(40, 40, 1280, 780);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QVERIFY(controller.tabsController().selectTabWithIdentifier(QStringLiteral("donePayments")));
        auto* view = qobject_cast<PaymentsTableView*>(controller.donePaymentsVC());
        view->tableView()->selectRow(view->model()->rowOfPayment(refused.get()));
        // Gives the pop-over time to open and be painted before the screen is captured.
        QTest::qWait(300);
        const QPixmap screen = window->screen()->grabWindow(0);
        QVERIFY(screen.save(QFile::decodeName(folder) + QStringLiteral("/archives-popover.png")));
        // The second picture is of the window alone, without a selected payment, after it is
        // narrowed from 1280 to 1000.
        view->tableView()->clearSelection();
        window->resize(1000, 700);
        QTest::qWait(300);
        QVERIFY(window->grab().save(QFile::decodeName(folder) + QStringLiteral("/archives-folded-years.png")));
        controller.setDocument(nullptr);
    }
};

ZV_TEST_CLASS(ArchivedPaymentsList)
#include "tst_ArchivedPaymentsList.moc"
