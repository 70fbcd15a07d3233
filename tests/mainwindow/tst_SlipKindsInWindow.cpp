// A binder with one payment of every kind the "New Payment" menu offers, in the real main window
// (off-screen): clicking each row shows that kind's own form; every control of the older slips' forms is
// a tagged control of its form; values typed into them, and a country and currency chosen on the foreign
// postal form, reach the payment.
#include "SlipFormField.h"
#include "TestMain.h"
#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "mainwindow/PaymentsTableModel.h"
#include "mainwindow/ZVNPaymentCommands.h"
#include "mainwindow/ZVNSlipContainer.h"
#include "mainwindow/ui/PaymentsTableView.h"
#include "mainwindow/ui/ZVNSlipContainerView.h"
#include "mainwindow/ui/ZVNTableView.h"
#include "mainwindow/ui/ZVNWindow.h"
#include "mainwindow/ui/ZVNWindowController.h"
#include "model/AllPayments.h"
#include "model/Payment.h"
#include "preferences/ZVNAppsPreferences.h"
#include "rules/EzagSpecsForForeignPayments.h"
#include "slips/ui/ZVNFormatterCorrectionDialog.h"
#include "slips/ui/ZVNPaperSlipView.h"
#include "slips/ui/ZVNSlipBoxWidget.h"
#include "slips/ui/ZVNSlipTag.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>

namespace {

struct SlipKindsFixture
{
    QTemporaryDir folder;
    std::unique_ptr<ZVNAppsPreferences> preferences;
    std::unique_ptr<ZVNWindow> window;
    std::unique_ptr<ZVNDocument> document;
    QHash<QString, std::shared_ptr<Payment>> byKind;

    SlipKindsFixture()
    {
        preferences = std::make_unique<ZVNAppsPreferences>(folder.filePath(QStringLiteral("prefs")));
        window = ZVNWindowController::createMainWindow(*preferences);
        document = std::make_unique<ZVNDocument>();
        document->setFileURL(folder.filePath(QStringLiteral("Kinds.ZVda")));
        PaymentList payments;
        for (int tag = 1; tag <= ZVNPaymentCommands::slipTypesCount; ++tag) {
            const QString kind = ZVNPaymentCommands::identifierForTag(tag);
            auto payment = AllPayments::newPaymentOfClass(QStringLiteral("Payment") + kind);
            payment->setValueForKey(QStringLiteral("benName"), QStringLiteral("Payee ") + kind);
            byKind.insert(kind, payment);
            payments << payment;
        }
        document->zvnData().setAllPayments(payments);
        controller().setDocument(document.get());
    }

    ZVNWindowController& controller() const { return *window->controller(); }
    ZVNSlipContainer& container() const { return controller().slipContainerView().container(); }
    PaymentsTableView* list() const
    {
        return qobject_cast<PaymentsTableView*>(controller().currentPaymentsVC());
    }
    ZVNSlipFormWidget* form() const
    {
        ZVNSlipBoxWidget* box = controller().slipContainerView().box(ZVNSlipContainer::List::Current);
        return box ? box->contentView() : nullptr;
    }
    void clickRow(const std::shared_ptr<Payment>& payment) const
    {
        ZVNTableView* table = list()->tableView();
        const int row = list()->model()->rowOfPayment(payment.get());
        QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier,
                          table->visualRect(table->model()->index(row, 0)).center());
    }
    QLineEdit* field(const QString& identifier) const
    {
        return slipFormField(form(), container().currentController(), identifier);
    }
    // Types into the field and leaves it with Tab, as a user does.
    bool typeAndLeave(const QString& identifier, const QString& text) const
    {
        QLineEdit* line = field(identifier);
        if (!line)
            return false;
        line->setFocus(Qt::MouseFocusReason);
        line->selectAll();
        QTest::keyClicks(line, text);
        QTest::keyClick(line, Qt::Key_Tab);
        return true;
    }
    bool show()
    {
        window->resize(1280, 860);
        window->show();
        window->activateWindow();
        return QTest::qWaitForWindowExposed(window.get()) && QTest::qWaitForWindowActive(window.get());
    }
};

const QStringList kOlderSlips{"BP",  "BB",  "EUROREF", "VP",  "EURO",    "MP",
                              "EPM", "EPP", "EPB",     "GIP", "EBSWIFT", "EB"};

} // namespace

class TestSlipKindsInWindow : public QObject
{
    Q_OBJECT

private slots:
    // Each row shows the form of its own kind, filled from it; the older slips' controls are all tagged.
    void everyRowShowsItsOwnForm()
    {
        SlipKindsFixture fixture;
        QVERIFY(fixture.show());
        for (int tag = 1; tag <= ZVNPaymentCommands::slipTypesCount; ++tag) {
            const QString kind = ZVNPaymentCommands::identifierForTag(tag);
            fixture.clickRow(fixture.byKind.value(kind));
            QTRY_COMPARE(fixture.container().currentSlipKey(), kind);
            ZVNSlipFormWidget* form = fixture.form();
            QVERIFY2(form && form->isVisible(), qPrintable(kind));
            QVERIFY2(fixture.container().currentController()->nibName() != QLatin1String("SlipGeneric"),
                     qPrintable(kind));
            QLineEdit* name = fixture.field(QStringLiteral("benName"));
            QVERIFY2(name && name->text() == QStringLiteral("Payee ") + kind, qPrintable(kind));
            if (!kOlderSlips.contains(kind))
                continue;
            QVERIFY2(qobject_cast<ZVNPaperSlipView*>(form), qPrintable(kind));
            // With ZV_SCREENSHOT_DIR set, a picture of each of these forms in the window.
            if (const QString folder = qEnvironmentVariable("ZV_SCREENSHOT_DIR"); !folder.isEmpty())
                fixture.window->grab().save(QDir(folder).filePath(QStringLiteral("slip-%1.png").arg(kind)));
            for (QWidget* control : form->findChildren<QWidget*>()) {
                const bool input = qobject_cast<QLineEdit*>(control) || qobject_cast<QComboBox*>(control) ||
                                   qobject_cast<QCheckBox*>(control);
                if (!input || qobject_cast<QComboBox*>(control->parentWidget()) ||
                    !control->isVisibleTo(form))
                    continue;
                QVERIFY2(ZVNSlipTag::tag(control) != ZVNSlipTag::none,
                         qPrintable(kind + QLatin1Char(' ') + control->objectName()));
            }
        }
    }

    void typedValuesReachThePayment_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("identifier");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::newRow("BP account") << "BP"
                                    << "benAccount"
                                    << "010001628"
                                    << "01-000162-8";
        QTest::newRow("BB bank account") << "BB"
                                         << "benBankAccount"
                                         << "Konto 123"
                                         << "Konto 123";
        QTest::newRow("EUROREF account") << "EUROREF"
                                         << "benAccount"
                                         << "030001625"
                                         << "03-000162-5";
        QTest::newRow("VP IBAN of a post account") << "VP"
                                                   << "benAccount"
                                                   << "CH9009000000250098767"
                                                   << "25-9876-7";
        QTest::newRow("EURO message") << "EURO"
                                      << "benCommunications"
                                      << "Invoice 7"
                                      << "Invoice 7";
        QTest::newRow("MP final beneficiary") << "MP"
                                              << "finalBenName"
                                              << "Anna Muster"
                                              << "Anna Muster";
        QTest::newRow("EPM address") << "EPM"
                                     << "benAdress"
                                     << "Rue de Rivoli 1"
                                     << "Rue de Rivoli 1";
        QTest::newRow("EPP account") << "EPP"
                                     << "benAccount"
                                     << "12345678"
                                     << "12345678";
        QTest::newRow("EPB BIC") << "EPB"
                                 << "benBIC"
                                 << "DEUTDEFF"
                                 << "DEUTDEFF";
        QTest::newRow("GIP IBAN") << "GIP"
                                  << "benAccount"
                                  << "DE89370400440532013000"
                                  << "DE89370400440532013000";
        QTest::newRow("EBSWIFT BIC") << "EBSWIFT"
                                     << "bankName"
                                     << "deutdeff"
                                     << "DEUTDEFF";
        QTest::newRow("EB clearing") << "EB"
                                     << "benClearing"
                                     << "37040044"
                                     << "37040044";
    }
    void typedValuesReachThePayment()
    {
        QFETCH(QString, kind);
        QFETCH(QString, identifier);
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        SlipKindsFixture fixture;
        QVERIFY(fixture.show());
        const std::shared_ptr<Payment> payment = fixture.byKind.value(kind);
        fixture.clickRow(payment);
        QTRY_COMPARE(fixture.container().currentSlipKey(), kind);
        QVERIFY(fixture.typeAndLeave(identifier, typed));
        QTRY_COMPARE(payment->valueForKey(identifier).toString().remove(u' '), stored.remove(u' '));
    }

    // A euro orange-slip account typed on the orange slip makes a euro orange slip in its place (never a
    // red slip), shown on its own form; undo brings the orange slip back.
    void euroAccountOnTheOrangeSlip()
    {
        SlipKindsFixture fixture;
        QVERIFY(fixture.show());
        const std::shared_ptr<Payment> old = fixture.byKind.value(QStringLiteral("BP"));
        ZVNData& data = fixture.document->zvnData();
        const qsizetype place = data.currentPaymentsArray().indexOf(old);
        fixture.clickRow(old);
        QTRY_COMPARE(fixture.container().currentSlipKey(), QStringLiteral("BP"));
        QVERIFY(fixture.typeAndLeave(QStringLiteral("benAccount"), QStringLiteral("03-162-5")));
        const std::shared_ptr<Payment> replacement = data.currentPaymentsArray().value(place);
        QVERIFY(replacement);
        QCOMPARE(replacement->className(), QStringLiteral("PaymentEUROREF"));
        QCOMPARE(replacement->valueForKey(QStringLiteral("benAccount")).toString(),
                 QStringLiteral("03-162-5"));
        QCOMPARE(replacement->benName(), QStringLiteral("Payee BP"));
        QTRY_COMPARE(fixture.container().currentSlipKey(), QStringLiteral("EUROREF"));
        QVERIFY(old->benAccount().isEmpty());
        fixture.document->undoStack().undo();
        QCOMPARE(data.currentPaymentsArray().value(place), old);
    }

    // Clicking into the reference of an orange slip without post account asks for the account first;
    // cancelling leaves the user in the account field, without asking again.
    void referenceAsksForTheAccountFirst()
    {
        SlipKindsFixture fixture;
        QVERIFY(fixture.show());
        const std::shared_ptr<Payment> payment = fixture.byKind.value(QStringLiteral("BP"));
        fixture.clickRow(payment);
        QTRY_COMPARE(fixture.container().currentSlipKey(), QStringLiteral("BP"));
        QLineEdit* reference = fixture.field(QStringLiteral("benReference"));
        QVERIFY(reference);
        QTest::mouseClick(reference, Qt::LeftButton);
        ZVNFormatterCorrectionDialog* sheet = nullptr;
        QTRY_VERIFY((sheet = fixture.window->findChild<ZVNFormatterCorrectionDialog*>()) &&
                    sheet->isVisible());
        QCOMPARE(sheet->logic().kind(), ZVNFormatterCorrectionController::Kind::NoPa);
        QTest::keyClick(sheet, Qt::Key_Escape);
        QTRY_VERIFY(!fixture.window->findChild<ZVNFormatterCorrectionDialog*>() ||
                    !fixture.window->findChild<ZVNFormatterCorrectionDialog*>()->isVisible());
        QTest::qWait(50);
        for (auto* open : fixture.window->findChildren<ZVNFormatterCorrectionDialog*>())
            QVERIFY(!open->isVisible());
        // (The window's own focus: off-screen, the window is not made active again by itself.)
        QTRY_COMPARE(fixture.window->focusWidget(), fixture.field(QStringLiteral("benAccount")));
        fixture.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(fixture.window.get()));

        // With the account typed, the reference takes the cursor.
        QVERIFY(fixture.typeAndLeave(QStringLiteral("benAccount"), QStringLiteral("010001628")));
        QTest::mouseClick(reference, Qt::LeftButton);
        QTRY_VERIFY(reference->hasFocus());
        for (auto* open : fixture.window->findChildren<ZVNFormatterCorrectionDialog*>())
            QVERIFY(!open->isVisible());
    }

    // The foreign money order's pop-ups write at once: the country, then a currency of it.
    void foreignPostalPopupsWrite()
    {
        SlipKindsFixture fixture;
        QVERIFY(fixture.show());
        const std::shared_ptr<Payment> payment = fixture.byKind.value(QStringLiteral("EPM"));
        fixture.clickRow(payment);
        QTRY_COMPARE(fixture.container().currentSlipKey(), QStringLiteral("EPM"));
        AbstractSC* logic = fixture.container().currentController();
        auto* country =
            qobject_cast<QComboBox*>(fixture.form()->controlForTag(logic->tagForIdentifier("benCountryISO")));
        auto* currency =
            qobject_cast<QComboBox*>(fixture.form()->controlForTag(logic->tagForIdentifier("currency")));
        QVERIFY(country && currency);
        const QString austria = EzagSpecsForForeignPayments::sharedEzagSpecs().countryNameForIsoCode("AT");
        const int at = country->findText(austria);
        QVERIFY(at > 0);
        country->setCurrentIndex(at);
        emit country->activated(at);
        QCOMPARE(payment->valueForKey(QStringLiteral("benCountryISO")).toString(), QStringLiteral("AT"));
        const int eur = currency->findText(QStringLiteral("EUR"));
        QVERIFY(eur > 0);
        currency->setCurrentIndex(eur);
        emit currency->activated(eur);
        QCOMPARE(payment->valueForKey(QStringLiteral("currency")).toString(), QStringLiteral("EUR"));
        // Urgent delivery is not offered for Austria: stored off, the box closed.
        auto* urgent =
            qobject_cast<QCheckBox*>(fixture.form()->controlForTag(logic->tagForIdentifier("isUrgent")));
        QVERIFY(urgent && !urgent->isEnabled() && !urgent->isChecked());
    }
};

ZV_TEST_CLASS(TestSlipKindsInWindow)
#include "tst_SlipKindsInWindow.moc"
