// The forms of read payments on their logic, over a list that really replaces its payment: which candidates
// each form offers for what was read and found, what the payment made from the chosen one holds, when a
// form converts without asking (and that it never does while the read payment is being shown), and the
// e-bill form that completes its payment in place.
#include "PaperSlipFakes.h"
#include "TestMain.h"

#include "model/AllPayments.h"
#include "model/kinds/PaymentBB.h"
#include "model/kinds/PaymentBP.h"
#include "model/kinds/PaymentOpticalBP.h"
#include "model/kinds/PaymentOpticalQR.h"
#include "model/kinds/PaymentOpticalVB.h"
#include "model/kinds/PaymentOpticalVP.h"
#include "model/kinds/PaymentQR.h"
#include "model/kinds/PaymentVB.h"
#include "platform/NotificationCenter.h"
#include "slips/SlipControllerFactory.h"
#include "slips/SlipControllerOpticalBP.h"
#include "slips/SlipControllerOpticalEBill.h"
#include "slips/SlipControllerOpticalQR.h"
#include "slips/SlipControllerOpticalServices.h"
#include "slips/SlipControllerOpticalVP.h"

#include <QtTest>

using namespace slipfakes;

namespace {

const QString scannedPostAccount = QStringLiteral("25-9876-7");
const QString scannedPostIban = QStringLiteral("CH9009000000250098767");
const QString scannedOrangeAccount = QStringLiteral("01-162-8");
const QString scannedReference = QStringLiteral("210000000003139471430009017");

Decimal scannedAmount(const char* text)
{
    return *Decimal::fromString(QLatin1String(text));
}

// The current payments as the forms see them: the selected row's payment is read and written by name, and a
// replacement takes its place (and stays selected), as the window's does.
class ScannedList : public ZVNSlipDataSource,
                    public ZVNSlipListSelection,
                    public ZVNSlipHost,
                    public SlipControllerServices,
                    public SlipControllerOpticalServices
{
public:
    explicit ScannedList(std::shared_ptr<Payment> payment) { payments << std::move(payment); }

    QVariant slipControllerObjectValueForIdentifierRow(AbstractSC*, const QString& identifier,
                                                       int at) const override
    {
        return at == row && at < payments.size() ? payments.at(at)->valueForKey(identifier) : QVariant();
    }
    bool slipControllerSetObjectValueForIdentifierRow(AbstractSC*, const QVariant& value,
                                                      const QString& identifier, int at) override
    {
        writes << identifier;
        return at == row && payments.at(at)->setValueForKey(identifier, value);
    }
    int selectedRowIndex() const override { return row; }
    int numberOfPayments() const override { return int(payments.size()); }
    std::shared_ptr<Payment> paymentAtRow(int at) const override
    {
        return at >= 0 && at < payments.size() ? payments.at(at) : nullptr;
    }

    bool isCurrentPaymentsTabSelected() const override { return true; }
    void setMainWindowEnabled(bool) override {}
    void dateWasCommitted(const QDateTime&) override {}
    void raiseSimpleAlert(const QString&, const QString&) override {}
    bool replacePaymentWithPaymentAtRow(const std::shared_ptr<Payment>& old,
                                        const std::shared_ptr<Payment>& replacement, int at) override
    {
        if (filling)
            replacedWhileFilling = true;
        if (payments.value(at) != old)
            return false;
        payments[at] = replacement;
        replacements << replacement;
        return true;
    }

    std::shared_ptr<Payment> opticalPaymentWithCodingLine(const QString&) override { return nullptr; }
    QString pdfPathForPayment(const Payment&) const override { return QString(); }
    bool addPDFAtPathForPayment(const QString&, const Payment&) override { return false; }
    void setAutomaticItemsInPayment(const std::shared_ptr<Payment>&) override {}
    void deleteSelectedPayments() override {}
    void newPaymentFromMenu(int) override {}
    QStringList slipTypeTitles() const override { return {}; }
    void paymentWasCompletedInPlace(const std::shared_ptr<Payment>& payment) override
    {
        completed << payment;
    }

    std::shared_ptr<Payment> shown() const { return payments.value(row); }

    PaymentList payments;
    int row = 0;
    bool filling = false;
    bool replacedWhileFilling = false;
    PaymentList replacements;
    PaymentList completed;
    QStringList writes;
};

class ScannedView : public PopupTextView, public SlipControllerOpticalView
{
public:
    using PopupTextView::PopupTextView;
    void setCandidates(const QStringList& labels) override
    {
        rows = labels;
        selected = -1;
    }
    void selectCandidateRow(int row) override { selected = row < rows.size() ? row : -1; }
    int selectedCandidateRow() const override { return selected; }
    void focusCandidates() override { ++candidateFocus; }
    void setBeneficiaryAccountReferenceText(const QRBillText& text) override { qrText = text; }

    QStringList rows;
    int selected = -1;
    int candidateFocus = 0;
    QRBillText qrText;
};

// A read payment shown on its form, wired as the slip container wires it; the form is shown by show().
template <class Form> struct ScannedSlip
{
    explicit ScannedSlip(std::shared_ptr<Payment> read) : list(std::move(read)), view(form)
    {
        form.init();
        form.setHost(&list);
        form.setServices(&list);
        form.setOpticalServices(&list);
        form.setCorrections(&sheets);
        form.setCurrentPaymentsDataSource(&list, &list);
        form.setDonePaymentsDataSource(&list, &list);
        form.setView(&view);
        form.setupPopup();
    }
    // Shows the payment; a replacement asked for meanwhile is caught.
    void show()
    {
        list.filling = true;
        form.updateFields();
        list.filling = false;
    }
    // Lets the event loop turn once (a conversion the showing started runs then).
    void turn() { QCoreApplication::processEvents(); }
    void choose(int row)
    {
        view.selectCandidateRow(row);
        form.candidateSelectionDidChange();
        form.validateBeneficiary();
    }
    std::shared_ptr<Payment> made() const
    {
        return list.replacements.isEmpty() ? nullptr : list.replacements.last();
    }

    Form form;
    ScannedList list;
    ScannedView view;
    SheetsThatWait sheets;
};

// What choosing the row of the shown read payment made.
template <class Form> PaymentList scannedChoice(const std::shared_ptr<Payment>& read, int row)
{
    ScannedSlip<Form> slip(read);
    slip.show();
    slip.choose(row);
    return slip.list.replacements;
}

std::shared_ptr<Payment> scannedBeneficiary(const QString& kind, const QString& label, const QString& account)
{
    auto beneficiary = AllPayments::newPaymentOfClass(kind);
    beneficiary->setBeneficiary(label);
    beneficiary->setBenAccount(account);
    beneficiary->setMemo(label + QStringLiteral(" memo"));
    beneficiary->setAccAccountNumber(QStringLiteral("4400"));
    beneficiary->setAccText(label + QStringLiteral(" booking"));
    return beneficiary;
}

std::shared_ptr<PaymentOpticalVP> scannedRedSlip(const QString& kind, const PaymentList& found)
{
    auto read = std::dynamic_pointer_cast<PaymentOpticalVP>(AllPayments::newPaymentOfClass(kind));
    read->setBenAccount(scannedPostAccount);
    read->setCodingLineType(7);
    read->setFoundBeneficiaries(found);
    return read;
}

std::shared_ptr<PaymentOpticalBP> scannedOrangeSlip(const QString& kind, const PaymentList& found)
{
    auto read = std::dynamic_pointer_cast<PaymentOpticalBP>(AllPayments::newPaymentOfClass(kind));
    read->setBenAccount(scannedOrangeAccount);
    read->setBenReference(scannedReference);
    read->setAmount(scannedAmount("3949.75"));
    read->setCodingLineType(5);
    read->setFoundBeneficiaries(found);
    return read;
}

} // namespace

class TestScannedSlipForms : public QObject
{
    Q_OBJECT

private slots:
    void everyReadKindHasItsForm_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("nib");
        QTest::newRow("red post") << "OpticalVP"
                                  << "SlipControllerOpticalVP"
                                  << "SlipOpticalVP";
        QTest::newRow("red bank") << "OpticalVB"
                                  << "SlipControllerOpticalVB"
                                  << "SlipOpticalVB";
        QTest::newRow("orange") << "OpticalBP"
                                << "SlipControllerOpticalBP"
                                << "SlipOpticalBP";
        QTest::newRow("orange bank") << "OpticalBB"
                                     << "SlipControllerOpticalBB"
                                     << "SlipOpticalBB";
        QTest::newRow("qr") << "OpticalQR"
                            << "SlipControllerOpticalQR"
                            << "SlipOpticalQR";
        QTest::newRow("e-bill") << "OpticalEBILL"
                                << "SlipControllerOpticalEBill"
                                << "SlipEBill";
        QTest::newRow("failed scan") << "OCRFailed"
                                     << "SlipControllerOCRFailed6"
                                     << "SlipOCRFailed6";
    }
    // Each key gets its own form (not the generic one), with a map whose fields its read payment answers.
    void everyReadKindHasItsForm()
    {
        QFETCH(QString, key);
        QFETCH(QString, form);
        QFETCH(QString, nib);
        const std::unique_ptr<AbstractSC> made = SlipControllerFactory::createControllerForSlip(key);
        QVERIFY(made);
        QCOMPARE(QString::fromLatin1(made->metaObject()->className()), form);
        QCOMPARE(made->nibName(), nib);
        QVERIFY(!made->fieldMaps().isEmpty());
        QVERIFY(made->slipSummaryTitle() != QStringLiteral("slipKind") + key);
    }

    // A red slip's post account without a stored match: the new beneficiary is an IBAN transfer to the
    // account's IBAN at clearing 9000.
    void redSlipOffersTheAccountsIban()
    {
        ScannedSlip<SlipControllerOpticalVP> slip(scannedRedSlip(QStringLiteral("PaymentOpticalVP"), {}));
        slip.show();
        QCOMPARE(slip.view.rows, QStringList{SlipControllerOptical::newBeneficiaryLabel()});
        QCOMPARE(slip.view.selected, 0);
        const auto offered = slip.form.benDatasource().first();
        QCOMPARE(offered->className(), QStringLiteral("PaymentCH"));
        QCOMPARE(offered->benAccount(), scannedPostIban);
        QCOMPARE(offered->benClearing(), QStringLiteral("9000"));
        slip.form.validateBeneficiary();
        QVERIFY(slip.made());
        QCOMPARE(slip.made()->className(), QStringLiteral("PaymentCH"));
        QVERIFY(slip.made()->beneficiary().isEmpty());
        QCOMPARE(slip.made()->benAccount(), scannedPostIban);
    }

    void redSlipConvertsOnlyForOnePlainMatch_data()
    {
        QTest::addColumn<QString>("matchKind");
        QTest::addColumn<bool>("atOnce");
        QTest::newRow("one red-slip beneficiary") << "PaymentVP" << true;
        QTest::newRow("one IBAN beneficiary") << "PaymentCH" << false;
    }
    // One stored beneficiary of the slip's plain kind converts without asking, but only once the showing is
    // over; any other single match is offered beside the new-beneficiary entry.
    void redSlipConvertsOnlyForOnePlainMatch()
    {
        QFETCH(QString, matchKind);
        QFETCH(bool, atOnce);
        const auto match = scannedBeneficiary(matchKind, QStringLiteral("Zeta Water"),
                                              matchKind == QLatin1String("PaymentVP") ? scannedPostAccount
                                                                                      : scannedPostIban);
        ScannedSlip<SlipControllerOpticalVP> slip(
            scannedRedSlip(QStringLiteral("PaymentOpticalVP"), {match, match}));
        slip.show();
        QVERIFY(slip.list.replacements.isEmpty());
        slip.turn();
        QVERIFY(!slip.list.replacedWhileFilling);
        if (atOnce) {
            QCOMPARE(slip.list.replacements.size(), 1);
            QCOMPARE(slip.made()->className(), QStringLiteral("PaymentVP"));
            QCOMPARE(slip.made()->beneficiary(), QStringLiteral("Zeta Water"));
            QCOMPARE(slip.made()->memo(), QStringLiteral("Zeta Water memo"));
        } else {
            QVERIFY(slip.list.replacements.isEmpty());
            // Sorted by label: the new beneficiary takes its place like the others.
            QCOMPARE(slip.view.rows,
                     (QStringList{SlipControllerOptical::newBeneficiaryLabel(), "Zeta Water"}));
            QCOMPARE(slip.view.candidateFocus, 1);
        }
    }

    // The read payment is no longer the one shown when the event loop turns: nothing is converted.
    void conversionWaitsForTheShownPayment()
    {
        const auto match =
            scannedBeneficiary(QStringLiteral("PaymentVP"), QStringLiteral("Zeta"), scannedPostAccount);
        ScannedSlip<SlipControllerOpticalVP> slip(
            scannedRedSlip(QStringLiteral("PaymentOpticalVP"), {match}));
        slip.show();
        QVERIFY(slip.form.hasPendingConversion());
        slip.form.updateFields(); // shown again before the turn: still one conversion
        slip.list.payments << AllPayments::newPaymentOfClass(QStringLiteral("PaymentCH"));
        slip.list.row = 1;
        slip.turn();
        QVERIFY(slip.list.replacements.isEmpty());
        QVERIFY(!slip.form.hasPendingConversion());
        slip.list.row = 0;
        slip.show();
        slip.turn();
        QCOMPARE(slip.list.replacements.size(), 1);
    }

    void redSlipPaymentHasNoAmountNorMessage_data()
    {
        QTest::addColumn<QString>("readKind");
        QTest::addColumn<QString>("matchKind");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("madeKind");
        QTest::newRow("post, new beneficiary") << "PaymentOpticalVP"
                                               << "PaymentCH" << 0 << "PaymentCH";
        QTest::newRow("post, stored red slip") << "PaymentOpticalVP"
                                               << "PaymentVP" << 1 << "PaymentVP";
        QTest::newRow("bank, new beneficiary") << "PaymentOpticalVB"
                                               << "PaymentVB" << 0 << "PaymentVB";
        QTest::newRow("bank, stored bank slip") << "PaymentOpticalVB"
                                                << "PaymentVB" << 1 << "PaymentVB";
    }
    // A red slip's code line holds no amount: whatever the chosen candidate carried, the payment made asks
    // for both.
    void redSlipPaymentHasNoAmountNorMessage()
    {
        QFETCH(QString, readKind);
        QFETCH(QString, matchKind);
        QFETCH(int, row);
        QFETCH(QString, madeKind);
        auto first = scannedBeneficiary(matchKind, QStringLiteral("Zeta"), scannedPostAccount);
        auto second = scannedBeneficiary(matchKind, QStringLiteral("Zeta Two"), scannedPostAccount);
        for (const auto& stored : {first, second}) {
            stored->setAmount(scannedAmount("12.50"));
            stored->setBenCommunications(QStringLiteral("last month"));
        }
        auto read = scannedRedSlip(readKind, {first, second});
        read->setAmount(scannedAmount("99.00"));
        const PaymentList made = readKind == QLatin1String("PaymentOpticalVP")
                                     ? scannedChoice<SlipControllerOpticalVP>(read, row)
                                     : scannedChoice<SlipControllerOpticalVB>(read, row);
        QCOMPARE(made.size(), 1);
        QCOMPARE(made.first()->className(), madeKind);
        if (madeKind != QLatin1String("PaymentCH")) {
            QVERIFY(!made.first()->amount());
            QVERIFY(made.first()->valueForKey(QStringLiteral("benCommunications")).toString().isEmpty());
        }
    }

    // A red bank slip of type 7 whose post account two banks of different clearings share: the new
    // beneficiary's clearing stays empty; one town of both is taken, one name of either.
    void redBankSlipWithTwoBanksLeavesTheClearing()
    {
        auto read = scannedRedSlip(QStringLiteral("PaymentOpticalVB"), {});
        read->setBankPostAccount(QStringLiteral("80-2-2"));
        read->setFoundBanks({QVariantMap{{"clearing", "700"},
                                         {"bankShort", "Alpha Bank"},
                                         {"zip", "8001"},
                                         {"city", "Zürich"},
                                         {"postAccount", "80-2-2"}},
                             QVariantMap{{"clearing", "701"},
                                         {"bankShort", "Alpha Bank"},
                                         {"zip", "8001"},
                                         {"city", "Zürich"},
                                         {"postAccount", "80-2-2"}}});
        ScannedSlip<SlipControllerOpticalVB> slip(read);
        slip.show();
        QCOMPARE(slip.form.benDatasource().size(), 1);
        const auto fresh = slip.form.benDatasource().first();
        QCOMPARE(fresh->className(), QStringLiteral("PaymentVB"));
        QVERIFY(fresh->benClearing().isEmpty());
        QCOMPARE(fresh->valueForKey(QStringLiteral("bankPostAccount")).toString(), QStringLiteral("80-2-2"));
        QCOMPARE(fresh->valueForKey(QStringLiteral("bankName")).toString(), QStringLiteral("Alpha Bank"));
        QCOMPARE(fresh->bankZip(), QStringLiteral("8001"));
        QCOMPARE(fresh->bankCity(), QStringLiteral("Zürich"));
        // Shown as the candidate: the bank's fields of a red bank slip.
        QCOMPARE(slip.view.fieldText(SlipControllerOptical::TagBankName), QStringLiteral("Alpha Bank"));
    }

    void orangeSlipWithoutMatchOffersPostAndBank_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("madeKind");
        QTest::newRow("post") << 0 << "PaymentBP";
        QTest::newRow("bank") << 1 << "PaymentBB";
    }
    // No generic entry: the post and bank entries, either of which keeps what was read and no name.
    void orangeSlipWithoutMatchOffersPostAndBank()
    {
        QFETCH(int, row);
        QFETCH(QString, madeKind);
        ScannedSlip<SlipControllerOpticalBP> slip(scannedOrangeSlip(QStringLiteral("PaymentOpticalBP"), {}));
        slip.show();
        QCOMPARE(slip.view.rows, (QStringList{SlipControllerOptical::newBeneficiaryPostLabel(),
                                              SlipControllerOptical::newBeneficiaryBankLabel()}));
        QCOMPARE(slip.view.candidateFocus, 0);
        slip.choose(row);
        QVERIFY(slip.made());
        QCOMPARE(slip.made()->className(), madeKind);
        QVERIFY(slip.made()->beneficiary().isEmpty());
        QCOMPARE(slip.made()->benAccount(), scannedOrangeAccount);
        QCOMPARE(*slip.made()->amount(), scannedAmount("3949.75"));
        QCOMPARE(slip.made()->valueForKey(QStringLiteral("benReference")).toString(), scannedReference);
    }

    // Three stored beneficiaries of the account: a new entry first, then the three as found; the one chosen
    // gives its texts and bookkeeping fields, the bill its amount and reference. The texts beside the table
    // follow the row chosen.
    void orangeSlipWithThreeMatches()
    {
        const PaymentList found{scannedBeneficiary(QStringLiteral("PaymentBP"), QStringLiteral("Gamma Club"),
                                                   scannedOrangeAccount),
                                scannedBeneficiary(QStringLiteral("PaymentBP"), QStringLiteral("Alpha Club"),
                                                   scannedOrangeAccount),
                                scannedBeneficiary(QStringLiteral("PaymentBB"), QStringLiteral("Beta Club"),
                                                   scannedOrangeAccount)};
        found.at(1)->setAmount(scannedAmount("1.00"));
        ScannedSlip<SlipControllerOpticalBP> slip(
            scannedOrangeSlip(QStringLiteral("PaymentOpticalBP"), found));
        slip.show();
        slip.turn();
        QVERIFY(slip.list.replacements.isEmpty());
        QCOMPARE(slip.view.rows, (QStringList{SlipControllerOptical::newBeneficiaryLabel(), "Gamma Club",
                                              "Alpha Club", "Beta Club"}));
        QCOMPARE(slip.view.fieldText(SlipController::TagBeneficiary),
                 SlipControllerOptical::newBeneficiaryLabel());
        slip.view.selectCandidateRow(2);
        slip.form.candidateSelectionDidChange();
        QCOMPARE(slip.view.fieldText(SlipController::TagMemo), QStringLiteral("Alpha Club memo"));
        slip.form.validateBeneficiary();
        QVERIFY(slip.made());
        QVERIFY(slip.made() != found.at(1));
        QCOMPARE(slip.made()->className(), QStringLiteral("PaymentBP"));
        QCOMPARE(slip.made()->beneficiary(), QStringLiteral("Alpha Club"));
        QCOMPARE(slip.made()->accText(), QStringLiteral("Alpha Club booking"));
        QCOMPARE(*slip.made()->amount(), scannedAmount("3949.75"));
        QCOMPARE(slip.made()->valueForKey(QStringLiteral("benReference")).toString(), scannedReference);
        // The stored beneficiary is left as it was.
        QCOMPARE(*found.at(1)->amount(), scannedAmount("1.00"));
    }

    // Without a selected candidate validating does nothing.
    void nothingChosenNothingMade()
    {
        ScannedSlip<SlipControllerOpticalBP> slip(scannedOrangeSlip(QStringLiteral("PaymentOpticalBB"), {}));
        slip.show();
        slip.view.selectCandidateRow(-1);
        slip.form.validateBeneficiary();
        slip.turn();
        QVERIFY(slip.list.replacements.isEmpty());
    }

    void qrBillConversions_data()
    {
        QTest::addColumn<int>("matches");
        QTest::addColumn<QString>("label");
        QTest::newRow("no match: the bill as read") << 0 << "Creditor AG";
        QTest::newRow("one match: its texts") << 1 << "Alpha Club";
    }
    // A QR-bill with none or one stored match becomes a QR payment at once; a match gives its texts and
    // bookkeeping fields, and books on the bill's date.
    void qrBillConversions()
    {
        QFETCH(int, matches);
        QFETCH(QString, label);
        auto bill =
            std::dynamic_pointer_cast<PaymentQR>(AllPayments::newPaymentOfClass(QStringLiteral("PaymentQR")));
        bill->setBeneficiary(QStringLiteral("Creditor AG"));
        bill->setDate(QDateTime(QDate(2026, 12, 31), QTime(0, 0)));
        auto read = std::dynamic_pointer_cast<PaymentOpticalQR>(
            AllPayments::newPaymentOfClass(QStringLiteral("PaymentOpticalQR")));
        read->setPaymentQr(bill);
        PaymentList found;
        for (int i = 0; i < matches; ++i)
            found << scannedBeneficiary(QStringLiteral("PaymentQR"), QStringLiteral("Alpha Club"),
                                        scannedPostIban);
        read->setFoundBeneficiaries(found);
        ScannedSlip<SlipControllerOpticalQR> slip(read);
        slip.show();
        QVERIFY(slip.list.replacements.isEmpty());
        slip.turn();
        QVERIFY(!slip.list.replacedWhileFilling);
        QVERIFY(slip.made());
        QCOMPARE(slip.made()->className(), QStringLiteral("PaymentQR"));
        QCOMPARE(slip.made()->beneficiary(), label);
        if (matches == 1) {
            QCOMPARE(slip.made()->memo(), QStringLiteral("Alpha Club memo"));
            QCOMPARE(slip.made()->accAccountNumber(), QStringLiteral("4400"));
            QCOMPARE(slip.made()->accDate(), QStringLiteral("31.12.2026"));
        }
    }

    // Two matches with one label give one row beside the payment itself; validating the payment's own row
    // only drops the matches, validating a match completes the payment with its texts. Either way the
    // payment stays the list's, and the window shows it on its own form again.
    void eBillCompletesInPlace_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("label");
        QTest::newRow("the payment itself") << 0 << "From the bill";
        QTest::newRow("a match") << 1 << "Alpha Club";
    }
    void eBillCompletesInPlace()
    {
        QFETCH(int, row);
        QFETCH(QString, label);
        auto payment = AllPayments::newPaymentOfClass(QStringLiteral("PaymentCH"));
        payment->setBeneficiary(QStringLiteral("From the bill"));
        payment->setAmount(scannedAmount("80.00"));
        auto twin =
            scannedBeneficiary(QStringLiteral("PaymentCH"), QStringLiteral("Alpha Club"), scannedPostIban);
        twin->setMemo(QStringLiteral("second"));
        payment->setMatchedBeneficiaries(
            {scannedBeneficiary(QStringLiteral("PaymentCH"), QStringLiteral("Alpha Club"), scannedPostIban),
             twin});
        ScannedSlip<SlipControllerOpticalEBill> slip(payment);
        int added = 0;
        NotificationCenter::defaultCenter().addObserver(QStringLiteral("ZVNPaymentAddedNotification"),
                                                        nullptr, this,
                                                        [&added](const Notification&) { ++added; });
        slip.show();
        QCOMPARE(slip.view.rows, (QStringList{SlipControllerOptical::newBeneficiaryLabel(), "Alpha Club"}));
        QCOMPARE(slip.view.fieldText(SlipController::TagAmount).isEmpty(), false);
        slip.choose(row);
        NotificationCenter::defaultCenter().removeObserver(this);
        QVERIFY(slip.list.replacements.isEmpty());
        QCOMPARE(slip.list.shown(), payment);
        QVERIFY(payment->matchedBeneficiaries().isEmpty());
        QCOMPARE(payment->beneficiary(), label);
        QCOMPARE(payment->memo(), row == 0 ? QString() : QStringLiteral("Alpha Club memo"));
        QCOMPARE(*payment->amount(), scannedAmount("80.00"));
        QCOMPARE(slip.list.completed, PaymentList{payment});
        QCOMPARE(added, 1);
    }

    void eBillAmountRefusedIsNotKept_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("stored");
        QTest::newRow("an amount") << "120.50" << true << "120.50";
        QTest::newRow("no amount") << "12abc" << false << "80.00";
    }
    // An amount the amount rule refuses holds the field and leaves the payment's amount as it was.
    void eBillAmountRefusedIsNotKept()
    {
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        QFETCH(QString, stored);
        auto payment = AllPayments::newPaymentOfClass(QStringLiteral("PaymentCH"));
        payment->setAmount(scannedAmount("80.00"));
        payment->setMatchedBeneficiaries(
            {scannedBeneficiary(QStringLiteral("PaymentCH"), QStringLiteral("A"), scannedPostIban)});
        ScannedSlip<SlipControllerOpticalEBill> slip(payment);
        slip.show();
        QCOMPARE(slip.view.type(SlipController::TagAmount, typed), accepted);
        QCOMPARE(*payment->amount(), *Decimal::fromString(stored));
        QCOMPARE(slip.view.refusals.contains(SlipController::TagAmount), !accepted);
    }
};

ZV_TEST_CLASS(TestScannedSlipForms)
#include "tst_ScannedSlipForms.moc"
