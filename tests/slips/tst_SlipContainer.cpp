// The slip container with fake lists and a fake box: a selection change shows the form of the selected
// payment's kind (each controller made once and kept), none or several selected show their slips, a kind
// without form or map shows the no-selection slip, the archives' selection counts only on its tab, an
// edit in the shown form reaches the data source with its identifier and row, showing writes nothing, and
// with no form shown a field check never refuses.
#include "SlipFakes.h"
#include "TestMain.h"
#include "mainwindow/ZVNSlipContainer.h"
#include "model/AllPayments.h"
#include "slips/AbstractSC.h"
#include "slips/SlipGenericController.h"
#include "slips/SlipMultiSelectionController5.h"
#include "slips/SlipNoSelectionController.h"

#include <QSignalSpy>
#include <QTest>

// The window's answers as the tests need them: the tab shown and the titles of the slips.
class SlipContainerEnvironment : public ZVNSlipContainer::Environment
{
public:
    bool isCurrentPaymentsTabSelected() const override { return currentTab; }
    void setMainWindowEnabled(bool enabled) override { mainWindowEnabled = enabled; }
    void dateWasCommitted(const QDateTime&) override {}
    void raiseAlert(const QString&, const QString&) override {}
    void setSlipTitle(ZVNSlipContainer::List, const QString& title) override { titles << title; }
    bool replacePayment(const std::shared_ptr<Payment>&, const std::shared_ptr<Payment>&, int) override
    {
        return false;
    }
    void controllerMade(AbstractSC&) override {}

    bool currentTab = true;
    bool mainWindowEnabled = true;
    QStringList titles;
};

class TestSlipContainer : public QObject
{
    Q_OBJECT

    struct Fixture
    {
        Fixture()
        {
            for (const char* kind : {"PaymentQR", "PaymentCC", "PaymentSEPA", "PaymentOptical",
                                     "PaymentQRMANUAL", "PaymentBP"}) {
                auto payment = AllPayments::newPaymentOfClass(QString::fromLatin1(kind));
                payment->setBenName(QStringLiteral("Name of %1").arg(QString::fromLatin1(kind)));
                current.payments << payment;
            }
            done.payments << AllPayments::newPaymentOfClass(QStringLiteral("PaymentSEPA"));
            container.setList(ZVNSlipContainer::List::Current, &current, &current);
            container.setList(ZVNSlipContainer::List::Archived, &done, &done);
            container.setBox(ZVNSlipContainer::List::Current, &currentBox);
            container.setBox(ZVNSlipContainer::List::Archived, &doneBox);
        }
        void click(int row, ZVNSlipContainer::List list = ZVNSlipContainer::List::Current)
        {
            (list == ZVNSlipContainer::List::Current ? current : done).selected = row;
            container.handleClicksInTableView(list);
        }
        FakeSlipView* shownView(FakeSlipBox& box) { return static_cast<FakeSlipView*>(box.shown); }

        FakeSlipList current;
        FakeSlipList done;
        FakeSlipBox currentBox;
        FakeSlipBox doneBox;
        SlipContainerEnvironment environment;
        bool& currentTab = environment.currentTab;
        QStringList& titles = environment.titles;
        ZVNSlipContainer container{environment};
    };

private slots:
    void clickingRowsSwapsTheFormKind_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("className");
        QTest::newRow("QR-bill") << 0 << "QR"
                                 << "SlipControllerQR";
        QTest::newRow("domestic transfer") << 1 << "CC"
                                           << "SlipControllerCC";
        QTest::newRow("SEPA") << 2 << "SEPA"
                              << "SlipControllerSEPA";
        QTest::newRow("kind without form or map") << 3 << "NOSEL"
                                                  << "SlipMultiSelectionController5";
        QTest::newRow("QR-bill typed") << 4 << "QRMANUAL"
                                       << "SlipControllerQRMANUAL";
        QTest::newRow("orange slip") << 5 << "BP"
                                     << "SlipControllerBP";
        QTest::newRow("nothing selected") << int(ZVNSlipListSelection::noSelection) << "NOSEL"
                                          << "SlipMultiSelectionController5";
        QTest::newRow("several selected") << int(ZVNSlipListSelection::severalSelected) << "MULTISEL"
                                          << "SlipMultiSelectionController5";
    }
    void clickingRowsSwapsTheFormKind()
    {
        QFETCH(int, row);
        QFETCH(QString, key);
        QFETCH(QString, className);
        Fixture f;
        f.click(1); // the CC form first: every click below swaps away from it
        QCOMPARE(f.container.currentSlipKey(), QStringLiteral("CC"));
        f.click(row);
        QCOMPARE(f.container.currentSlipKey(), key);
        QVERIFY(f.container.currentController());
        QCOMPARE(QString::fromLatin1(f.container.currentController()->metaObject()->className()), className);
        QVERIFY(f.currentBox.shown);
        AbstractSC* shown = f.container.currentController();
        auto* generic = qobject_cast<SlipGenericController*>(shown);
        if (generic || key == QLatin1String("CC")) {
            if (generic)
                QCOMPARE(generic->slipKey(), key);
            const ZVNSlipFieldMaps& maps = shown->fieldMaps();
            QVERIFY(f.current.reads.contains(QStringLiteral("amount@%1").arg(row)));
            if (maps.tagForIdentifier(QStringLiteral("benName")) == 20)
                QCOMPARE(f.shownView(f.currentBox)->controls.value(20).value,
                         QVariant(f.current.payments.at(row)->benName()));
        }
        QVERIFY(f.current.writes.isEmpty());
        QVERIFY(f.done.reads.isEmpty());
    }

    void eachFormIsMadeOnceAndKept()
    {
        Fixture f;
        f.click(0);
        AbstractSC* qr = f.container.currentController();
        f.click(1);
        AbstractSC* cc = f.container.currentController();
        QVERIFY(qr != cc);
        f.click(0);
        QCOMPARE(f.container.currentController(), qr);
        QCOMPARE(f.container.controllerForIdentifier(QStringLiteral("QR")), qr);
        QCOMPARE(f.currentBox.loaded, (QStringList{"SlipQR", "SlipCC"})); // one view per form
        f.click(ZVNSlipListSelection::noSelection);
        AbstractSC* none = f.container.currentController();
        f.click(3); // no form for the read slips' common kind: the same no-selection slip
        QCOMPARE(f.container.currentController(), none);
        QCOMPARE(f.container.controllerForIdentifier(QStringLiteral("Optical")), nullptr);
        // Showing a payment again reads it again and still writes nothing.
        f.current.reads.clear();
        f.click(0);
        QVERIFY(f.current.reads.contains(QStringLiteral("amount@0")));
        QVERIFY(f.current.writes.isEmpty());
    }

    void matchedBeneficiariesAskForTheBillSlip()
    {
        Fixture f;
        f.current.payments.at(1)->setMatchedBeneficiaries(
            {AllPayments::newPaymentOfClass(QStringLiteral("PaymentCC"))});
        f.current.selected = 1;
        QCOMPARE(f.container.slipForClickInCurrentPayments(), QStringLiteral("OpticalEBILL"));
        f.current.selected = 2;
        QCOMPARE(f.container.slipForClickInCurrentPayments(), QStringLiteral("SEPA"));
        f.current.selected = 9;
        QVERIFY(f.container.slipForClickInCurrentPayments().isNull());
    }

    // The archives' selection changes the form only on the archives tab, and there the form is read-only.
    void archivesFollowTheirTab()
    {
        Fixture f;
        f.click(1);
        AbstractSC* cc = f.container.currentController();
        f.click(0, ZVNSlipContainer::List::Archived);
        QCOMPARE(f.container.currentController(), cc);
        QVERIFY(!f.doneBox.shown);
        f.currentTab = false;
        f.click(0, ZVNSlipContainer::List::Archived);
        QCOMPARE(f.container.currentSlipKey(), QStringLiteral("SEPA"));
        QVERIFY(f.doneBox.shown);
        QVERIFY(!f.shownView(f.doneBox)->enabled);
        QVERIFY(!f.done.reads.isEmpty());
        // A current-list change while the archives show changes nothing.
        f.click(0);
        QCOMPARE(f.container.currentSlipKey(), QStringLiteral("SEPA"));
    }

    // An edit in the shown form reaches the shown list's data source with its identifier and row.
    void editCommitsThroughTheDataSource()
    {
        Fixture f;
        f.click(2);
        AbstractSC* sepa = f.container.currentController();
        FakeSlipView* view = f.shownView(f.currentBox);
        view->type(46, QStringLiteral("Invoice 12"));
        QVERIFY(sepa->controlTextShouldEndEditing(46));
        QCOMPARE(f.current.writes.size(), 1);
        QCOMPARE(f.current.writes.at(0).identifier, QStringLiteral("reference"));
        QCOMPARE(f.current.writes.at(0).row, 2);
        QCOMPARE(f.current.writes.at(0).value, QVariant(QStringLiteral("Invoice 12")));
        // The field being edited is committed before the selection moves.
        view->type(20, QStringLiteral("New name"));
        view->editing = 20;
        QVERIFY(f.container.isSelectedFieldValid());
        f.container.validateSelectedField();
        QCOMPARE(f.current.writes.size(), 2);
        QCOMPARE(f.current.writes.at(1).identifier, QStringLiteral("benName"));
        QVERIFY(f.done.writes.isEmpty());
    }

    // Without a form shown (none made yet), a drop or a bill import is not refused for want of one.
    void noFormShownIsValid()
    {
        SlipContainerEnvironment environment;
        ZVNSlipContainer container(environment);
        QVERIFY(!container.currentController());
        QVERIFY(container.isSelectedFieldValid());
        container.validateSelectedField(); // nothing to commit, no crash
        Fixture f;
        f.click(ZVNSlipListSelection::noSelection);
        QVERIFY(f.container.isSelectedFieldValid());
    }

    void titlesOfTheSlipsShown()
    {
        Fixture f;
        f.current.selectedCount = 3;
        f.click(ZVNSlipListSelection::severalSelected);
        QCOMPARE(f.titles.last(), QStringLiteral("3 payments selected"));
        f.click(0);
        QCOMPARE(f.titles.last(), QStringLiteral("QR-bill"));
    }
};

ZV_TEST_CLASS(TestSlipContainer)
#include "tst_SlipContainer.moc"
