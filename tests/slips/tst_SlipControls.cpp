// The small controls and the form widgets off-screen: the placeholder convention of ZVNTextField and
// ZVNComboBox (the default title counts as no value), the "zvnTag" property, the wheel that only scrolls
// sideways, the scroller that hides its knob; and the generic form in a real slip box: it shows a
// payment's fields, commits an edited field through the data source with its identifier and row, and
// writes nothing when the user only moves through it.
#include "SlipFakes.h"
#include "TestMain.h"
#include "model/AllPayments.h"
#include "platform/Decimal.h"
#include "rules/ZVNNumberFormatter.h"
#include "slips/SlipControllerFactory.h"
#include "slips/SlipGenericController.h"
#include "slips/ui/ZVNComboBox.h"
#include "slips/ui/ZVNHiddenScroller.h"
#include "slips/ui/ZVNNoScrollWheelScrollView.h"
#include "slips/ui/ZVNSlipBoxWidget.h"
#include "slips/ui/ZVNSlipFormWidget.h"
#include "slips/ui/ZVNSlipTag.h"
#include "slips/ui/ZVNTextField.h"

#include <QApplication>
#include <QLabel>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

namespace {

// Answers every tag's default title as "Title <tag>", none for tag 7.
class SlipControlsDelegate : public AbstractSC
{
public:
    QString zvnDefaultTextForTag(const QString& tag) const override
    {
        return tag == QLatin1String("7") ? QStringLiteral("") : QStringLiteral("Title ") + tag;
    }
};

} // namespace

class TestSlipControls : public QObject
{
    Q_OBJECT

private slots:
    void textFieldPlaceholder()
    {
        SlipControlsDelegate delegate;
        QWidget window;
        auto* field = new ZVNTextField(22, &window);
        auto* other = new ZVNTextField(7, &window);
        field->setDelegate(&delegate);
        other->setDelegate(&delegate);
        QCOMPARE(ZVNSlipTag::tag(field), 22);
        QCOMPARE(field->property("zvnTag").toInt(), 22);
        QCOMPARE(field->defaultTitle(), QStringLiteral("Title 22"));
        QCOMPARE(field->placeholderText(), QStringLiteral("Title 22"));
        QVERIFY(field->isDefaultTitleOrEmpty());
        QVERIFY(!field->objectValue().isValid());
        QCOMPARE(field->palette().color(QPalette::Text), field->palette().color(QPalette::PlaceholderText));
        // Typing the default title itself is no value, and shows in the placeholder colour.
        field->setText(QStringLiteral("Title 22"));
        QVERIFY(field->isDefaultTitleDisplayed());
        QVERIFY(!field->objectValue().isValid());
        QVERIFY(field->nonDefaultStringValue().isNull());
        QCOMPARE(field->palette().color(QPalette::Text), field->palette().color(QPalette::PlaceholderText));
        field->setText(QStringLiteral("Anna"));
        QCOMPARE(field->objectValue(), QVariant(QStringLiteral("Anna")));
        QVERIFY(field->palette().color(QPalette::Text) != field->palette().color(QPalette::PlaceholderText));
        // No default title: empty is the only "no value".
        QCOMPARE(other->defaultTitle(), QStringLiteral(""));
        QVERIFY(other->isDefaultTitleOrEmpty());
        other->setText(QStringLiteral("x"));
        QVERIFY(!other->isDefaultTitleOrEmpty());
        // Focusing a field that shows its default title as text empties it; leaving it empty shows it again.
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        other->setFocus();
        QTRY_VERIFY(other->hasFocus());
        field->setText(QStringLiteral("Title 22"));
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());
        QCOMPARE(field->text(), QString());
        other->setFocus();
        QTRY_VERIFY(other->hasFocus());
        QVERIFY(field->isDefaultTitleDisplayed());
    }

    void textFieldFormatterGetsTheDefaultTitle()
    {
        SlipControlsDelegate delegate;
        ZVNTextField field(4, nullptr);
        field.setDelegate(&delegate);
        field.setFormatter(std::make_shared<ZVNNumberFormatter>());
        QCOMPARE(field.formatter()->defaultTitle(), QStringLiteral("Title 4"));
        field.setObjectValue(QVariant::fromValue(*Decimal::fromString(QStringLiteral("1250.5"))));
        QCOMPARE(field.text(), QStringLiteral("1'250.50"));
        field.setText(QStringLiteral("12abc"));
        QVERIFY(!field.objectValue().isValid()); // refused, never read as 12
        field.setObjectValue(QVariant());
        QVERIFY(field.isDefaultTitleOrEmpty());
    }

    void comboBoxPlaceholder()
    {
        SlipControlsDelegate delegate;
        QWidget window;
        auto* box = new ZVNComboBox(6, &window);
        auto* other = new ZVNTextField(7, &window);
        box->setDelegate(&delegate);
        QCOMPARE(box->defaultTitle(), QStringLiteral("Title 6"));
        QVERIFY(box->isDefaultTitleDisplayed());
        box->setItems({QStringLiteral("Zürich"), QStringLiteral("Winterthur")});
        box->setStringValue(QStringLiteral("Bern"));
        QCOMPARE(box->currentText(), QStringLiteral("Bern"));
        QCOMPARE(box->count(), 2);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // A value stays when the box takes the focus; the default title text goes.
        box->setFocus();
        QTRY_VERIFY(box->hasFocus());
        QCOMPARE(box->currentText(), QStringLiteral("Bern"));
        other->setFocus();
        box->setStringValue(QStringLiteral("Title 6"));
        box->setFocus();
        QTRY_VERIFY(box->hasFocus());
        QCOMPARE(box->currentText(), QString());
    }

    void wheelScrollsOnlySideways()
    {
        ZVNNoScrollWheelScrollView view;
        auto* content = new QWidget;
        content->setFixedSize(2000, 2000);
        view.setWidget(content);
        view.resize(200, 200);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const QPointF centre(100, 100);
        QWheelEvent down(centre, view.mapToGlobal(centre), QPoint(), QPoint(0, -120), Qt::NoButton,
                         Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view.viewport(), &down);
        QCOMPARE(view.verticalScrollBar()->value(), 0);
        QVERIFY(down.isAccepted());
        QWheelEvent sideways(centre, view.mapToGlobal(centre), QPoint(), QPoint(-120, 0), Qt::NoButton,
                             Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view.viewport(), &sideways);
        QVERIFY(view.horizontalScrollBar()->value() > 0);
    }

    void hiddenScrollerShowsItsKnobOnlyWhenNeededAndHovered()
    {
        ZVNHiddenScroller scroller;
        scroller.setMouseInside(true);
        QVERIFY(!scroller.isKnobVisible());
        scroller.setKnobNeeded(true);
        QVERIFY(scroller.isKnobVisible());
        scroller.setMouseInside(false);
        QVERIFY(!scroller.isKnobVisible());
    }

    // The generic form of a kind, in a real box: filled from the payment; an edited field is committed
    // through the data source; tabbing through the fields writes nothing.
    void genericFormShowsAndCommits()
    {
        FakeSlipList list;
        auto payment = AllPayments::newPaymentOfClass(QStringLiteral("PaymentEBSWIFT"));
        payment->setBenName(QStringLiteral("Société Générale"));
        payment->setAmount(Decimal::fromString(QStringLiteral("99.9")));
        list.payments = {AllPayments::newPaymentOfClass(QStringLiteral("PaymentEBSWIFT")), payment};
        list.selected = 1;
        // Every kind with a map has its own form now; the generic one still shows any map.
        std::unique_ptr<AbstractSC> controller =
            std::make_unique<SlipGenericController>(QStringLiteral("EBSWIFT"));
        controller->init();
        controller->setCurrentPaymentsDataSource(&list, &list);
        ZVNSlipBoxWidget box;
        box.resize(800, 300);
        controller->showInBox(box);
        controller->updateFields();
        box.show();
        box.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&box));
        ZVNSlipFormWidget* form = box.contentView();
        QVERIFY(form);
        auto* name = qobject_cast<ZVNTextField*>(form->controlForTag(20));
        auto* amount = qobject_cast<ZVNTextField*>(form->controlForTag(4));
        auto* message = qobject_cast<ZVNTextField*>(form->controlForTag(40));
        QVERIFY(name && amount && message);
        QCOMPARE(name->objectName(), QStringLiteral("benNameField"));
        QCOMPARE(name->text(), QStringLiteral("Société Générale"));
        QCOMPARE(amount->text(), QStringLiteral("99.90"));
        QVERIFY(qobject_cast<QLabel*>(form->controlForTag(1))); // the debit account is not typed here
        // Moving through the fields commits nothing.
        name->setFocus();
        QTRY_VERIFY(name->hasFocus());
        message->setFocus();
        QTRY_VERIFY(message->hasFocus());
        QVERIFY(list.writes.isEmpty());
        // Typing and leaving commits the field.
        QTest::keyClicks(message, QStringLiteral("INV-7"));
        name->setFocus();
        QTRY_COMPARE(list.writes.size(), 1);
        QCOMPARE(list.writes.at(0).identifier, QStringLiteral("benCommunications"));
        QCOMPARE(list.writes.at(0).row, 1);
        QCOMPARE(list.writes.at(0).value, QVariant(QStringLiteral("INV-7")));
        // An amount is committed as the Decimal the formatter reads.
        amount->setFocus();
        QTRY_VERIFY(amount->hasFocus());
        amount->selectAll();
        QTest::keyClicks(amount, QStringLiteral("1250.5"));
        name->setFocus();
        QTRY_COMPARE(list.writes.size(), 2);
        QCOMPARE(list.writes.at(1).identifier, QStringLiteral("amount"));
        QCOMPARE(list.writes.at(1).value.value<Decimal>().toString(2, Decimal::RoundingMode::Plain),
                 QStringLiteral("1250.50"));
        // The same payment shown again is read, never written.
        list.writes.clear();
        controller->updateFields();
        QVERIFY(list.writes.isEmpty());
        // On the archives the fields cannot be typed into.
        controller->setAllFieldsEnabled(false);
        QVERIFY(name->isReadOnly());
    }
};

ZV_TEST_CLASS(TestSlipControls)
#include "tst_SlipControls.moc"
