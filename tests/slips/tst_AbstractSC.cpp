// The slip controller base against a fake view and a fake list: showing a payment fills every mapped
// control from the data source and writes nothing; leaving a control commits its value through the data
// source of the shown tab with the right identifier and row; the rules of the committed values; no
// single selection fills and commits nothing; archives are read-only; the pseudo accessor names.
#include "SlipFakes.h"
#include "TestMain.h"
#include "model/AllPayments.h"
#include "platform/Decimal.h"
#include "slips/AbstractSC.h"

#include <QTest>

namespace {

// The CC form's map, the generic accessors of the base, a check that refuses tag 11 when told to.
class TestCCController : public AbstractSC
{
public:
    // The suffix picks the pair of map files, giving "IdsForTagsCC" and "TagsForIdsCC".
    void setIdentifiersFileName() override { setIdentifiersFileNameSuffix(QStringLiteral("CC")); }
    QString nibName() const override { return QStringLiteral("SlipCC"); }
    // Counts the calls, so a test can tell that the summary was refreshed even for a payment
    // without an account.
    void displayMyAccountSummary() override { ++summaries; }
    // Tag 11 is benAccount; other tags pass whatever the flag says.
    bool checkField(int tag) override { return !(refuseAccount && tag == 11); }

    int summaries = 0;
    bool refuseAccount = false;
};

// Builds a PaymentCC worth 120.50. Passing a null QString as the memo gives the case of a field
// with nothing to show.
std::shared_ptr<Payment> abstractSCTestPayment(const QString& name, const QString& memo)
{
    auto payment = AllPayments::newPaymentOfClass(QStringLiteral("PaymentCC"));
    payment->setBenName(name);
    payment->setMemo(memo);
    payment->setAmount(Decimal::fromString(QStringLiteral("120.50")));
    // Starts unseen so that a test can observe which payment the form marks as seen.
    payment->setIsUnseen(true);
    return payment;
}

} // namespace

class TestAbstractSC : public QObject
{
    Q_OBJECT

    struct Fixture
    {
        // The controller is initialised before its tags are asked for, since the fake view gets
        // its controls from them; the view is attached last, with placeholders already in place.
        // Lists and host are declared before the controller and so outlive it.
        Fixture()
        {
            // Two payments with different names, so that a form using the wrong row is noticed;
            // the second has no memo.
            current.payments = {abstractSCTestPayment(QStringLiteral("Anna"), QStringLiteral("rent")),
                                abstractSCTestPayment(QStringLiteral("Bruno"), QString())};
            done.payments = {abstractSCTestPayment(QStringLiteral("Old"), QStringLiteral("paid"))};
            controller.init();
            controller.setCurrentPaymentsDataSource(&current, &current);
            controller.setDonePaymentsDataSource(&done, &done);
            controller.setHost(&host);
            view = std::make_unique<FakeSlipView>(controller.fieldMaps().tags());
            // Each control gets its own placeholder, such as "default 20", so a test can tell
            // which control's default was used.
            for (int tag : view->tags)
                view->controls[tag].defaultTitle = QStringLiteral("default %1").arg(tag);
            // Tag 1 is the account pop-up, and an index of 0 makes it one that stands on its
            // default title.
            view->controls[1].selectedIndex = 0;
            controller.setView(view.get());
        }
        FakeSlipList current;
        FakeSlipList done;
        FakeSlipHost host;
        TestCCController controller;
        std::unique_ptr<FakeSlipView> view;
    };

private slots:
    void pseudoAccessorNames_data()
    {
        QTest::addColumn<QString>("identifier");
        QTest::addColumn<QString>("setter");
        QTest::addColumn<QString>("getter");
        QTest::newRow("benZip") << "benZip" << "pseudoSetBenZipField:" << "pseudoBenZipField";
        QTest::newRow("accDate") << "accDate" << "pseudoSetAccDateField:" << "pseudoAccDateField";
        // Only the first letter is raised and the rest is kept, so isIBAN becomes IsIBAN inside
        // both names.
        QTest::newRow("only first letter") << "isIBAN" << "pseudoSetIsIBANField:" << "pseudoIsIBANField";
        QTest::newRow("one letter") << "x" << "pseudoSetXField:" << "pseudoXField";
    }
    void pseudoAccessorNames()
    {
        QFETCH(QString, identifier);
        QFETCH(QString, setter);
        QFETCH(QString, getter);
        QCOMPARE(AbstractSC::pseudoSetterNameForIdentifier(identifier), setter);
        QCOMPARE(AbstractSC::pseudoGetterNameForIdentifier(identifier), getter);
    }

    void baseNamesAndMaps()
    {
        // Without a subclass to name a file the maps are empty, and the nib name is a message
        // telling that it must be overridden.
        AbstractSC base;
        base.init();
        QCOMPARE(base.identifiersFileName(), QStringLiteral("IdentifiersForTagsEMPTY"));
        QCOMPARE(base.tagsFileName(), QStringLiteral("TagsForIdentifiersEMPTY"));
        QVERIFY(base.allIdentifiers().isEmpty());
        QCOMPARE(base.nibName(), QStringLiteral("No nib name !\rnibName must be overridden"));
        QVERIFY(base.zvnDefaultTextForTag(QStringLiteral("22")).isNull());
        TestCCController cc;
        // No init() was called on this one: asking for an identifier is enough to load the maps,
        // and the file names checked next depend on that load.
        QCOMPARE(cc.identifierForTag(11), QStringLiteral("benAccount")); // maps load on first use
        QCOMPARE(cc.identifiersFileName(), QStringLiteral("IdsForTagsCC"));
        QCOMPARE(cc.tagsFileName(), QStringLiteral("TagsForIdsCC"));
        QCOMPARE(cc.allTags().value(QStringLiteral("benClearing")), 15);
        // Looks up in the opposite direction, from identifier to tag.
        QCOMPARE(cc.tagForIdentifier(QStringLiteral("benName")), 20);
    }

    // Showing reads every mapped identifier of the selected row and writes nothing into the payment.
    void showingFillsEveryFieldAndWritesNothing()
    {
        Fixture f;
        f.current.selected = 1;
        // Planted so that the memo control has something to lose; an untouched control would keep
        // this text and fail the check below.
        f.view->controls[33].text = QStringLiteral("left over");
        f.controller.updateFields();
        QStringList expected;
        for (const QString& identifier : f.controller.fieldMaps().identifiers())
            expected << identifier + QStringLiteral("@1");
        // Compares the whole log, so it also demands the order of the map, one read for each
        // identifier, and row 1 throughout.
        QCOMPARE(f.current.reads, expected);
        QVERIFY(f.current.writes.isEmpty());
        QVERIFY(f.done.reads.isEmpty());
        QCOMPARE(f.view->controls[20].value, QVariant(QStringLiteral("Bruno")));
        // The control holds a Decimal and not a string, and its text keeps the trailing zero.
        QCOMPARE(f.view->controls[4].value.value<Decimal>().toString(), QStringLiteral("120.50"));
        // No memo: the control shows its placeholder, as cleared, not the previous payment's text.
        QVERIFY(f.view->controls[33].cleared);
        QCOMPARE(f.view->controls[33].text, QStringLiteral("default 33"));
        // No account: the summary is refreshed all the same.
        QCOMPARE(f.controller.summaries, 1);
        QVERIFY(f.view->enabled);
        QVERIFY(f.view->colourings > 0);
        // The fake starts with the icon visible, so this shows that the form hid it.
        QVERIFY(f.view->recurrenceIconHidden);
        // The mark is cleared on the payment directly, since the list logged no writes, and only
        // on the selected one.
        QVERIFY(!f.current.payments.at(1)->isUnseen());
        QVERIFY(f.current.payments.at(0)->isUnseen());
    }

    void noSingleSelectionFillsAndCommitsNothing_data()
    {
        QTest::addColumn<int>("selected");
        QTest::newRow("nothing") << int(ZVNSlipListSelection::noSelection);
        QTest::newRow("several") << int(ZVNSlipListSelection::severalSelected);
        // Row 7 lies past the two payments of the fixture, as when a row vanished while still
        // selected.
        QTest::newRow("row gone") << 7;
    }
    void noSingleSelectionFillsAndCommitsNothing()
    {
        QFETCH(int, selected);
        Fixture f;
        f.current.selected = 0;
        // Shows Anna first, then forgets the reads, so the checks below concern the second update
        // alone.
        f.controller.updateFields();
        f.current.reads.clear();
        f.current.selected = selected;
        f.controller.updateFields();
        QVERIFY(f.current.reads.isEmpty());
        // The earlier content stays in the controls; the update neither fills nor clears them.
        QCOMPARE(f.view->controls[20].value, QVariant(QStringLiteral("Anna")));
        f.view->type(20, QStringLiteral("Carla"));
        // The typed name has no row to go to, so the commit reports false and no write is
        // attempted.
        QVERIFY(!f.controller.validateField(20));
        QVERIFY(f.current.writes.isEmpty());
        QVERIFY(!f.controller.selectedPayment());
    }

    // Leaving a control commits its value under its identifier for the selected row.
    void commitRules_data()
    {
        QTest::addColumn<int>("tag");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariant>("object");
        QTest::addColumn<int>("popupIndex");
        QTest::addColumn<QString>("identifier");
        QTest::addColumn<QVariant>("committed");
        const QVariant none;
        // Dereferences the result of fromString, which relies on this literal being readable as a
        // number.
        const QVariant d1250 = QVariant::fromValue(*Decimal::fromString(QStringLiteral("1250.50")));
        QTest::newRow("text") << 20 << "Carla" << none << -1 << "benName" << QVariant(QStringLiteral("Carla"));
        // Text equal to the control's placeholder counts as no entry and is committed as an
        // invalid value; empty text in the next row ends the same way.
        QTest::newRow("text is placeholder") << 20 << "default 20" << none << -1 << "benName" << none;
        QTest::newRow("empty text") << 33 << "" << none << -1 << "memo" << none;
        QTest::newRow("zip") << 23 << "8001" << none << -1 << "benZip" << QVariant(QStringLiteral("8001"));
        QTest::newRow("zip placeholder") << 23 << "default 23" << none << -1 << "benZip" << none;
        QTest::newRow("amount decimal") << 4 << "1'250.50" << d1250 << -1 << "amount" << d1250;
        // Here the view hands over plain text, and the form itself turns "1'250.50", grouping mark
        // included, into the decimal 1250.50.
        QTest::newRow("amount text read exactly") << 4 << "1'250.50" << none << -1 << "amount" << d1250;
        // Zero means no amount, whether it comes as a Decimal or, in the next row, as a double.
        QTest::newRow("amount zero") << 4 << "0" << QVariant::fromValue(Decimal()) << -1 << "amount" << none;
        QTest::newRow("amount double zero") << 4 << "0" << QVariant(0.0) << -1 << "amount" << none;
        // Text that is no number is passed on unchanged, leaving the decision to the data source;
        // dates differ, as an unreadable one is committed as invalid.
        QTest::newRow("amount not a number") << 4 << "12abc" << none << -1 << "amount"
                                             << QVariant(QStringLiteral("12abc"));
        QTest::newRow("amount sign kept for the data source to refuse")
            << 4 << "-50" << none << -1 << "amount" << QVariant(QStringLiteral("-50"));
        const QDateTime day(QDate(2026, 12, 24), QTime(0, 0));
        QTest::newRow("date") << 26 << "24.12.2026" << QVariant(day) << -1 << "date" << QVariant(day);
        // A bare day is widened to a date and time at midnight, so it commits the same value as
        // the row before.
        QTest::newRow("date from a day") << 26 << "24.12.2026" << QVariant(QDate(2026, 12, 24)) << -1 << "date"
                                         << QVariant(day);
        QTest::newRow("date not a date") << 26 << "soon" << none << -1 << "date" << none;
        QTest::newRow("account chosen") << 1 << "Salary account" << none << 2 << "myAccountName"
                                        << QVariant(QStringLiteral("Salary account"));
        // "Choose" is not the fixture's placeholder for this control ("default 1"), so it is index
        // 0 that marks the default title here.
        QTest::newRow("account default title") << 1 << "Choose" << none << 0 << "myAccountName" << none;
    }
    void commitRules()
    {
        QFETCH(int, tag);
        QFETCH(QString, text);
        QFETCH(QVariant, object);
        QFETCH(int, popupIndex);
        QFETCH(QString, identifier);
        QFETCH(QVariant, committed);
        Fixture f;
        f.current.selected = 1;
        f.view->type(tag, text, object);
        // Typing doesn't touch the index, so it is set separately; -1 overrides the 0 the fixture
        // gave to tag 1 only where a row asks for it.
        f.view->controls[tag].selectedIndex = popupIndex;
        // The calls below act on the control being edited, so without this tag nothing would be
        // committed.
        f.view->editing = tag;
        QVERIFY(f.controller.isSelectedFieldValid());
        f.controller.validateSelectedField();
        QCOMPARE(f.current.writes.size(), 1);
        QCOMPARE(f.current.writes.at(0).identifier, identifier);
        QCOMPARE(f.current.writes.at(0).row, 1);
        const QVariant written = f.current.writes.at(0).value;
        // Validity is compared first because the branches below compare nothing when no value is
        // expected.
        QCOMPARE(written.isValid(), committed.isValid());
        // The type is checked before the text, so a string reading "1250.50" would not pass for a
        // decimal.
        if (committed.metaType() == QMetaType::fromType<Decimal>()) {
            QCOMPARE(written.metaType(), QMetaType::fromType<Decimal>());
            QCOMPARE(written.value<Decimal>().toString(), committed.value<Decimal>().toString());
        } else if (committed.isValid()) {
            QCOMPARE(written, committed);
        }
        // The host hears of a date only if it is valid: one call for each of the two readable date
        // rows, none for "soon" or for other fields.
        QCOMPARE(f.host.committedDates.size(), identifier == QLatin1String("date") && committed.isValid() ? 1 : 0);
        QVERIFY(f.done.writes.isEmpty());
    }

    void endOfEditingChecksThenCommits()
    {
        Fixture f;
        f.current.selected = 0;
        // The check runs before the commit, so while it refuses, the editing can't end and the
        // typed text stays out of the list.
        f.controller.refuseAccount = true;
        f.view->type(11, QStringLiteral("not an account"));
        f.view->editing = 11;
        QVERIFY(!f.controller.isSelectedFieldValid());
        QVERIFY(!f.controller.controlTextShouldEndEditing(11));
        QVERIFY(f.current.writes.isEmpty());
        f.controller.refuseAccount = false;
        // The same text goes through once the check accepts it, which shows that the refusal left
        // the control's content in place.
        QVERIFY(f.controller.controlTextShouldEndEditing(11));
        QCOMPARE(f.current.writes.size(), 1);
        QCOMPARE(f.current.writes.at(0).identifier, QStringLiteral("benAccount"));
        // No control in editing: valid, and nothing more is committed.
        f.view->editing = ZVNSlipFormView::noTag;
        // The refusal is switched on again to show that no check stands in the way when no control
        // is being edited.
        f.controller.refuseAccount = true;
        QVERIFY(f.controller.isSelectedFieldValid());
        f.controller.validateSelectedField();
        QCOMPARE(f.current.writes.size(), 1);
        // A control of no identifier commits nothing.
        QVERIFY(!f.controller.validateField(999));
        QCOMPARE(f.current.writes.size(), 1);
    }

    // On the archives tab the form reads the archived list and is disabled.
    void archivesAreReadOnly()
    {
        Fixture f;
        f.host.currentTab = false;
        // Both lists have a selection, so the form has to choose by the tab and not by which list
        // has a row selected.
        f.done.selected = 0;
        f.current.selected = 1;
        f.controller.updateFields();
        QVERIFY(f.current.reads.isEmpty());
        QVERIFY(!f.done.reads.isEmpty());
        QCOMPARE(f.view->controls[20].value, QVariant(QStringLiteral("Old")));
        QVERIFY(!f.view->enabled);
        // Going back must enable the form again and show row 1 of the current list, Bruno, in
        // place of the archived payment.
        f.host.currentTab = true;
        f.controller.updateFields();
        QVERIFY(f.view->enabled);
        QCOMPARE(f.view->controls[20].value, QVariant(QStringLiteral("Bruno")));
    }

    void paymentTypeForPostAccount_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("type");
        // Each row pairs the kind of the selected payment with an account: "25-9876-7" gives
        // PaymentVP from a PaymentBP but PaymentVB from a PaymentCC, so the account alone doesn't
        // decide.
        QTest::newRow("red slip, post") << "PaymentBP" << "25-9876-7" << "PaymentVP";
        QTest::newRow("red slip, bank") << "PaymentCC" << "25-9876-7" << "PaymentVB";
        QTest::newRow("orange, post") << "PaymentVP" << "01-162-8" << "PaymentBP";
        QTest::newRow("orange, bank") << "PaymentVB" << "01-162-8" << "PaymentBB";
        QTest::newRow("first test decides") << "PaymentBP" << "03-123-9" << "PaymentVP";
        // Differs from the accepted "25-9876-7" in its last digit only, and yields no type.
        QTest::newRow("no post account") << "PaymentBP" << "25-9876-8" << QString();
        QTest::newRow("empty") << "PaymentBP" << "" << QString();
    }
    void paymentTypeForPostAccount()
    {
        QFETCH(QString, kind);
        QFETCH(QString, account);
        QFETCH(QString, type);
        FakeSlipList list;
        list.payments = {AllPayments::newPaymentOfClass(kind)};
        TestCCController controller;
        // Neither a host nor a view is set, so the lookup has to manage with the list's selected
        // payment.
        controller.setCurrentPaymentsDataSource(&list, &list);
        // A new list starts at noSelection, so even an account that would name a type gives a null
        // string.
        QVERIFY(controller.paymentTypeForPostAccount(account).isNull()); // nothing selected
        list.selected = 0;
        QCOMPARE(controller.paymentTypeForPostAccount(account), type);
        // QString treats null and empty as equal when compared, so this extra check is what tells
        // a null answer from an empty one.
        QCOMPARE(controller.paymentTypeForPostAccount(account).isNull(), type.isNull());
    }
};

ZV_TEST_CLASS(TestAbstractSC)
#include "tst_AbstractSC.moc"
