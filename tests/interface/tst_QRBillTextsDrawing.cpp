#include "TestMain.h"

#include "GoldenImage.h"
#include "QRBillSample.h"
#include "foundation/AttributedStrings.h"
#include "interface/QRBillTextStyles.h"
#include "interface/QRBillTextsView.h"
#include "model/kinds/PaymentQR.h"

#include <QtTest>

namespace {

// The receipt of a bill whose creditor lacks the postal code: the address is marked as missing data.
QRBillTexts receiptTexts()
{
    QRBillTexts texts;
    AttributedText& receipt = texts.beneficiaryIbanRefAndFinalBeneficiary;
    receipt.append(qrBillLabelAttributedString("Account / Payable to"));
    receipt.append(qrBillLabelAttributedString("\n"));
    receipt.append(qrBillBodyAttributedString("Robert Schneider AG"));
    receipt.append(qrBillHighlightedAttributedString("\nRue du Lac 1268\nmissing Biel"));
    receipt.append(qrBillBodyAttributedString("\n\n"));
    receipt.append(qrBillLabelAttributedString("IBAN\n"));
    receipt.append(qrBillBodyAttributedString("CH44 3199 9123 0008 8901 2"));
    receipt.append(qrBillBodyAttributedString("\n\n"));
    receipt.append(qrBillLabelAttributedString("Reference\n"));
    receipt.append(qrBillBodyAttributedString("21 00000 00003 13947 14300 09017"));

    AttributedText& debtor = texts.debtorAndInfos;
    debtor.append(qrBillLabelAttributedString("Payable by\n"));
    debtor.append(
        qrBillBodyAttributedString("Pia-Maria Rutschmann-Schnyder\nGrosse Marktgasse 28\n9400 Rorschach"));
    debtor.append(qrBillBodyAttributedString("\n"));
    debtor.append(qrBillLabelAttributedString("Additional information\n"));
    debtor.append(qrBillBodyAttributedString("Order of 15 June 2020\nInvoice No. 10201409, date 12.05.2019"));

    texts.dateDue = qrBillLabelAttributedString("Due date\n");
    texts.dateDue.append(qrBillBodyAttributedString("31.07.2020"));
    return texts;
}

// A bill to a QR-IBAN whose creditor lacks the postal code, with bill information and a debtor.
QString payloadWithoutPostalCode()
{
    QStringList lines = qrbilltest::qrrLines();
    lines[8] = QString(); // the creditor's postal code
    lines[29] = QStringLiteral("Order of 15 June 2020");
    lines << QStringLiteral("//S1/10/10201409/11/200701/20/140.000-53/30/106017086/32/7.7/40/2:10;0:30");
    return qrbilltest::joined(lines);
}

} // namespace

class QRBillTextsDrawing : public QObject
{
    Q_OBJECT
private slots:
    void receiptMatchesGolden()
    {
        const QImage image = QRBillTextsView::renderTexts(receiptTexts(), 260);
        const auto compared = golden::compareWithGolden(image, QStringLiteral("qrBillReceiptTexts.png"));
        QVERIFY2(compared.matches, qPrintable(compared.message));
    }

    void paymentTextsKeepTheirStyles()
    {
        auto payment = PaymentQR::initWithQrImage(QImage(), payloadWithoutPostalCode());
        payment->parse();
        const QRBillTexts texts = qrBillTextsOfPayment(*payment);
        const AttributedText& receipt = texts.beneficiaryIbanRefAndFinalBeneficiary;
        QCOMPARE(receipt.string(), payment->attributedBeneficiaryIbanRefAndFinalBeneficiary().string());
        QCOMPARE(receipt.attributesAt(0).font, qrBillLabelAttributes().font);
        bool marked = false;
        for (const TextRun& run : receipt.runs())
            marked = marked || run.attributes == qrBillHighlightedAttributes();
        QVERIFY(marked); // the address without postal code
        QVERIFY(texts.debtorAndInfos.string().contains(QStringLiteral("Rutschmann")));
        QVERIFY(attributedQRBillText(QRBillText()).isEmpty());

        const QImage image = QRBillTextsView::renderTexts(texts, 260);
        const auto compared = golden::compareWithGolden(image, QStringLiteral("qrBillPaymentTexts.png"));
        QVERIFY2(compared.matches, qPrintable(compared.message));
    }

    void blocksStackWithSpacingAndSkipEmptyOnes()
    {
        QRBillTexts texts = receiptTexts();
        const qreal width = 240;
        const qreal all = QRBillTextsView::heightForTexts(texts, width);
        const qreal receipt = texts.beneficiaryIbanRefAndFinalBeneficiary.heightForWidth(width);
        const qreal debtor = texts.debtorAndInfos.heightForWidth(width);
        const qreal due = texts.dateDue.heightForWidth(width);
        QVERIFY(qAbs(all - (receipt + debtor + due + 2 * QRBillTextsView::blockSpacing)) < 0.01);
        texts.dateDue = AttributedText::empty();
        QVERIFY(qAbs(QRBillTextsView::heightForTexts(texts, width) -
                     (receipt + debtor + QRBillTextsView::blockSpacing)) < 0.01);
        // A narrower view wraps long lines instead of cutting them.
        QVERIFY(QRBillTextsView::heightForTexts(texts, 90) > QRBillTextsView::heightForTexts(texts, width));
    }

    void viewPaintsItsTexts()
    {
        QRBillTextsView view;
        view.setTexts(receiptTexts());
        view.resize(view.sizeHint());
        QCOMPARE(view.sizeHint().height(), view.heightForWidth(view.sizeHint().width()));
        const QImage grabbed = view.grab().toImage();
        int ink = 0;
        for (int y = 0; y < grabbed.height(); ++y)
            for (int x = 0; x < grabbed.width(); ++x)
                ink += qGray(grabbed.pixel(x, y)) < 128;
        QVERIFY(ink > 500);
    }
};

ZV_TEST_CLASS(QRBillTextsDrawing)
#include "tst_QRBillTextsDrawing.moc"
