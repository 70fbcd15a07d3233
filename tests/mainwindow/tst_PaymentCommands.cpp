// The main window's payment commands: the slip type table, a new payment of every slip type (its kind, its
// defaults, added as one undo step and selected), the failed-scan form taking the new payment instead, salary
// marks, barring with the archive's counts, the export flag with its backup and notifications, debiting and
// undebiting, each on a multi-selection and undone field by field; then the same commands reached from the
// window's toolbar and menu, off-screen.
#include "TestMain.h"
#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "foundation/Localization.h"
#include "mainwindow/PaymentsTableModel.h"
#include "mainwindow/ZVNInterfacePersistence.h"
#include "mainwindow/ZVNPaymentCommands.h"
#include "mainwindow/ui/PaymentsTableView.h"
#include "mainwindow/ui/ZVNPaymentCommandsMenus.h"
#include "mainwindow/ui/ZVNTableView.h"
#include "mainwindow/ui/ZVNWindow.h"
#include "mainwindow/ui/ZVNWindowController.h"
#include "model/AllPayments.h"
#include "model/MyAccount.h"
#include "model/PaymentStatus.h"
#include "platform/Decimal.h"
#include "platform/NotificationCenter.h"
#include "preferences/ZVNAppsPreferences.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMimeData>
#include <QPalette>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QUndoStack>

namespace {

// Answers the commands as a window would, and writes down what they asked of it.
class PaymentCommandsTestHost : public ZVNPaymentCommandsHost
{
public:
    // Not owned. A null pointer here plays a window without a binder.
    ZVNDocument* document = nullptr;
    ShownList shown = ShownList::Current;
    PaymentList selection;
    bool failedScanShown = false;
    // One entry per logged call, in the order the commands made them, so a test can compare the
    // whole sequence, as in validate, create:CH, deselect, added. The questions about document,
    // list and selection leave no entry.
    QStringList log;
    PaymentList swapped;
    PaymentList added;

    ZVNDocument* commandsDocument() const override { return document; }
    ShownList shownList() const override { return shown; }
    PaymentList selectedPaymentsOfShownList() const override { return selection; }
    void validateSelectedField() override { log << QStringLiteral("validate"); }
    void createSlipControllerIfNoneIsShown(const QString& identifier) override
    {
        log << QStringLiteral("create:") + identifier;
    }
    bool isFailedScanSlipShown() const override { return failedScanShown; }
    void swapSelectedPaymentWithPayment(const std::shared_ptr<Payment>& payment) override
    {
        log << QStringLiteral("swap");
        swapped << payment;
    }
    void deselectAllCurrentPayments() override { log << QStringLiteral("deselect"); }
    void newPaymentWasAdded(const std::shared_ptr<Payment>& payment) override
    {
        log << QStringLiteral("added");
        added << payment;
    }
    void paymentsWereChanged(const PaymentList& payments) override
    {
        log << QStringLiteral("changed:%1").arg(payments.size());
    }
    void resignFirstResponder() override { log << QStringLiteral("resign"); }
    void saveCrashBackup() override { log << QStringLiteral("backup"); }
    void graphsShouldBeUpdated() override { log << QStringLiteral("graphs"); }
    // The marker goes into the log and the lines into a list of their own, because the refusal
    // test searches their text for the beneficiary and the reason.
    void exportFlagsWereRefused(const QStringList& lines) override
    {
        log << QStringLiteral("refused");
        refused << lines;
    }
    QStringList refused;
};

// Counts the posts of the notifications named while it lives.
class PaymentCommandsPosts : public QObject
{
public:
    explicit PaymentCommandsPosts(const QStringList& names)
    {
        for (const QString& name : names)
            NotificationCenter::defaultCenter().addObserver(name, nullptr, this,
                                                            [this](const Notification& n) {
                                                                // An entry appears in the maps with the first post,
                                                                // so counts stays empty while nothing was posted,
                                                                // and value() gives 0 for a name that has not come.
                                                                counts[n.name] += 1;
                                                                // The sender is kept as a bare address to compare
                                                                // with, and is not followed. The last post wins.
                                                                objects[n.name] = n.object;
                                                            });
    }
    // The registered callback captures this, so the observer must be taken out before the maps go
    // away.
    ~PaymentCommandsPosts() override { NotificationCenter::defaultCenter().removeObserver(this); }
    QMap<QString, int> counts;
    QMap<QString, const void*> objects;
};

// Fills every field the kind asks for, so that the payment counts as complete.
void paymentCommandsComplete(Payment& payment)
{
    // Driven by the fields the payment names itself, so the helper fits kinds with different
    // forms. Amount and date need typed values: mantissa 12500 with exponent -2 is 125.00. The
    // clearing 762 is the bank number inside the IBAN used for the remaining fields, CH93 00762.
    for (const QString& name : payment.requestedFields()) {
        if (name == QLatin1String("amount"))
            payment.setAmount(Decimal::fromParts(Decimal::Mantissa(12500), -2, false));
        else if (name == QLatin1String("benClearing"))
            payment.setBenClearing(QStringLiteral("762"));
        else if (name == QLatin1String("date"))
            payment.setDate(QDateTime(QDate(2025, 3, 14), QTime(9, 0)));
        else
            payment.setValueForKey(name, QStringLiteral("CH9300762011623852957"));
    }
}

// A payment of the kind in the state its status stands for: a current one (no order) as complete, flagged
// and marked as salary as the status says (the binder recomputes a current payment's status when it files
// it); an archived one (an order number) with the status as stored.
std::shared_ptr<Payment> paymentCommandsPayment(const char* kind, int status, qint64 order = 0)
{
    auto payment = AllPayments::newPaymentOfClass(QString::fromLatin1(kind));
    payment->setOrderNumber(order);
    payment->setMyCurrency(QStringLiteral("CHF"));
    payment->setDate(QDateTime(QDate(2025, 3, 14), QTime(9, 0)));
    if (order == 0) {
        // The salary statuses lie six above the plain ones. Status 8 has base 2: the payment is
        // completed, flagged and marked as salary. Status 6 has base 0 and stays incomplete with
        // the salary mark alone.
        const int base = status >= PaymentStatus::SalaryIncomplete ? status - 6 : status;
        if (base >= PaymentStatus::Complete)
            paymentCommandsComplete(*payment);
        payment->setIsExportable(base == PaymentStatus::Exportable);
        payment->setIsSalary(status >= PaymentStatus::SalaryIncomplete);
    }
    // The requested status is also stored directly. For an archived payment, which skips the block
    // above, this is the one line that sets its state.
    payment->setStatus(status);
    return payment;
}

// Runs the commands on a real document with the recording host and no window. The host is declared
// before the commands, which take it by reference, and the document before both because the host
// points to it; they are destroyed in the reverse order.
struct PaymentCommandsFixture
{
    ZVNDocument document;
    PaymentCommandsTestHost host;
    ZVNPaymentCommands commands{host};
    PaymentCommandsFixture() { host.document = &document; }
    void setPayments(const PaymentList& payments) { document.zvnData().setAllPayments(payments); }
    // Asks the binder's index by status and not the payment itself. A command that changes a
    // status without refiling the payment would pass a check of status() and fail here.
    bool filedUnderStatus(const std::shared_ptr<Payment>& payment, int status) const
    {
        return document.zvnData()
            .paymentsForAttributeValue(QStringLiteral("status"), QVariant(qlonglong(status)))
            .contains(payment);
    }
};

// A payment without a status gives -1, which no expected list holds.
QList<int> paymentCommandsStatuses(const PaymentList& payments)
{
    QList<int> statuses;
    for (const auto& payment : payments)
        statuses << payment->status().value_or(-1);
    return statuses;
}

// The main window off-screen over a binder of its own.
struct PaymentCommandsWindowFixture
{
    // The member order matters: the folder comes before the preferences that live in it, and the
    // window is built from those preferences. The document is declared last and so is destroyed
    // first.
    QTemporaryDir folder;
    ZVNAppsPreferences preferences{folder.path() + QStringLiteral("/prefs")};
    std::unique_ptr<ZVNWindow> window = ZVNWindowController::createMainWindow(preferences);
    ZVNDocument document;
    PaymentCommandsWindowFixture()
    {
        document.setFileURL(folder.path() + QStringLiteral("/Firma.ZVda"));
        controller().setDocument(&document);
        // The archives show every year: the payments come after the binder opened on this year.
        controller().interfacePersistence().yearOrOtherButtonClicked(QStringLiteral("all"), QStringLiteral("all"),
                                                                     QStringLiteral("all"));
    }
    // Members are destroyed after this body, the document before the window. Detaching it here
    // keeps the controller from holding a pointer to a destroyed document in between.
    ~PaymentCommandsWindowFixture() { controller().setDocument(nullptr); }
    ZVNWindowController& controller() const { return *window->controller(); }
    ZVNPaymentCommandsMenus& menus() const { return *ZVNPaymentCommandsMenus::of(controller()); }
    PaymentsTableView* current() const
    {
        return qobject_cast<PaymentsTableView*>(controller().currentPaymentsVC());
    }
    PaymentsTableView* done() const
    {
        return qobject_cast<PaymentsTableView*>(controller().donePaymentsVC());
    }
    // Selects the given payments as clicks on their rows would, so each row is looked up in the
    // model first. An index names just column 0; the Rows flag widens it to the full row, and
    // Select adds it to the rows chosen since the initial clearing.
    static void select(PaymentsTableView* view, const PaymentList& payments)
    {
        view->tableView()->clearSelection();
        for (const auto& payment : payments) {
            const int row = view->model()->rowOfPayment(payment.get());
            view->tableView()->selectionModel()->select(
                view->model()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }
};

// No desktop icon theme while alive: only the icons the program bundles resolve.
struct PaymentCommandsNoIconTheme
{
    // These members read the settings before the constructor's body replaces them, and the
    // destructor puts them back, so that later tests find the theme as it was.
    const QString theme = QIcon::themeName();
    const QString fallback = QIcon::fallbackThemeName();
    const QStringList searchPaths = QIcon::themeSearchPaths();
    PaymentCommandsNoIconTheme()
    {
        QIcon::setThemeSearchPaths({});
        QIcon::setThemeName(QStringLiteral("zv-no-theme"));
        QIcon::setFallbackThemeName(QStringLiteral("zv-no-theme"));
    }
    ~PaymentCommandsNoIconTheme()
    {
        QIcon::setThemeSearchPaths(searchPaths);
        QIcon::setFallbackThemeName(fallback);
        QIcon::setThemeName(theme);
    }
};

// The mean lightness of an image's drawn pixels, -1 for an image with none.
int paymentCommandsMeanLightness(const QImage& image)
{
    qint64 sum = 0, count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // Pixels at most half opaque are left out, since the transparent ground and soft edges
            // would pull the mean away from the drawn strokes.
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.alpha() > 128) {
                sum += pixel.lightness();
                ++count;
            }
        }
    return count ? int(sum / count) : -1;
}

} // namespace

// The first tests drive the commands through the recording host, the later ones trigger the same
// commands from a real window's toolbar and menus. Where a command changes a status, the tests
// look at the payment, at the binder's index and at the undo stack, since each can be wrong
// without the others.
class PaymentCommands : public QObject
{
    Q_OBJECT

private slots:
    void slipTypeTable_data()
    {
        QTest::addColumn<int>("tag");
        QTest::addColumn<QString>("identifier");
        // Tags run from 1 to 21; 0, -1 and 22 lie just outside and expect a null identifier.
        QTest::newRow("below") << 0 << QString();
        QTest::newRow("negative") << -1 << QString();
        QTest::newRow("first") << 1 << "BP";
        QTest::newRow("EPP") << 12 << "EPP";
        QTest::newRow("QR-bill") << 19 << "QRMANUAL";
        QTest::newRow("last") << 21 << "ISO";
        QTest::newRow("above") << 22 << QString();
    }
    void slipTypeTable()
    {
        QFETCH(int, tag);
        QFETCH(QString, identifier);
        QCOMPARE(ZVNPaymentCommands::identifierForTag(tag), identifier);
        // QString compares null and empty as equal, so the line above would accept an empty text
        // for an unknown tag. This one insists on null.
        QCOMPARE(ZVNPaymentCommands::identifierForTag(tag).isNull(), identifier.isNull());
        if (!identifier.isNull())
            QCOMPARE(ZVNPaymentCommands::tagForIdentifier(identifier), tag);
    }

    void identifiersAreComparedExactly_data()
    {
        // A tag of 0 means that the text is no slip type. Nothing is trimmed or case-folded: " CH"
        // and "iso" give 0 although CH and ISO exist.
        QTest::addColumn<QString>("identifier");
        QTest::addColumn<int>("tag");
        QTest::newRow("lower case") << "iso" << 0;
        QTest::newRow("no slip type") << "QR" << 0;
        QTest::newRow("padded") << " CH" << 0;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("null") << QString() << 0;
        QTest::newRow("QRMANUAL") << "QRMANUAL" << 19;
        QTest::newRow("EUROVB") << "EUROVB" << 17;
    }
    void identifiersAreComparedExactly()
    {
        QFETCH(QString, identifier);
        QFETCH(int, tag);
        QCOMPARE(ZVNPaymentCommands::tagForIdentifier(identifier), tag);
    }

    void newPaymentOfEachSlipType_data()
    {
        QTest::addColumn<int>("tag");
        // The rows come from the commands' own table, so a slip type added there gets a row here
        // by itself.
        for (int tag = 1; tag <= ZVNPaymentCommands::slipTypesCount; ++tag)
            QTest::newRow(qPrintable(ZVNPaymentCommands::identifierForTag(tag))) << tag;
    }
    void newPaymentOfEachSlipType()
    {
        QFETCH(int, tag);
        PaymentCommandsFixture fixture;
        // One selected current payment is what makes the command validate the open field first,
        // which the expected log below begins with.
        const auto existing = paymentCommandsPayment("PaymentCH", 0);
        fixture.setPayments({existing});
        fixture.host.selection = {existing};
        PaymentCommandsPosts posts({QStringLiteral("ZVNPaymentAddedNotification")});

        const auto payment = fixture.commands.newPaymentFromMenu(tag);
        QVERIFY(payment);
        const QString identifier = ZVNPaymentCommands::identifierForTag(tag);
        // The class name is Payment followed by the identifier, as in QRMANUAL and
        // PaymentQRMANUAL.
        QCOMPARE(payment->className(), QStringLiteral("Payment") + identifier);
        // A new payment: current, not exported, not flagged, no salary, no accounting mark, no account.
        QCOMPARE(payment->orderNumber().value_or(-1), 0);
        QVERIFY(!payment->isExportable());
        QVERIFY(!payment->isSalary());
        QCOMPARE(payment->isAccExported().value_or(0), 0);
        QVERIFY(payment->myAccountName().isEmpty());
        // Either status is accepted, as this one test body serves the kinds of all 21 tags.
        QVERIFY(payment->status().value_or(0) == PaymentStatus::Incomplete ||
                payment->status().value_or(0) == PaymentStatus::Deprecated);
        // Added at the end of the current payments as one undo step, announced and selected.
        QCOMPARE(fixture.document.currentPaymentsArray().size(), 2);
        QCOMPARE(fixture.document.currentPaymentsArray().last(), payment);
        QCOMPARE(fixture.document.undoStack().count(), 1);
        QCOMPARE(posts.counts.value(QStringLiteral("ZVNPaymentAddedNotification")), 1);
        QCOMPARE(posts.objects.value(QStringLiteral("ZVNPaymentAddedNotification")), payment.get());
        // The order counts: the field being edited is committed while the old payment is still
        // selected, then the slip is prepared, then the old selection goes and the new payment is
        // reported.
        QCOMPARE(fixture.host.log, (QStringList{"validate", "create:" + identifier, "deselect", "added"}));
        QCOMPARE(fixture.host.added, PaymentList{payment});

        fixture.document.undoStack().undo();
        QCOMPARE(fixture.document.currentPaymentsArray(), PaymentList{existing});
    }

    void newPaymentWithoutBinderOrSlipTypeMakesNothing_data()
    {
        QTest::addColumn<bool>("binder");
        QTest::addColumn<QString>("identifier");
        QTest::newRow("no binder") << false << "CH";
        // PaymentQR and PaymentOCRFailed are real payment classes, but QR and OCRFailed are no
        // slip types. It is therefore not enough that a class exists for the name; the slip type
        // table decides.
        QTest::newRow("no slip type") << true << "QR";
        QTest::newRow("failed scan kind") << true << "OCRFailed";
        QTest::newRow("empty") << true << "";
        QTest::newRow("null") << true << QString();
    }
    void newPaymentWithoutBinderOrSlipTypeMakesNothing()
    {
        QFETCH(bool, binder);
        QFETCH(QString, identifier);
        PaymentCommandsFixture fixture;
        if (!binder)
            fixture.host.document = nullptr;
        QVERIFY(!fixture.commands.newPayment(identifier));
        // Tags 0 and 22 are tried on every row, with and without a binder; neither may leave a
        // payment, an undo step or a call to the host behind.
        QVERIFY(!fixture.commands.newPaymentFromMenu(0));
        QVERIFY(!fixture.commands.newPaymentFromMenu(22));
        QVERIFY(fixture.document.allPayments().isEmpty());
        QCOMPARE(fixture.document.undoStack().count(), 0);
        QVERIFY(fixture.host.log.isEmpty());
    }

    void newPaymentNeedsNoCommitWithoutOneSelectedCurrentPayment_data()
    {
        QTest::addColumn<int>("selected");
        QTest::addColumn<bool>("archivesShown");
        QTest::addColumn<bool>("commits");
        // A commit is expected for exactly one selected payment in the current list. The last row
        // has one selected as well and differs just in the list shown.
        QTest::newRow("none") << 0 << false << false;
        QTest::newRow("one") << 1 << false << true;
        QTest::newRow("two") << 2 << false << false;
        QTest::newRow("one in the archives") << 1 << true << false;
    }
    void newPaymentNeedsNoCommitWithoutOneSelectedCurrentPayment()
    {
        QFETCH(int, selected);
        QFETCH(bool, archivesShown);
        QFETCH(bool, commits);
        PaymentCommandsFixture fixture;
        const PaymentList payments = {paymentCommandsPayment("PaymentCH", 0),
                                      paymentCommandsPayment("PaymentCH", 0)};
        fixture.setPayments(payments);
        // mid(0, 0) is an empty list, so the row with none selected needs no case of its own.
        fixture.host.selection = payments.mid(0, selected);
        fixture.host.shown = archivesShown ? ZVNPaymentCommandsHost::ShownList::Archived
                                           : ZVNPaymentCommandsHost::ShownList::Current;
        QVERIFY(fixture.commands.newPayment(QStringLiteral("SEPA")));
        QCOMPARE(fixture.host.log.contains(QStringLiteral("validate")), commits);
    }

    void failedScanFormTakesTheNewPaymentInstead()
    {
        PaymentCommandsFixture fixture;
        const auto failed = AllPayments::newPaymentOfClass(QStringLiteral("PaymentOCRFailed"));
        QVERIFY(failed);
        fixture.setPayments({failed});
        fixture.host.selection = {failed};
        // The host's answer steers the command to swapping. Putting the payment into the binder is
        // then up to the host: this one just records it, so the binder still holds the failed scan
        // alone.
        fixture.host.failedScanShown = true;
        const auto payment = fixture.commands.newPayment(QStringLiteral("QRMANUAL"));
        QVERIFY(payment);
        QCOMPARE(payment->className(), QStringLiteral("PaymentQRMANUAL"));
        QCOMPARE(fixture.host.swapped, PaymentList{payment});
        // No row added and nothing deselected: the form puts the payment in the failed scan's place.
        QCOMPARE(fixture.document.allPayments(), PaymentList{failed});
        QVERIFY(!fixture.host.log.contains(QStringLiteral("deselect")));
        QVERIFY(fixture.host.added.isEmpty());
    }

    void salaryMarks_data()
    {
        QTest::addColumn<bool>("salary");
        QTest::addColumn<QList<int>>("before");
        QTest::addColumn<QList<int>>("after");
        // 0, 1 and 2 are incomplete, complete and exportable; marking as salary adds six and
        // unmarking takes it away, so completeness and export flag survive.
        QTest::newRow("mark") << true << QList<int>{0, 1, 2} << QList<int>{6, 7, 8};
        QTest::newRow("unmark") << false << QList<int>{6, 7, 8} << QList<int>{0, 1, 2};
        // Only the 6 changes, to 0. The 1 is no salary payment and must not have six taken off.
        QTest::newRow("unmark a mixed selection") << false << QList<int>{6, 1} << QList<int>{0, 1};
        QTest::newRow("marked again") << true << QList<int>{6, 7, 8} << QList<int>{6, 7, 8};
    }
    void salaryMarks()
    {
        QFETCH(bool, salary);
        QFETCH(QList<int>, before);
        QFETCH(QList<int>, after);
        PaymentCommandsFixture fixture;
        PaymentList payments;
        for (int status : before)
            payments << paymentCommandsPayment("PaymentCH", status);
        // A kind without salaries is left as it is, whatever is selected with it.
        const auto sepa = paymentCommandsPayment("PaymentSEPA", 1);
        fixture.setPayments(payments + PaymentList{sepa});
        fixture.host.selection = payments + PaymentList{sepa};

        // True means that the command acted on the selection, not that something changed: the row
        // "marked again" expects it too.
        QVERIFY(fixture.commands.markAsSalary(salary));
        QCOMPARE(paymentCommandsStatuses(payments), after);
        QCOMPARE(sepa->status().value_or(-1), 1);
        for (qsizetype i = 0; i < payments.size(); ++i) {
            QVERIFY(fixture.filedUnderStatus(payments.at(i), after.at(i)));
            // The old entry in the index must be gone as well, or the payment would be found under
            // two statuses. Payments whose status stays the same are left out, since there the old
            // and the new entry are one.
            if (before.at(i) != after.at(i)) {
                QVERIFY(!fixture.filedUnderStatus(payments.at(i), before.at(i)));
                QCOMPARE(payments.at(i)->isSalary(), salary);
            }
        }
        // The report covers the whole selection including the untouched SEPA payment: three
        // payments plus one give changed:4.
        QVERIFY(fixture.host.log.contains(QStringLiteral("changed:%1").arg(payments.size() + 1)));
        const bool changed = before != after;
        // Marking payments that are marked already leaves no empty step on the undo stack.
        QCOMPARE(fixture.document.undoStack().count(), changed ? 1 : 0);
        if (!changed)
            return;

        fixture.document.undoStack().undo();
        QCOMPARE(paymentCommandsStatuses(payments), before);
        for (qsizetype i = 0; i < payments.size(); ++i)
            QVERIFY(fixture.filedUnderStatus(payments.at(i), before.at(i)));
        fixture.document.undoStack().redo();
        QCOMPARE(paymentCommandsStatuses(payments), after);
    }

    void salaryMarksActOnTheCurrentPaymentsOnly_data()
    {
        // The list is passed as an int, which Qt Test can store without a type declaration for the
        // enum, and is cast back below.
        QTest::addColumn<int>("shown");
        QTest::newRow("archives") << int(ZVNPaymentCommandsHost::ShownList::Archived);
        QTest::newRow("statements") << int(ZVNPaymentCommandsHost::ShownList::Other);
    }
    void salaryMarksActOnTheCurrentPaymentsOnly()
    {
        QFETCH(int, shown);
        PaymentCommandsFixture fixture;
        const auto payment = paymentCommandsPayment("PaymentCH", 1);
        fixture.setPayments({payment});
        fixture.host.selection = {payment};
        fixture.host.shown = ZVNPaymentCommandsHost::ShownList(shown);
        QVERIFY(!fixture.commands.markAsSalary(true));
        QCOMPARE(payment->status().value_or(-1), 1);
        QVERIFY(fixture.host.log.isEmpty());
        QCOMPARE(fixture.document.undoStack().count(), 0);
    }

    void barring_data()
    {
        QTest::addColumn<bool>("bar");
        QTest::addColumn<QList<int>>("before");
        QTest::addColumn<QList<int>>("after");
        QTest::addColumn<int>("countedBefore"); // of the selected archived payments, under 2025 and CHF
        QTest::addColumn<int>("countedAfter");
        // Barring adds two: 12 becomes 14 and 13 becomes 15, so unbarring can find the way back
        // for each. Status 2 is left alone though the payment is archived. All three count at
        // first; the two barred ones drop out, which leaves 1.
        QTest::newRow("bar 12, 13 and 2") << true << QList<int>{12, 13, 2} << QList<int>{14, 15, 2} << 3 << 1;
        QTest::newRow("unbar 14 and 15")
            << false << QList<int>{14, 15, 12} << QList<int>{12, 13, 12} << 1 << 3;
        QTest::newRow("bar the barred") << true << QList<int>{14, 15} << QList<int>{14, 15} << 0 << 0;
        QTest::newRow("unbar 14") << false << QList<int>{14} << QList<int>{12} << 0 << 1;
    }
    void barring()
    {
        QFETCH(bool, bar);
        QFETCH(QList<int>, before);
        QFETCH(QList<int>, after);
        QFETCH(int, countedBefore);
        QFETCH(int, countedAfter);
        PaymentCommandsFixture fixture;
        PaymentList payments;
        // The order number 7 makes the payments archived, so the statuses are kept as given and
        // not recomputed.
        for (int status : before)
            payments << paymentCommandsPayment("PaymentCH", status, 7);
        fixture.setPayments(payments);
        fixture.host.selection = payments;
        fixture.host.shown = ZVNPaymentCommandsHost::ShownList::Archived;
        // Reads the counters anew at each call, so it can follow the barring, the undo and the
        // redo. The payments share a date in 2025 and the currency CHF, which is why both counters
        // must show the same number.
        const auto counts = [&fixture] {
            const auto& items = fixture.document.zvnData().itemsForGraphs();
            return QPair<int, int>(int(items.paymentsYear.value(QStringLiteral("2025"))),
                                   int(items.currency.value(QStringLiteral("CHF"))));
        };
        QCOMPARE(counts(), qMakePair(countedBefore, countedBefore));

        QVERIFY(fixture.commands.setBarred(bar));
        QCOMPARE(paymentCommandsStatuses(payments), after);
        QCOMPARE(counts(), qMakePair(countedAfter, countedAfter));
        for (qsizetype i = 0; i < payments.size(); ++i)
            QVERIFY(fixture.filedUnderStatus(payments.at(i), after.at(i)));
        // The graphs are redrawn once, changed or not.
        QCOMPARE(fixture.host.log.count(QStringLiteral("graphs")), 1);
        if (before == after) {
            QCOMPARE(fixture.document.undoStack().count(), 0);
            return;
        }
        // The counters have to follow the undo too. If just the statuses went back, the graphs
        // would go on leaving out payments that are no longer barred.
        fixture.document.undoStack().undo();
        QCOMPARE(paymentCommandsStatuses(payments), before);
        QCOMPARE(counts(), qMakePair(countedBefore, countedBefore));
        fixture.document.undoStack().redo();
        QCOMPARE(paymentCommandsStatuses(payments), after);
        QCOMPARE(counts(), qMakePair(countedAfter, countedAfter));
    }

    void barringActsOnTheArchivesOnly()
    {
        // The host shows the current list by default, so the archived payment is selected but in
        // the wrong list, and the command must refuse without a call to the host.
        PaymentCommandsFixture fixture;
        const auto payment = paymentCommandsPayment("PaymentCH", 12, 3);
        fixture.setPayments({payment});
        fixture.host.selection = {payment};
        QVERIFY(!fixture.commands.setBarred(true));
        QCOMPARE(payment->status().value_or(-1), 12);
        QVERIFY(fixture.host.log.isEmpty());
    }

    // Clearing the accounting-export mark: archived payments go back to exported (barred ones to barred),
    // a current payment loses only the mark; one undo step puts marks and statuses back.
    void accountingMarkClearing_data()
    {
        QTest::addColumn<bool>("archived");
        QTest::addColumn<QList<int>>("before");
        QTest::addColumn<QList<int>>("after");
        // 13 and 15 are the exported and the barred status with the accounting mark, one above 12
        // and 14; clearing takes that one off and leaves the barring.
        QTest::newRow("archived 13 and barred 15") << true << QList<int>{13, 15} << QList<int>{12, 14};
        QTest::newRow("archived, already allowed") << true << QList<int>{12} << QList<int>{12};
        QTest::newRow("current payment keeps its status") << false << QList<int>{2} << QList<int>{2};
    }
    void accountingMarkClearing()
    {
        QFETCH(bool, archived);
        QFETCH(QList<int>, before);
        QFETCH(QList<int>, after);
        PaymentCommandsFixture fixture;
        PaymentList payments;
        for (int status : before) {
            auto payment = paymentCommandsPayment("PaymentCH", status, archived ? 7 : 0);
            // The mark 3 stands on payments whose status says so and on the current one. An
            // archived payment of status 12 gets 0, which makes the row without a change.
            payment->setIsAccExported(status == 13 || status == 15 || !archived ? 3 : 0);
            payments << payment;
        }
        fixture.setPayments(payments);
        fixture.host.selection = payments;
        fixture.host.shown = archived ? ZVNPaymentCommandsHost::ShownList::Archived
                                      : ZVNPaymentCommandsHost::ShownList::Current;
        const auto marks = [&payments] {
            QList<int> values;
            for (const auto& payment : payments)
                values << payment->isAccExported().value_or(-1);
            return values;
        };
        const QList<int> marksBefore = marks();
        QVERIFY(fixture.commands.allowAccountingExport());
        QCOMPARE(paymentCommandsStatuses(payments), after);
        QCOMPARE(marks(), QList<int>(payments.size(), 0));
        for (qsizetype i = 0; i < payments.size(); ++i)
            QVERIFY(fixture.filedUnderStatus(payments.at(i), after.at(i)));
        // The marks decide whether something changed, not the statuses: the current payment keeps
        // status 2 and yet loses its mark, and that needs an undo step.
        const bool changed = marksBefore != marks();
        QCOMPARE(fixture.document.undoStack().count(), changed ? 1 : 0);
        if (!changed)
            return;
        fixture.document.undoStack().undo();
        QCOMPARE(paymentCommandsStatuses(payments), before);
        QCOMPARE(marks(), marksBefore);
        // Nothing selected, or another tab: nothing done.
        fixture.host.selection.clear();
        QVERIFY(!fixture.commands.allowAccountingExport());
        fixture.host.selection = payments;
        fixture.host.shown = ZVNPaymentCommandsHost::ShownList::Other;
        QVERIFY(!fixture.commands.allowAccountingExport());
        QCOMPARE(fixture.document.undoStack().count(), 1);
    }

    void exportFlag_data()
    {
        QTest::addColumn<bool>("flag");
        QTest::addColumn<int>("selected");
        QTest::newRow("flag one") << true << 1;
        QTest::newRow("flag three") << true << 3;
        QTest::newRow("unflag three") << false << 3;
    }
    void exportFlag()
    {
        QFETCH(bool, flag);
        QFETCH(int, selected);
        PaymentCommandsFixture fixture;
        // The payment starts in the state opposite to the one asked for, complete before flagging
        // and exportable before unflagging, so that both directions change something.
        const auto complete = paymentCommandsPayment("PaymentCH", flag ? 1 : 2);
        QVERIFY2(complete->isCompletedWithoutChanges(), "the fixture payment should be complete");
        // The accounting mark has to be reset to 0 by flagging and by unflagging, and undo has to
        // bring the 3 back.
        complete->setIsAccExported(3);
        const auto incomplete = paymentCommandsPayment("PaymentCH", 0);
        const auto archived = paymentCommandsPayment("PaymentCH", 13, 4);
        archived->setIsAccExported(3);
        const PaymentList payments = {complete, incomplete, archived};
        fixture.setPayments(payments);
        // With one selected the command gets just the complete payment; with three the incomplete
        // and the archived one are in the selection too and must come through unchanged.
        fixture.host.selection = payments.mid(0, selected);
        const QList<int> statusesBefore = paymentCommandsStatuses(payments);
        PaymentCommandsPosts posts({QStringLiteral("ZVNAccountsBalancesShouldBeUpdatedNotification")});

        QVERIFY(flag ? fixture.commands.flagForExport() : fixture.commands.unFlagForExport());
        // The backup is written first; the editing ends only for a single selection.
        QCOMPARE(fixture.host.log.first(), QStringLiteral("backup"));
        QCOMPARE(fixture.host.log.contains(QStringLiteral("resign")), selected == 1);
        QCOMPARE(complete->isExportable(), flag);
        QCOMPARE(complete->status().value_or(-1),
                 flag ? int(PaymentStatus::Exportable) : int(PaymentStatus::Complete));
        QVERIFY(fixture.filedUnderStatus(complete, complete->status().value_or(-1)));
        QCOMPARE(complete->isAccExported().value_or(-1), 0);
        // An incomplete payment cannot be flagged; an archived one keeps its marks.
        QVERIFY(!incomplete->isExportable());
        QCOMPARE(incomplete->status().value_or(-1), 0);
        QCOMPARE(archived->status().value_or(-1), 13);
        QCOMPARE(archived->isAccExported().value_or(-1), 3);
        QVERIFY(!archived->isExportable());
        // The balances are announced when payments are flagged and not when flags are taken away.
        QCOMPARE(posts.counts.value(QStringLiteral("ZVNAccountsBalancesShouldBeUpdatedNotification")),
                 flag ? 1 : 0);

        fixture.document.undoStack().undo();
        QCOMPARE(paymentCommandsStatuses(payments), statusesBefore);
        QCOMPARE(complete->isExportable(), !flag);
        QCOMPARE(complete->isAccExported().value_or(-1), 3);
        QVERIFY(fixture.filedUnderStatus(complete, statusesBefore.first()));
    }

    // A payment the export could not take is not marked, whichever way the flag is asked for, and the
    // window hears which and why; the others of the selection are marked as asked.
    void exportFlagRefusedWhereTheExportCannotTake_data()
    {
        QTest::addColumn<QString>("change");
        // Picks the entry point: false goes through the menu command and the selection, true hands
        // the payments over directly. Both must apply the same refusal.
        QTest::addColumn<bool>("given");
        QTest::addColumn<QString>("mentions");
        QTest::newRow("no clearing, menu") << "benClearing=null" << false << "IBAN";
        QTest::newRow("no clearing, Alt-click") << "benClearing=null" << true << "IBAN";
        QTest::newRow("clearing unknown to the directory, menu") << "clearing762" << false << "762";
        // The expected text is the field's localized title, so the row holds in whichever language
        // the tests run.
        QTest::newRow("no amount, menu")
            << "amount=0" << false
            << localizedStringFromTable(QStringLiteral("LocalizedSlipFieldTitles"), QStringLiteral("amount"));
        QTest::newRow("complete, menu") << "" << false << "";
    }
    void exportFlagRefusedWhereTheExportCannotTake()
    {
        QFETCH(QString, change);
        QFETCH(bool, given);
        QFETCH(QString, mentions);
        PaymentCommandsFixture fixture;
        const auto other = paymentCommandsPayment("PaymentCH", 1);
        const auto payment = paymentCommandsPayment("PaymentCH", 1);
        payment->setBenName(QStringLiteral("Garage Beispiel"));
        if (change == QLatin1String("benClearing=null"))
            payment->setBenClearing(QString());
        else if (change == QLatin1String("clearing762")) {
            // The bank's name and address are emptied so that the clearing number is all that is
            // left of the bank, and the refusal must name it.
            payment->setBenClearing(QStringLiteral("762"));
            payment->setBankName(QString());
            payment->setBankZip(QString());
            payment->setBankCity(QString());
        } else if (change == QLatin1String("amount=0"))
            payment->setAmount(Decimal(0));
        fixture.setPayments({other, payment});
        // The fields were changed after the status had been set, so it is recomputed before the
        // command reads the payment.
        payment->updateStatus();
        fixture.host.selection = {other, payment};

        if (given)
            fixture.commands.setExportFlagOfPayments(true, {other, payment});
        else
            QVERIFY(fixture.commands.flagForExport());
        const bool refused = !change.isEmpty();
        QVERIFY(other->isExportable());
        QCOMPARE(other->status().value_or(-1), int(PaymentStatus::Exportable));
        QCOMPARE(payment->isExportable(), !refused);
        QCOMPARE(payment->isStatusExportable(), !refused);
        QCOMPARE(fixture.host.refused.size(), refused ? 1 : 0);
        if (refused) {
            QVERIFY2(fixture.host.refused.first().contains(QStringLiteral("Garage Beispiel")),
                     qPrintable(fixture.host.refused.first()));
            QVERIFY2(fixture.host.refused.first().contains(mentions),
                     qPrintable(fixture.host.refused.first()));
        }
        // Unflagging is never refused.
        fixture.host.refused.clear();
        fixture.host.selection = {payment};
        QVERIFY(fixture.commands.unFlagForExport());
        QVERIFY(!payment->isExportable());
        QVERIFY(fixture.host.refused.isEmpty());
    }

    void exportFlagWithNothingSelectedDoesNothing()
    {
        PaymentCommandsFixture fixture;
        fixture.setPayments({paymentCommandsPayment("PaymentCH", 1)});
        PaymentCommandsPosts posts({QStringLiteral("ZVNAccountsBalancesShouldBeUpdatedNotification")});
        QVERIFY(!fixture.commands.flagForExport());
        QVERIFY(!fixture.commands.unFlagForExport());
        QVERIFY(fixture.host.log.isEmpty());
        QVERIFY(posts.counts.isEmpty());
        QCOMPARE(fixture.document.undoStack().count(), 0);
    }

    void exportFlagOfGivenPayments()
    {
        PaymentCommandsFixture fixture;
        const auto one = paymentCommandsPayment("PaymentCH", 2);
        const auto two = paymentCommandsPayment("PaymentCH", 2);
        fixture.setPayments({one, two});
        fixture.host.selection = {one};
        // The list handed over counts, not the selection: payment one is selected and keeps its
        // flag, two is not selected and loses it. Since this is not the menu command, neither a
        // backup nor the end of editing is asked for.
        fixture.commands.setExportFlagOfPayments(false, {two});
        QVERIFY(one->isExportable());
        QVERIFY(!two->isExportable());
        QVERIFY(!fixture.host.log.contains(QStringLiteral("backup")));
        QVERIFY(!fixture.host.log.contains(QStringLiteral("resign")));
    }

    void debitAndUndebit()
    {
        PaymentCommandsFixture fixture;
        auto bank = MyAccount::create();
        bank->setMyAccountName(QStringLiteral("Bank"));
        bank->setMyIBAN(QStringLiteral("CH9300762011623852957"));
        bank->setMyClearing(QStringLiteral("762"));
        fixture.document.zvnData().addAMyAccount(bank);
        const auto one = paymentCommandsPayment("PaymentCH", 0);
        const auto two = paymentCommandsPayment("PaymentCH", 0);
        const auto archived = paymentCommandsPayment("PaymentCH", 12, 2);
        archived->setMyAccountName(QStringLiteral("Old"));
        fixture.setPayments({one, two, archived});
        fixture.host.selection = {one, two, archived};
        // Debiting below relies on the account being recognised as a bank account, so a failure
        // here points to the setup and not to the command.
        QVERIFY(fixture.document.isMyAccountABankAccount(QStringLiteral("Bank")));
        PaymentCommandsPosts posts({QStringLiteral("ZVNMyAccountHasChangedNotification")});
        // The value is irrelevant; its address serves as a sender that the posted notification can
        // be compared with.
        const int sender = 0;

        fixture.commands.debitSelectedPayments(QStringLiteral("Bank"), &sender);
        QCOMPARE(one->myAccountName(), QStringLiteral("Bank"));
        QCOMPARE(two->myAccountName(), QStringLiteral("Bank"));
        // Selected with the others, the archived payment still keeps its own account.
        QCOMPARE(archived->myAccountName(), QStringLiteral("Old"));
        QCOMPARE(posts.counts.value(QStringLiteral("ZVNMyAccountHasChangedNotification")), 1);
        QCOMPARE(posts.objects.value(QStringLiteral("ZVNMyAccountHasChangedNotification")), &sender);
        // The binder's own lookup by account has to find the payment too, not just the payment's
        // field.
        QVERIFY(
            fixture.document.zvnData().paymentsDebitedFromMyAccount(QStringLiteral("Bank")).contains(one));

        fixture.commands.doNotDebitSelectedPayments(&sender);
        QVERIFY(one->myAccountName().isEmpty());
        QVERIFY(two->myAccountName().isEmpty());
        QCOMPARE(archived->myAccountName(), QStringLiteral("Old"));
        // The count goes on from the debiting, so 2 means one more post for both payments
        // together.
        QCOMPARE(posts.counts.value(QStringLiteral("ZVNMyAccountHasChangedNotification")), 2);

        // Undo goes backwards: the first brings back the account that was removed last, the second
        // takes the debiting away and leaves the field empty as at the start.
        fixture.document.undoStack().undo();
        QCOMPARE(one->myAccountName(), QStringLiteral("Bank"));
        fixture.document.undoStack().undo();
        QVERIFY(one->myAccountName().isEmpty());
    }

    // --- The window
    // ------------------------------------------------------------------------------------------

    void toolbarMakesTheSlipTypesOfTheCurrentPayments()
    {
        PaymentCommandsWindowFixture fixture;
        QToolBar& toolbar = fixture.controller().toolbar();
        for (const char* identifier : {"QRMANUAL", "CH", "ISO", "SEPA"}) {
            QAction* item = fixture.menus().toolbarItem(QString::fromLatin1(identifier));
            QVERIFY2(item, identifier);
            QVERIFY(toolbar.actions().contains(item));
            // A key without a translation shows as the key itself, such as tbShortCH, so a text
            // equal to it would mean a missing entry.
            QVERIFY(!item->text().isEmpty() && item->text() != QStringLiteral("tbShort") + identifier);
            item->trigger();
            const auto payment = fixture.document.currentPaymentsArray().last();
            QCOMPARE(payment->className(), QStringLiteral("Payment") + identifier);
            // Each new payment replaces the one selected in the round before.
            QCOMPARE(fixture.current()->selectedPayments(), PaymentList{payment});
        }
        QCOMPARE(fixture.document.currentPaymentsArray().size(), 4);
        QVERIFY(!toolbar.isHidden());
        // The slip items belong to the current payments' tab: the archives' toolbar has its own items.
        const auto slipItemsShown = [&] {
            // Adding the bool from contains() counts one for each item found on the toolbar, so 4
            // means that each of the slip items is there.
            int shown = 0;
            for (const char* identifier : {"QRMANUAL", "CH", "ISO", "SEPA"})
                shown +=
                    toolbar.actions().contains(fixture.menus().toolbarItem(QString::fromLatin1(identifier)));
            return shown;
        };
        fixture.controller().tabsController().selectTag(ZVNTabViewController5::donePaymentsTag);
        QCOMPARE(slipItemsShown(), 0);
        fixture.controller().tabsController().selectTag(ZVNTabViewController5::currentPaymentsTag);
        QVERIFY(!toolbar.isHidden());
        QCOMPARE(slipItemsShown(), 4);
    }

    // Each item shows an image that resolves (the desktop theme's or ours) above its text, with its tooltip.
    void toolbarItemsShowAnImageAboveTheirText_data()
    {
        QTest::addColumn<QString>("identifier");
        QTest::addColumn<QString>("labelKey");
        QTest::addColumn<QString>("tooltipKey");
        QTest::newRow("QR-bill") << "QRMANUAL"
                                 << "tbShortQRMANUAL"
                                 << "tooltipQRMANUAL";
        QTest::newRow("domestic") << "CH"
                                  << "tbShortCH"
                                  << "tooltipCH";
        QTest::newRow("abroad") << "ISO"
                                << "tbShortISO"
                                << "tooltipISO";
        QTest::newRow("SEPA") << "SEPA"
                              << "tbShortSEPA"
                              << "tooltipSEPA";
        QTest::newRow("flag") << "ValidateDTAEZAGExport"
                              << "tbShortFlagForExport"
                              << "tooltipFlagForExport";
        QTest::newRow("export") << "DTAEZAGExport"
                                << "tbShortDTAEZAGExport"
                                << "tooltipDTAEZAGExport";
    }
    void toolbarItemsShowAnImageAboveTheirText()
    {
        QFETCH(QString, identifier);
        QFETCH(QString, labelKey);
        QFETCH(QString, tooltipKey);
        PaymentCommandsWindowFixture fixture;
        QToolBar& toolbar = fixture.controller().toolbar();
        QCOMPARE(toolbar.toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
        QAction* item = fixture.menus().toolbarItem(identifier);
        QVERIFY(item);
        QVERIFY(toolbar.actions().contains(item));
        // A pixmap is drawn instead of asking the icon whether it is null, because an icon can
        // have an engine and still resolve to no picture.
        QVERIFY(!item->icon().pixmap(QSize(24, 24)).isNull());
        QVERIFY(!item->icon().pixmap(QSize(48, 48)).isNull());
        // A missing key would show the key itself.
        QCOMPARE(item->text(), localizedToolbarString(labelKey));
        QVERIFY(item->text() != labelKey);
        QCOMPARE(item->toolTip(), localizedToolbarString(tooltipKey));
        QVERIFY(item->toolTip() != tooltipKey);
    }

    void toolbarKeepsItsOrderAndEnablesFlaggingForASelection()
    {
        PaymentCommandsWindowFixture fixture;
        QStringList shown;
        // Items without an identifier property show up as "space", so an unexpected separator in
        // the toolbar would break the comparison.
        for (QAction* action : fixture.controller().toolbar().actions())
            shown << (action->property("itemIdentifier").toString().isEmpty()
                          ? QStringLiteral("space")
                          : action->property("itemIdentifier").toString());
        // The current payments' default items.
        QCOMPARE(shown,
                 (QStringList{"SelectBinder", "NSToolbarFlexibleSpaceItem", "QRMANUAL", "CH", "ISO", "SEPA",
                              "NSToolbarSpaceItem", "ShowHideBillsWindow", "ValidateDTAEZAGExport", "DTAEZAGExport",
                              "NSToolbarFlexibleSpaceItem", "NSToolbarCustomizeToolbarItemIdentifier"}));

        QAction* flag = fixture.menus().toolbarItem(QStringLiteral("ValidateDTAEZAGExport"));
        QAction* sepa = fixture.menus().toolbarItem(QStringLiteral("SEPA"));
        // Nothing is selected yet. Making a payment selects it, so triggering the SEPA item is
        // enough to enable flagging, with no selection made by hand.
        QVERIFY(!flag->isEnabled());
        QVERIFY(sepa->isEnabled());
        sepa->trigger();
        const auto payment = fixture.document.currentPaymentsArray().last();
        QVERIFY(flag->isEnabled());
        fixture.current()->tableView()->clearSelection();
        QVERIFY(!flag->isEnabled());
        PaymentCommandsWindowFixture::select(fixture.current(), {payment});
        QVERIFY(flag->isEnabled());

        // While a slip form's correction sheet holds the window, no item runs.
        fixture.controller().setZvnWindowIsEnabled(false);
        for (const char* identifier : {"QRMANUAL", "ValidateDTAEZAGExport", "DTAEZAGExport"})
            QVERIFY2(!fixture.menus().toolbarItem(QString::fromLatin1(identifier))->isEnabled(), identifier);
        // trigger() does nothing on a disabled action, so the payment made above must remain the
        // only one.
        sepa->trigger();
        QCOMPARE(fixture.document.currentPaymentsArray().size(), 1);
        fixture.controller().setZvnWindowIsEnabled(true);
        QVERIFY(flag->isEnabled());
    }

    // Without a desktop theme the bundled copies stand in, drawn dark on a light palette and light on a dark
    // one; the slip types' own images are the same in both.
    void bundledIconsStandInForTheDesktopTheme_data()
    {
        QTest::addColumn<QString>("resource");
        QTest::addColumn<bool>("themed");
        QTest::newRow("export") << "IconDTAEZAGExport" << true;
        QTest::newRow("flag") << "IconValidateForExport" << true;
        const QStringList slips = {"IconQR",      "IconCC",  "IconIPI",     "IconSEPA", "IconBP",
                                   "IconBB",      "IconVP",  "IconVB",      "IconMP",   "IconEURO",
                                   "IconEUROREF", "IconEB",  "IconEBSWIFT", "IconEBCH", "IconEPP",
                                   "IconEPB",     "IconEPM", "IconGIP"};
        for (const QString& slip : slips)
            QTest::newRow(qPrintable(slip)) << slip << false;
    }
    void bundledIconsStandInForTheDesktopTheme()
    {
        QFETCH(QString, resource);
        QFETCH(bool, themed);
        QImage light, dark;
        {
            // Both images are rendered inside this block, as an icon may be resolved when it is
            // drawn; after it the desktop's theme would be back and could supply the picture
            // instead.
            PaymentCommandsNoIconTheme noTheme;
            light = ZVNWindowController::iconForResourceName(resource, false).pixmap(QSize(24, 24)).toImage();
            dark = ZVNWindowController::iconForResourceName(resource, true).pixmap(QSize(24, 24)).toImage();
        }
        QVERIFY(!light.isNull());
        QVERIFY(!dark.isNull());
        const auto lightness = paymentCommandsMeanLightness;
        // -1 would mean an image with no drawn pixels, which a null check does not notice.
        QVERIFY(lightness(light) >= 0);
        if (themed) {
            QVERIFY2(lightness(light) < 128, "a light palette takes the dark-drawn copy");
            // A gap of 30 on the lightness scale of 0 to 255 keeps two barely different drawings
            // from passing as a light and a dark one.
            QVERIFY2(lightness(dark) > lightness(light) + 30, "a dark palette takes the light-drawn copy");
        } else {
            QCOMPARE(dark, light);
        }
        // A name without a picture gives a null icon and no placeholder.
        QVERIFY(ZVNWindowController::iconForResourceName(QStringLiteral("IconNoSuchThing"), false).isNull());
    }

    // A switch of the desktop between a light and a dark palette redraws the bundled icons in the window.
    void toolbarIconsFollowTheWindowPalette()
    {
        // The theme is switched off before the window is built, so its icons are the bundled ones
        // from the start; declared first, it is also restored after the window is gone.
        PaymentCommandsNoIconTheme noTheme;
        PaymentCommandsWindowFixture fixture;
        QAction* flag = fixture.menus().toolbarItem(QStringLiteral("ValidateDTAEZAGExport"));
        QAction* qr = fixture.menus().toolbarItem(QStringLiteral("QRMANUAL"));
        QAction* exportAll = fixture.controller().exportPaymentsAction();
        const auto image = [](QAction* action) { return action->icon().pixmap(QSize(24, 24)).toImage(); };
        // Taken as images now, since the actions' icons are expected to be redrawn when the
        // palette changes.
        const QImage flagBefore = image(flag);
        const QImage qrBefore = image(qr);
        const QImage exportBefore = image(exportAll);

        QPalette dark = fixture.window->palette();
        dark.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2b));
        dark.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
        // Setting the palette sends the window a palette change event, the same kind it gets when
        // the desktop switches.
        fixture.window->setPalette(dark);
        QVERIFY(paymentCommandsMeanLightness(image(flag)) > paymentCommandsMeanLightness(flagBefore) + 30);
        QVERIFY(paymentCommandsMeanLightness(image(exportAll)) >
                paymentCommandsMeanLightness(exportBefore) + 30);
        QCOMPARE(image(qr), qrBefore);
        // Tag 19 is QRMANUAL; its menu entry has to show a picture after the switch too.
        QVERIFY(!fixture.menus().newPaymentMenuItem(19)->icon().pixmap(QSize(16, 16)).isNull());
    }

    void menuMakesEverySlipTypeFromItsTag()
    {
        PaymentCommandsWindowFixture fixture;
        // Counts the payments really created, since the number of enabled kinds can differ from
        // the number of tags.
        int made = 0;
        for (int tag = 1; tag <= ZVNPaymentCommands::slipTypesCount; ++tag) {
            QAction* item = fixture.menus().newPaymentMenuItem(tag);
            QVERIFY(item);
            QCOMPARE(item->data().toInt(), tag);
            // Titled from the toolbar table (a missing key would show the key itself).
            QVERIFY(!item->text().startsWith(QLatin1String("tbLong")));
            item->trigger();
            // A kind whose form is not built yet is listed but not offered: it makes nothing.
            QCOMPARE(fixture.document.currentPaymentsArray().size(), made + (item->isEnabled() ? 1 : 0));
            // Triggering a disabled item is part of the check: the count above must not move. The
            // rest is then skipped, because the last payment belongs to an earlier tag.
            if (!item->isEnabled())
                continue;
            ++made;
            QCOMPARE(fixture.document.currentPaymentsArray().last()->className(),
                     QStringLiteral("Payment") + ZVNPaymentCommands::identifierForTag(tag));
        }
        // Without a lower bound the loop would pass with each item disabled.
        QVERIFY(made >= 5);
        QCOMPARE(fixture.document.undoStack().count(), made);
    }

    void menuCommandsKeepTheSelectionAndUndo()
    {
        PaymentCommandsWindowFixture fixture;
        PaymentList current;
        for (int i = 0; i < 4; ++i)
            current << paymentCommandsPayment("PaymentCH", 1);
        fixture.document.zvnData().setAllPayments(current);
        // The payments went straight into the binder's data, so the tables have to be told before
        // rows can be looked up for selecting.
        fixture.controller().updateTableViews();
        // Payments 0 and 2 are chosen with a gap between them, so an action on a whole range would
        // hit payment 1, which is checked to stay complete.
        const PaymentList chosen = {current.at(0), current.at(2)};
        PaymentCommandsWindowFixture::select(fixture.current(), chosen);

        // Emitting aboutToShow stands in for opening the menu, where the items are brought up to
        // date; a command still disabled from before would do nothing on trigger.
        emit fixture.menus().paymentsMenu()->aboutToShow();
        fixture.menus().actionNamed(QStringLiteral("flagForExportAction"))->trigger();
        for (const auto& payment : chosen)
            QCOMPARE(payment->status().value_or(-1), int(PaymentStatus::Exportable));
        QCOMPARE(current.at(1)->status().value_or(-1), int(PaymentStatus::Complete));
        QCOMPARE(fixture.current()->selectedPayments(), chosen);

        emit fixture.menus().paymentsMenu()->aboutToShow();
        fixture.menus().actionNamed(QStringLiteral("markAsSalaryAction"))->trigger();
        // The export flag set before must survive the salary mark: 2 becomes 8 and not 7 or 6.
        for (const auto& payment : chosen)
            QCOMPARE(payment->status().value_or(-1), int(PaymentStatus::SalaryExportable));
        QCOMPARE(fixture.current()->selectedPayments(), chosen);
        // The list shows the new status.
        const int row = fixture.current()->model()->rowOfPayment(chosen.first().get());
        QCOMPARE(fixture.current()->model()->statusNumberForPayment(*chosen.first()), 8);
        QVERIFY(row >= 0);

        // Two commands, two steps: the first undo takes the salary mark off and the second the
        // export flag, from 8 to 2 to 1.
        fixture.document.undoStack().undo();
        fixture.document.undoStack().undo();
        for (const auto& payment : chosen)
            QCOMPARE(payment->status().value_or(-1), int(PaymentStatus::Complete));
    }

    void menuItemsFollowTheListShown()
    {
        PaymentCommandsWindowFixture fixture;
        const auto open = paymentCommandsPayment("PaymentCH", 0);
        const auto sent = paymentCommandsPayment("PaymentCH", 12, 5);
        fixture.document.zvnData().setAllPayments({open, sent});
        fixture.controller().updateTableViews();
        QMenu* menu = fixture.menus().paymentsMenu();
        // The menu is refreshed before each query, so the answers below follow the selection and
        // tab at that moment.
        const auto enabled = [&fixture, menu](const char* name) {
            emit menu->aboutToShow();
            return fixture.menus().actionNamed(QString::fromLatin1(name))->isEnabled();
        };
        QVERIFY(!enabled("flagForExportAction")); // nothing selected
        PaymentCommandsWindowFixture::select(fixture.current(), {open});
        QVERIFY(enabled("flagForExportAction"));
        QVERIFY(enabled("markAsSalaryAction"));
        QVERIFY(!enabled("barSelectedPaymentsAction"));

        fixture.controller().tabsController().selectTag(ZVNTabViewController5::donePaymentsTag);
        // Each tab has a table and a selection of its own, so the archived payment is selected in
        // the archives' view after the switch.
        PaymentCommandsWindowFixture::select(fixture.done(), {sent});
        QVERIFY(enabled("barSelectedPaymentsAction"));
        QVERIFY(!enabled("markAsSalaryAction"));
        fixture.menus().actionNamed(QStringLiteral("barSelectedPaymentsAction"))->trigger();
        // Barring takes 12 to 14 here as in the command test, and the selection has to last so
        // that unbarring finds the same payment.
        QCOMPARE(sent->status().value_or(-1), int(PaymentStatus::Refused));
        QCOMPARE(fixture.done()->selectedPayments(), PaymentList{sent});
        QVERIFY(enabled("unBarSelectedPaymentsAction"));
        fixture.menus().actionNamed(QStringLiteral("unBarSelectedPaymentsAction"))->trigger();
        QCOMPARE(sent->status().value_or(-1), int(PaymentStatus::Exported));

        // A new payment made from the menu on the archives tab is shown in the current payments.
        fixture.menus()
            .newPaymentMenuItem(ZVNPaymentCommands::tagForIdentifier(QStringLiteral("CH")))
            ->trigger();
        // The archives' tab was still open, so the command must switch the tab itself, or the new
        // payment would be selected in a hidden table.
        QVERIFY(fixture.controller().isCurrentPaymentsViewSelected());
        QCOMPARE(fixture.current()->selectedPayments(),
                 PaymentList{fixture.document.currentPaymentsArray().last()});
    }

    void debitMenuListsTheOwnAccounts()
    {
        PaymentCommandsWindowFixture fixture;
        auto bank = MyAccount::create();
        bank->setMyAccountName(QStringLiteral("Bank"));
        bank->setMyIBAN(QStringLiteral("CH9300762011623852957"));
        bank->setMyClearing(QStringLiteral("762"));
        fixture.document.zvnData().addAMyAccount(bank);
        const auto payment = paymentCommandsPayment("PaymentCH", 0);
        fixture.document.zvnData().setAllPayments({payment});
        fixture.controller().updateTableViews();
        PaymentCommandsWindowFixture::select(fixture.current(), {payment});
        emit fixture.menus().paymentsMenu()->aboutToShow();
        QMenu* debit = fixture.menus().debitMenu();
        // The item is looked up by object name, made of debitFrom: and the account's name, so
        // nothing depends on its position.
        QAction* item = debit->findChild<QAction*>(QStringLiteral("debitFrom:Bank"));
        QVERIFY(item);
        item->trigger();
        QCOMPARE(payment->myAccountName(), QStringLiteral("Bank"));
        fixture.menus().actionNamed(QStringLiteral("doNotDebitSelectedPaymentsAction"))->trigger();
        QVERIFY(payment->myAccountName().isEmpty());
    }

    // An inactive own account is offered neither for debiting nor for copying; the separators the user put
    // between the accounts stay in both menus, and a copied account reaches the clipboard whole.
    void ownAccountsMenusLeaveOutInactiveAccounts()
    {
        PaymentCommandsWindowFixture fixture;
        ZVNData& data = fixture.document.zvnData();
        // Old sits between the two active accounts, so leaving it out must close the gap without
        // moving the separator or Savings.
        for (const char* name : {"Main", "Old", "Savings"}) {
            auto account = MyAccount::create();
            account->setMyAccountName(QString::fromLatin1(name));
            account->setMyIBAN(QStringLiteral("CH9300762011623852957"));
            account->setIsInactive(QLatin1String(name) == QLatin1String("Old"));
            data.allMyAccounts().append(account);
        }
        // The accounts were appended to the list directly, so they are indexed before
        // myAccountWithName() is asked for Savings further down.
        data.indexMyAccounts(data.allMyAccounts());
        // The stored menu list still names Old: it holds the order and the separators, and whether
        // an account is offered has to be decided from the account's own inactive mark.
        data.setAllMyAccountsMenuItems(
            {{false, QStringLiteral("Main"), QStringLiteral("debitSelectedPayments:")},
             {true, {}, {}},
             {false, QStringLiteral("Old"), QStringLiteral("debitSelectedPayments:")},
             {false, QStringLiteral("Savings"), QStringLiteral("debitSelectedPayments:")}});
        const auto shown = [](QMenu* menu) {
            QStringList items;
            for (QAction* action : menu->actions())
                items << (action->isSeparator() ? QStringLiteral("-") : action->text());
            return items;
        };
        QCOMPARE(shown(fixture.menus().debitMenu()), (QStringList{"Main", "-", "Savings"}));
        QMenu* clipboard = fixture.menus().clipboardMenu();
        QCOMPARE(shown(clipboard), (QStringList{"Main", "-", "Savings"}));
        emit fixture.menus().paymentsMenu()->aboutToShow();
        QVERIFY(clipboard->menuAction()->isEnabled());
        // The last entry is Savings, as Old has dropped out.
        clipboard->actions().last()->trigger();
        const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
        QVERIFY(copied);
        // The account's own format has to be on the clipboard beside the plain text, which is
        // compared next. When the format is missing, the message lists what was found instead.
        QVERIFY2(copied->hasFormat(QStringLiteral("ZVNPastboardTypeMyAccount")),
                 qPrintable(copied->formats().join(QLatin1Char(',')) + QLatin1Char(' ') + copied->text()));
        QCOMPARE(copied->text(), data.myAccountWithName(QStringLiteral("Savings"))->exportDescription());
    }
};

ZV_TEST_CLASS(PaymentCommands)
#include "tst_PaymentCommands.moc"
