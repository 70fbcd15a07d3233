// The QR-bill forms' widgets off-screen: a bill typed by hand into the real fields, key by key, ends in the
// payment exactly as the bill's code says (read by the bill reader); a read bill is shown with its texts;
// refusals are shown beside the field; showing another payment resets every control.
#include "SlipControllerFakes.h"
#include "TestMain.h"

#include "model/kinds/PaymentQR.h"
#include "platform/Decimal.h"
#include "slips/SlipControllerQRMANUAL.h"
#include "slips/ui/SlipControllerQRFormView.h"
#include "slips/ui/ZVNComboBox.h"
#include "slips/ui/ZVNTextField.h"

#include <QCheckBox>
#include <QFile>
#include <QtTest>

using namespace slipfakes;

namespace {

// The real view, with the binding of controls open to a test that adds one.
class SlipQRRebindableView : public SlipControllerQRFormView
{
public:
    using SlipControllerQRFormView::SlipControllerQRFormView;
    using ZVNSlipFormWidget::bindControls;
};

// A form and its real view over one payment, wired as the slip container wires them.
template <class Form> struct WidgetFixture
{
    WidgetFixture(std::shared_ptr<Payment> payment, bool handEntered) : list(std::move(payment))
    {
        form.init();
        form.setHost(&host);
        form.setServices(&host);
        form.setCurrentPaymentsDataSource(&list, &list);
        form.setDonePaymentsDataSource(&list, &list);
        view = new SlipQRRebindableView(form, handEntered);
        form.setView(view);
        form.awakeFromNib();
        form.setupPopup();
        view->resize(900, 560);
        view->show();
    }
    ~WidgetFixture() { delete view; }

    ZVNTextField* field(int tag) const { return qobject_cast<ZVNTextField*>(view->controlForTag(tag)); }
    // Types into a field as a user does and leaves it with Return.
    void type(int tag, const QString& text)
    {
        QWidget* control = view->controlForTag(tag);
        QVERIFY2(control, qPrintable(QString::number(tag)));
        control->setFocus();
        if (auto* box = qobject_cast<QComboBox*>(control); box && box->isEditable()) {
            box->lineEdit()->selectAll();
            QTest::keyClicks(box->lineEdit(), text);
            QTest::keyClick(box->lineEdit(), Qt::Key_Return);
            return;
        }
        auto* line = qobject_cast<QLineEdit*>(control);
        QVERIFY(line);
        line->selectAll();
        QTest::keyClicks(line, text);
        QTest::keyClick(line, Qt::Key_Return);
    }

    Form form;
    OnePaymentList list;
    RecordingHost host;
    SlipQRRebindableView* view = nullptr;
};

QString slipQRFormViewPlain(const QVariant& value)
{
    if (value.metaType() == QMetaType::fromType<Decimal>())
        return value.value<Decimal>().toString(2, Decimal::RoundingMode::Bankers);
    return value.toString().remove(u' ');
}

} // namespace

class SlipControllerQRFormViewTest : public QObject
{
    Q_OBJECT
private slots:
    // A sample bill typed into the hand-entered form gives the payment the bill's code stands for.
    void typedBillEqualsTheBillsPayload()
    {
        ZV_REQUIRE_SHARED(path, "data/samples/qrbill/payloads/manuelbl_a4bill_ex1.pdf.page1.txt");
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        auto bill = PaymentQR::initWithQrImage(QImage(), QString::fromUtf8(file.readAll()));
        QVERIFY(bill->parse());

        auto typed = Entry::create<PaymentQRMANUAL>();
        WidgetFixture<SlipControllerQRMANUAL> f(typed, true);
        AnsweringCorrections corrections;
        f.form.setCorrections(&corrections);
        f.form.updateFields();
        QVERIFY(f.list.writes.isEmpty());

        f.type(SlipControllerQRMANUAL::TagBenAccount, bill->benAccount().toLower());
        f.type(SlipController::TagName, bill->benName());
        f.type(SlipControllerQRMANUAL::TagBenStreet, bill->benStreet());
        f.type(SlipControllerQRMANUAL::TagBenStreetNumber, bill->benStreetNumber());
        f.type(SlipController::TagZip, bill->benZip());
        f.type(SlipController::TagCity, bill->benCity());
        f.type(SlipControllerQRMANUAL::TagBenReference, bill->benReference());
        f.type(SlipController::TagAmount, bill->amount()->toString(2, Decimal::RoundingMode::Bankers));
        f.type(SlipControllerQR::TagBenCommunications, bill->unstructuredCommunicationsQR());
        QVERIFY2(corrections.sheets.isEmpty(), qPrintable(corrections.sheets.join(u',')));
        QVERIFY(f.view->refusalText().isEmpty());

        for (const char* key : {"benAccount", "benName", "benStreet", "benStreetNumber", "benZip", "benCity",
                                "benReference", "amount", "currency"}) {
            const QString name = QString::fromLatin1(key);
            QCOMPARE(slipQRFormViewPlain(typed->valueForKey(name)), slipQRFormViewPlain(bill->valueForKey(name)));
        }
        QCOMPARE(typed->qrType(), bill->qrType());
        QCOMPARE(typed->qrCommunications(), bill->qrCommunications());
        // The account is shown in groups of four, as on the bill.
        QCOMPARE(f.field(SlipControllerQRMANUAL::TagBenAccount)->text(), QStringLiteral("CH44 3199 9123 0008 8901 2"));
    }

    // A mismatch is shown beside the field, with the reason, and the field keeps its text.
    void refusalShownBesideTheField()
    {
        auto payment = Entry::create<PaymentQRMANUAL>();
        WidgetFixture<SlipControllerQRMANUAL> f(payment, true);
        f.form.updateFields();
        f.type(SlipControllerQRMANUAL::TagBenAccount, QStringLiteral("CH4431999123000889012"));
        f.type(SlipControllerQRMANUAL::TagBenReference, QStringLiteral("RF18539007547034"));
        QVERIFY(f.view->refusalText().contains(QStringLiteral("QR")));
        QCOMPARE(f.field(SlipControllerQRMANUAL::TagBenReference)->text(), QStringLiteral("RF18539007547034"));

        f.type(SlipController::TagAmount, QStringLiteral("1'000'000'000"));
        QVERIFY2(f.view->refusalText().contains(QStringLiteral("999")), qPrintable(f.view->refusalText()));
        QVERIFY(!payment->amount());
    }

    // Showing another payment resets every control, check boxes included, and writes nothing.
    void showingResetsControlsAndWritesNothing()
    {
        auto first = Entry::create<PaymentQRMANUAL>();
        first->setBenName(QStringLiteral("First AG"));
        first->setMemo(QStringLiteral("first memo"));
        WidgetFixture<SlipControllerQRMANUAL> f(first, true);
        // A check box a form may carry (e.g. a flag of the payment): it must not keep the last state.
        auto* flag = new QCheckBox(f.view);
        flag->setProperty("zvnTag", 99);
        f.view->bindControls();
        QCOMPARE(f.view->controlForTag(99), flag);
        f.form.updateFields();
        flag->setChecked(true);

        auto second = Entry::create<PaymentQRMANUAL>();
        second->setBenName(QStringLiteral("Second AG"));
        f.list.payment = second;
        f.form.updateFields();
        QCOMPARE(f.field(SlipController::TagName)->text(), QStringLiteral("Second AG"));
        QVERIFY(f.field(SlipController::TagMemo)->isDefaultTitleOrEmpty());
        QVERIFY(f.list.writes.isEmpty());
        QVERIFY(!flag->isChecked());
    }

    void readBillShownWithItsTexts()
    {
        auto bill = PaymentQR::initWithQrImage(QImage(), QString());
        ZV_REQUIRE_SHARED(path, "data/samples/qrbill/payloads/manuelbl_a4bill_ex1.pdf.page1.txt");
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        bill->setParsedQrCode(QString::fromUtf8(file.readAll()));
        QVERIFY(bill->parse());
        WidgetFixture<SlipControllerQR> f(bill, false);
        f.form.updateFields();
        QVERIFY(f.list.writes.isEmpty());
        QCOMPARE(f.field(SlipController::TagAmount)->text(), QStringLiteral("123'949.75"));
        QVERIFY(f.view->controlForTag(SlipControllerQR::TagCurrency));

        // For looking at the form: ZV_SCREENSHOT_DIR=<folder> writes both forms there.
        const QByteArray folder = qgetenv("ZV_SCREENSHOT_DIR");
        if (folder.isEmpty())
            return;
        QVERIFY(QTest::qWaitForWindowExposed(f.view));
        QVERIFY(f.view->grab().save(QFile::decodeName(folder) + QStringLiteral("/qr-bill-form.png")));
        auto typed = Entry::create<PaymentQRMANUAL>();
        typed->setBenName(QStringLiteral("Robert Schneider AG"));
        typed->setBenAccount(QStringLiteral("CH44 3199 9123 0008 8901 2"));
        typed->setBenZip(QStringLiteral("1000"));
        typed->setBenCity(QStringLiteral("Lausanne 25"));
        typed->setBenReference(QStringLiteral("RF18539007547034"));
        WidgetFixture<SlipControllerQRMANUAL> m(typed, true);
        m.form.updateFields();
        m.form.checkField(SlipControllerQRMANUAL::TagBenAccount);
        QVERIFY(QTest::qWaitForWindowExposed(m.view));
        QVERIFY(m.view->grab().save(QFile::decodeName(folder) + QStringLiteral("/qr-bill-form-typed.png")));
    }
};

ZV_TEST_CLASS(SlipControllerQRFormViewTest)
#include "tst_SlipControllerQRFormView.moc"
