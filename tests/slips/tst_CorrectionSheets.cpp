// The correction sheets: each kind's rule on accepted and refused texts (the SEPA sheet turning Swiss IBANs
// away, the BIC sheet cleaning what it accepts, the QR sheets by account type, the sheet that asks for the
// IBAN with the reference), clearing and cancelling; then each sheet off-screen, opened by the refusal of a
// field's formatter, a value typed and OK pressed: the corrected value reaches the form and the form's
// notification, a refused value keeps the sheet up, Clear gives an empty value and Escape gives none.
#include "TestMain.h"
#include "platform/NotificationCenter.h"
#include "rules/BicFormatter.h"
#include "rules/FormatterValidator.h"
#include "rules/IBANCHFormatter.h"
#include "rules/IBANFormatter.h"
#include "rules/IBANInSEPAFormatter.h"
#include "rules/PaWithEuroRefFormatter.h"
#include "rules/PaWithRefFormatter.h"
#include "rules/PaWithoutRefFormatter.h"
#include "rules/RefFormatter.h"
#include "slips/ZVNFormatterCorrectionController.h"
#include "slips/ui/ZVNFormatterCorrectionDialog.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QWidget>

using Kind = ZVNFormatterCorrectionController::Kind;
// Test columns are stored in QVariants, so the enum has to be known to the meta-type system. The
// macro must stand in the global namespace, outside the unnamed one below.
Q_DECLARE_METATYPE(ZVNFormatterCorrectionController::Kind)

namespace {

// The digits after the check digits tell the two kinds of Swiss IBAN apart: 31999 here lies in the
// range 30000 to 31999 reserved for QR-IBANs, while 00762 in the next constant is an ordinary
// bank. A QR-IBAN goes with the QR reference below, an ordinary IBAN with the creditor reference.
const QString correctionTestQrIban = QStringLiteral("CH4431999123000889012");
const QString correctionTestIban = QStringLiteral("CH9300762011623852957");
// 27 digits, the last being the check digit. The rule rows change that 7 to an 8 to get a wrong
// reference.
const QString correctionTestQrReference = QStringLiteral("210000000003139471430009017");
const QString correctionTestScor = QStringLiteral("RF18539007547034");

// What a form receives from its sheets.
struct CorrectionTestForm
{
    // Parent of the sheets, and the only route by which sheet() finds them.
    QWidget window;
    QList<ZVNFormatterCorrectionController::Result> results;
    // The order matters: false when a sheet locks the main window, true when it ends.
    QList<bool> enabledCalls;
    // The request and the completion both keep a pointer to this struct, so a form must stay in
    // place, neither copied nor moved, for as long as a sheet may still call back.
    ZVNFormatterCorrectionDialog::Request request(Kind kind, const QString& text)
    {
        ZVNFormatterCorrectionDialog::Request request;
        request.kind = kind;
        request.refusedText = text;
        // Comes back as the object of the notification, by which a receiver can tell its own
        // form's correction from another's.
        request.form = this;
        // An arbitrary field number; the notification returns it as the text "11".
        request.fieldTag = 11;
        request.setMainWindowEnabled = [this](bool enabled) { enabledCalls << enabled; };
        return request;
    }
    ZVNFormatterCorrectionDialog::Completion completion()
    {
        return [this](const ZVNFormatterCorrectionController::Result& result) { results << result; };
    }
    // Null when no sheet hangs on the window, which the tests use both to see that one opened and
    // that it was deleted after ending.
    ZVNFormatterCorrectionDialog* sheet() const { return window.findChild<ZVNFormatterCorrectionDialog*>(); }
};

// The landed formatter that refuses a field's text for each sheet kind.
std::shared_ptr<FieldFormatter> correctionTestFormatterFor(Kind kind)
{
    // Covers the kinds whose sheet is opened through a field's refusal in the tests below. The
    // others give a null pointer, so a new row in that test needs a case here first.
    switch (kind) {
    case Kind::CorrPaWithRef:
        return std::make_shared<PaWithRefFormatter>();
    case Kind::CorrPaWithoutRef:
        return std::make_shared<PaWithoutRefFormatter>();
    case Kind::CorrPaWithEuroRef:
        return std::make_shared<PaWithEuroRefFormatter>();
    case Kind::CorrRef: {
        auto formatter = std::make_shared<RefFormatter>();
        // A reference is judged together with its post account, which the formatter asks for
        // through this callback. The account must be the one the test puts into the request, or
        // the field and the sheet would judge by different accounts.
        formatter->setPaTextField([] { return QStringLiteral("01-162-8"); });
        return formatter;
    }
    case Kind::CorrIBAN:
        return std::make_shared<IBANFormatter>();
    case Kind::CorrIBANInSEPA:
        return std::make_shared<IBANInSEPAFormatter>();
    case Kind::CorrBic:
        return std::make_shared<BicFormatter>();
    case Kind::CorrIbanCH:
        return std::make_shared<IBANCHFormatter>();
    default:
        return nullptr;
    }
}

// Collects every post of one notification for as long as it lives. It is registered with no
// particular sender, so posts from any form are caught.
class CorrectionTestObserver : public QObject
{
public:
    explicit CorrectionTestObserver(const QString& name)
    {
        NotificationCenter::defaultCenter().addObserver(name, nullptr, this,
                                                        [this](const Notification& n) { posts << n; });
    }
    // The callback writes into this object, so it must be unregistered before the object is gone.
    ~CorrectionTestObserver() override { NotificationCenter::defaultCenter().removeObserver(this); }
    QList<Notification> posts;
};

} // namespace

class CorrectionSheets : public QObject
{
    Q_OBJECT

private slots:
    // "pa" is the post account a reference is checked against and stays empty for the other kinds.
    // "ibanType" matters to the QR reference rows: 1 stands for an ordinary IBAN, 2 for a QR-IBAN,
    // 0 for not known.
    void rules_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("pa");
        QTest::addColumn<int>("ibanType");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("value"); // what the form receives when accepted
        QTest::newRow("pa without ref")
            << Kind::PaNoRefCheck << "" << 0 << "25-9876-7" << true << "25-9876-7";
        QTest::newRow("pa without ref, check digit")
            << Kind::PaNoRefCheck << "" << 0 << "25-9876-8" << false << "";
        // The IBAN of a postal account contains the account: after CH90 and the bank number 09000
        // come the digits 250098767, which is 25-9876-7 filled up with zeros. The bank IBAN in the
        // next row has 00762 in that place and is refused, although it is a valid IBAN.
        QTest::newRow("pa or PostFinance IBAN") << Kind::PaNoRefAndPaIBANCheck << "" << 0
                                                << "CH9009000000250098767" << true << "CH9009000000250098767";
        QTest::newRow("pa or IBAN of a bank")
            << Kind::PaNoRefAndPaIBANCheck << "" << 0 << correctionTestIban << false << "";
        // The check digit follows the recursive modulo 10 rule: the digits 1 to 5 leave the
        // carries 9, 9, 4, 3 and 3, and 10 - 3 gives 7. So 123457 fits and 123456 does not. The
        // third row shows that a correct number is still refused when the account takes no
        // references.
        QTest::newRow("reference fits") << Kind::CorrRef << "01-162-8" << 0 << "123457" << true << "123457";
        QTest::newRow("reference check digit") << Kind::CorrRef << "01-162-8" << 0 << "123456" << false << "";
        QTest::newRow("reference, account without")
            << Kind::CorrRef << "25-9876-7" << 0 << "123457" << false << "";
        QTest::newRow("orange slip account")
            << Kind::CorrPaWithRef << "" << 0 << "01-162-8" << true << "01-162-8";
        QTest::newRow("red slip account on orange")
            << Kind::CorrPaWithRef << "" << 0 << "25-9876-7" << false << "";
        QTest::newRow("red slip account")
            << Kind::CorrPaWithoutRef << "" << 0 << "25-9876-7" << true << "25-9876-7";
        // The IBAN of a valid postal account is handed back as typed.
        QTest::newRow("red slip PostFinance IBAN")
            << Kind::CorrPaWithoutRef << "" << 0 << "ch90 0900 0000 2500 9876 7" << true
            << "ch90 0900 0000 2500 9876 7";
        QTest::newRow("red slip bank IBAN")
            << Kind::CorrPaWithoutRef << "" << 0 << correctionTestIban << false << "";
        // The account 03-123-9 passes and 01-162-8 does not, though that one is valid for an
        // orange slip: the sheet checks the kind of account as well as its check digit.
        QTest::newRow("euro slip account")
            << Kind::CorrPaWithEuroRef << "" << 0 << "03-123-9" << true << "03-123-9";
        QTest::newRow("euro slip, franc account")
            << Kind::CorrPaWithEuroRef << "" << 0 << "01-162-8" << false << "";
        QTest::newRow("no pa yet") << Kind::NoPa << "" << 0 << "01-162-8" << true << "01-162-8";
        QTest::newRow("IBAN abroad") << Kind::CorrIBAN << "" << 0 << "DE89370400440532013000" << true
                                     << "DE89370400440532013000";
        QTest::newRow("IBAN check digits")
            << Kind::CorrIBAN << "" << 0 << "DE89370400440532013001" << false << "";
        QTest::newRow("SEPA IBAN") << Kind::CorrIBANInSEPA << "" << 0 << "DE89370400440532013000" << true
                                   << "DE89370400440532013000";
        // This IBAN is valid, so it is the country that is refused here. The Liechtenstein row is
        // typed in small letters with spaces and must be recognised all the same.
        QTest::newRow("SEPA, Swiss IBAN")
            << Kind::CorrIBANInSEPA << "" << 0 << correctionTestIban << false << "";
        QTest::newRow("SEPA, Liechtenstein IBAN")
            << Kind::CorrIBANInSEPA << "" << 0 << "li21 0881 0000 2324 013a a" << false << "";
        // Unlike the postal IBAN above, which comes back as typed, a BIC is returned without
        // spaces and in capitals.
        QTest::newRow("BIC cleaned") << Kind::CorrBic << "" << 0 << "pofi chbe xxx" << true << "POFICHBEXXX";
        // Seven characters; a BIC has eight or eleven.
        QTest::newRow("BIC too short") << Kind::CorrBic << "" << 0 << "POFICHB" << false << "";
        QTest::newRow("Swiss IBAN") << Kind::CorrIbanCH << "" << 0 << correctionTestIban << true
                                    << correctionTestIban;
        QTest::newRow("Swiss IBAN, German")
            << Kind::CorrIbanCH << "" << 0 << "DE89370400440532013000" << false << "";
        QTest::newRow("QR ref, IBAN: creditor ref")
            << Kind::CorrQRReference << "" << 1 << correctionTestScor << true << correctionTestScor;
        QTest::newRow("QR ref, IBAN: QR ref")
            << Kind::CorrQRReference << "" << 1 << correctionTestQrReference << false << "";
        QTest::newRow("QR ref, QR-IBAN: QR ref")
            << Kind::CorrQRReference << "" << 2 << correctionTestQrReference << true
            << correctionTestQrReference;
        QTest::newRow("QR ref, QR-IBAN: creditor ref")
            << Kind::CorrQRReference << "" << 2 << correctionTestScor << false << "";
        // As long as the type of IBAN is unknown, either kind of reference passes. Its own check
        // digit still counts, which the row with the final 8 shows.
        QTest::newRow("QR ref, unknown: QR ref")
            << Kind::CorrQRReference << "" << 0 << correctionTestQrReference << true
            << correctionTestQrReference;
        QTest::newRow("QR ref, unknown: creditor ref")
            << Kind::CorrQRReference << "" << 0 << correctionTestScor << true << correctionTestScor;
        QTest::newRow("QR ref, unknown: wrong")
            << Kind::CorrQRReference << "" << 0 << "210000000003139471430009018" << false << "";
    }
    void rules()
    {
        QFETCH(Kind, kind);
        QFETCH(QString, pa);
        QFETCH(int, ibanType);
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        QFETCH(QString, value);
        ZVNFormatterCorrectionController sheet(kind);
        sheet.updateSheetPa(text, pa);
        // Set for every kind to keep the test uniform; rows that do not depend on it pass 0.
        sheet.setIbanType(ibanType);
        QVERIFY(!sheet.explanation().isEmpty());
        const auto result = sheet.correct();
        QCOMPARE(result.has_value(), accepted);
        // A refusal has no result to look into, so the row ends here.
        if (!accepted)
            return;
        QCOMPARE(result->returnCode, 1);
        QCOMPARE(result->correctedValue.value_or(QStringLiteral("<none>")), value);
        QVERIFY(!result->cleared);
    }

    void sepaSheetExplainsSwissIBANsAndEmptiesTheField()
    {
        ZVNFormatterCorrectionController sheet(Kind::CorrIBANInSEPA);
        sheet.updateSheet(correctionTestIban);
        QCOMPARE(sheet.page(), QStringLiteral("iban"));
        const QString ibanPage = sheet.explanation();
        // Refusing a Swiss IBAN does more than say no: it turns to another page with its own
        // explanation and empties the text, since no correction of that IBAN could be accepted.
        QVERIFY(!sheet.correct());
        QCOMPARE(sheet.page(), QStringLiteral("chli"));
        QVERIFY(sheet.text().isEmpty());
        QVERIFY(sheet.explanation() != ibanPage);
        // An invalid IBAN keeps the text for the user to correct.
        sheet.setText(QStringLiteral("DE00"));
        // The contrast to the step above: DE00 is merely wrong, so the user gets it back to work
        // on.
        QVERIFY(!sheet.correct());
        QCOMPARE(sheet.text(), QStringLiteral("DE00"));
    }

    void ibanSheetShowsTheGiroPage()
    {
        ZVNFormatterCorrectionController sheet(Kind::CorrIBAN);
        const QString iban = sheet.explanation();
        sheet.displayMessageForGip(true);
        QCOMPARE(sheet.page(), QStringLiteral("gip"));
        QVERIFY(sheet.explanation() != iban);
        // The page can be switched back, and the first explanation must return unchanged.
        sheet.displayMessageForGip(false);
        QCOMPARE(sheet.explanation(), iban);
    }

    // "message" is not compared with the explanation itself. It only tells whether the sheet
    // should go on showing its opening text or a different one. "focus" is the field the user has
    // to correct; accepted rows put 0 there, as it is not looked at.
    void qrReferenceWithItsIban_data()
    {
        QTest::addColumn<QString>("iban");
        QTest::addColumn<QString>("reference");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("focus");
        QTest::addColumn<QString>("ibanBack");
        QTest::newRow("no IBAN") << "" << correctionTestQrReference << false << "qrNoIbanMessage"
                                 << int(ZVNFormatterCorrectionController::IbanField) << "";
        QTest::newRow("German IBAN") << "DE89370400440532013000" << correctionTestQrReference << false
                                     << "qrWrongIbanMessage"
                                     << int(ZVNFormatterCorrectionController::IbanField) << "";
        // Both values are valid by themselves and only the pair is wrong. The sheet then blames
        // the reference and not the IBAN, so the focus goes to the reference field.
        QTest::newRow("QR-IBAN, creditor ref")
            << correctionTestQrIban << correctionTestScor << false << "qrWrongReferenceMessage"
            << int(ZVNFormatterCorrectionController::ReferenceField) << "";
        QTest::newRow("IBAN, QR ref")
            << correctionTestIban << correctionTestQrReference << false << "qrWrongReferenceMessage"
            << int(ZVNFormatterCorrectionController::ReferenceField) << "";
        QTest::newRow("QR-IBAN typed loosely, QR ref")
            << "ch44 3199 9123 0008 8901 2" << correctionTestQrReference << true << "" << 0
            << correctionTestQrIban;
        QTest::newRow("IBAN, creditor ref")
            << correctionTestIban << correctionTestScor << true << "" << 0 << correctionTestIban;
    }
    void qrReferenceWithItsIban()
    {
        QFETCH(QString, iban);
        QFETCH(QString, reference);
        QFETCH(bool, accepted);
        QFETCH(QString, message);
        QFETCH(int, focus);
        QFETCH(QString, ibanBack);
        ZVNFormatterCorrectionController sheet(Kind::CorrQRReferenceIBAN);
        sheet.updateSheet(reference);
        // Opens the sheet without a special message; the IBAN is what is missing, so the focus
        // starts there.
        sheet.updateInterfaceWithMessageSelectTag(QString(), 0);
        QCOMPARE(sheet.focusField(), ZVNFormatterCorrectionController::IbanField);
        // Kept for comparison before any attempt is made.
        const QString first = sheet.explanation();
        sheet.setIban(iban);
        const auto result = sheet.correct();
        QCOMPARE(result.has_value(), accepted);
        if (!accepted) {
            QCOMPARE(int(sheet.focusField()), focus);
            QVERIFY(!sheet.explanation().isEmpty());
            // Asking for the IBAN is also the opening text, so leaving it empty repeats that text.
            // The other mistakes must replace it, or the user would not learn what was wrong.
            if (message == QLatin1String("qrNoIbanMessage"))
                QCOMPARE(sheet.explanation(), first);
            else
                QVERIFY(sheet.explanation() != first);
            return;
        }
        // The IBAN comes back in its plain form, for example "ch44 3199 9123 0008 8901 2" as
        // CH4431999123000889012, and the sheet itself shows the same.
        QCOMPARE(result->iban, ibanBack);
        QCOMPARE(sheet.iban(), ibanBack);
        QCOMPARE(result->correctedValue.value_or(QString()), reference);
    }

    // The code for clearing differs by kind: 1 for reference and BIC, 0 for post account and Swiss
    // IBAN. As cancelling also gives 0, the code alone cannot tell the two apart; the "cleared"
    // flag and the presence of a value can.
    void clearingAndCancelling_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<int>("clearCode");
        QTest::newRow("reference") << Kind::CorrRef << 1;
        QTest::newRow("BIC") << Kind::CorrBic << 1;
        QTest::newRow("post account") << Kind::CorrPaWithRef << 0;
        QTest::newRow("Swiss IBAN") << Kind::CorrIbanCH << 0;
    }
    void clearingAndCancelling()
    {
        QFETCH(Kind, kind);
        QFETCH(int, clearCode);
        ZVNFormatterCorrectionController sheet(kind);
        sheet.updateSheet(QStringLiteral("wrong"));
        const auto cleared = sheet.clear();
        QCOMPARE(cleared.returnCode, clearCode);
        // A present but empty string: the form is to empty its field. Cancelling gives no value at
        // all, which means leave the field as it is.
        QCOMPARE(cleared.correctedValue, std::optional<QString>(QStringLiteral("")));
        QVERIFY(cleared.cleared);
        // OK on an emptied field ends as Clear does.
        ZVNFormatterCorrectionController emptied(kind);
        // Blanks alone count as empty, so OK does not report them as a wrong entry.
        emptied.updateSheet(QStringLiteral("  "));
        const auto ok = emptied.correct();
        QVERIFY(ok);
        QCOMPARE(ok->returnCode, clearCode);
        QVERIFY(ok->cleared);
        // Asked on the sheet that was cleared before, so an earlier clearing must not leak into
        // the result of cancelling.
        QVERIFY(!sheet.cancel().correctedValue.has_value());
        QCOMPARE(sheet.cancel().returnCode, 0);
    }

    // The names are matched as text by whoever listens, so a changed spelling would break the link
    // without a compile error.
    void notificationNames_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("name");
        QTest::newRow("pa") << Kind::CorrPaWithoutRef << "ZVNPaCorrectedNotification";
        QTest::newRow("ref") << Kind::CorrRef << "ZVNRefCorrectedNotification";
        // A completed account has a name of its own, apart from a corrected one.
        QTest::newRow("no pa") << Kind::NoPa << "ZVNPaCompletedNotification";
        QTest::newRow("sepa") << Kind::CorrIBANInSEPA << "ZVNIbanCorrectedNotification";
        QTest::newRow("bic") << Kind::CorrBic << "ZVNBicCorrectedNotification";
        QTest::newRow("iban ch") << Kind::CorrIbanCH << "ZVNIbanCHCorrectedNotification";
        QTest::newRow("qr") << Kind::CorrQRReferenceIBAN << "ZVNQRRefCorrectedNotification";
        // This kind has no notification; its result can reach the caller only through the
        // completion.
        QTest::newRow("own accounts") << Kind::PaNoRefAndPaIBANCheck << QString();
    }
    void notificationNames()
    {
        QFETCH(Kind, kind);
        QFETCH(QString, name);
        QCOMPARE(ZVNFormatterCorrectionController::notificationNameForKind(kind), name);
    }

    // --- The sheets off-screen
    // ------------------------------------------------------------------------------

    void sheetOpensOnTheRefusalAndReturnsTheCorrection_data()
    {
        // Each row is one session: "refused" makes the field's formatter open the sheet,
        // "stillWrong" is turned down by OK, "typed" is accepted, and "returned" is what the form
        // then gets. The last two differ only for the BIC, which is put into capitals.
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("refused");
        QTest::addColumn<QString>("stillWrong");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("returned");
        QTest::newRow("orange slip account") << Kind::CorrPaWithRef << "01-162-9"
                                             << "25-9876-7"
                                             << "01-162-8"
                                             << "01-162-8";
        QTest::newRow("red slip account") << Kind::CorrPaWithoutRef << "25-9876-8"
                                          << "01-162-9"
                                          << "25-9876-7"
                                          << "25-9876-7";
        QTest::newRow("euro slip account") << Kind::CorrPaWithEuroRef << "03-123-8"
                                           << "01-162-8"
                                           << "03-123-9"
                                           << "03-123-9";
        QTest::newRow("reference") << Kind::CorrRef << "123456"
                                   << "123458"
                                   << "123457"
                                   << "123457";
        QTest::newRow("IBAN") << Kind::CorrIBAN << "DE89370400440532013001"
                              << "DE00"
                              << "DE89370400440532013000"
                              << "DE89370400440532013000";
        QTest::newRow("SEPA IBAN") << Kind::CorrIBANInSEPA << "DE89370400440532013001"
                                   << "DE00"
                                   << "DE89370400440532013000"
                                   << "DE89370400440532013000";
        QTest::newRow("BIC") << Kind::CorrBic << "POFICHB"
                             << "POFI"
                             << "pofichbexxx"
                             << "POFICHBEXXX";
        // The second text is a valid IBAN, only not a Swiss one, so the sheet must apply the rule
        // of its kind and not just the check digits.
        QTest::newRow("Swiss IBAN") << Kind::CorrIbanCH << "CH9300762011623852958"
                                    << "DE89370400440532013000" << correctionTestIban << correctionTestIban;
    }
    void sheetOpensOnTheRefusalAndReturnsTheCorrection()
    {
        QFETCH(Kind, kind);
        QFETCH(QString, refused);
        QFETCH(QString, stillWrong);
        QFETCH(QString, typed);
        QFETCH(QString, returned);
        CorrectionTestForm form;
        FormatterValidator validator(correctionTestFormatterFor(kind));
        // The text is left empty on purpose: the sheet has to take over the refused text from the
        // validator, which the check of the text field below confirms.
        auto request = form.request(kind, QString());
        request.postAccount = QStringLiteral("01-162-8");
        // Ties the sheet to the validator's refusal. Nothing opens until a text is actually
        // refused.
        ZVNFormatterCorrectionDialog::raiseOnRefusal(validator, &form.window, request, form.completion());
        // Registered before the refusal, so no post made while the sheet is up can be missed.
        CorrectionTestObserver observer(ZVNFormatterCorrectionController::notificationNameForKind(kind));

        QVariant object;
        // The sheet opens within this call, without returning to the event loop, so it can be
        // looked up right after.
        QVERIFY(!validator.commitString(refused, &object));
        ZVNFormatterCorrectionDialog* sheet = form.sheet();
        QVERIFY2(sheet, "the refusal opens the sheet");
        QVERIFY(sheet->isVisible());
        QCOMPARE(sheet->windowModality(), Qt::WindowModal);
        QCOMPARE(sheet->textField()->text(), refused);
        QVERIFY(!sheet->explanationLabel()->text().isEmpty());
        // The main window is locked once while the sheet is up; the matching true may come only
        // when the sheet ends.
        QCOMPARE(form.enabledCalls, QList<bool>{false});

        // Still wrong: a beep, the sheet stays up and the form hears nothing.
        sheet->textField()->setText(stillWrong);
        QTest::mouseClick(sheet->okButton(), Qt::LeftButton);
        QVERIFY(sheet->isVisible());
        QVERIFY(form.results.isEmpty());

        sheet->textField()->setText(typed);
        // This single click has to hide the sheet, call the completion once, unlock the main
        // window and post the notification. All of it is checked without waiting, so it must
        // happen within the click.
        QTest::mouseClick(sheet->okButton(), Qt::LeftButton);
        QVERIFY(!sheet->isVisible());
        QCOMPARE(form.results.size(), 1);
        QCOMPARE(form.results.first().returnCode, 1);
        QCOMPARE(form.results.first().correctedValue.value_or(QString()), returned);
        QCOMPARE(form.enabledCalls, (QList<bool>{false, true}));
        QCOMPARE(observer.posts.size(), 1);
        // The address of the form given in the request, not the sheet or its window.
        QCOMPARE(observer.posts.first().object, &form);
        QCOMPARE(observer.posts.first().userInfo.value(QStringLiteral("correctedValue")).toString(),
                 returned);
        QCOMPARE(observer.posts.first().userInfo.value(QStringLiteral("tag")).toString(),
                 QStringLiteral("11"));
        // The sheet is deleted a little later, not inside the click, so the check keeps the event
        // loop running until it is gone.
        QTRY_VERIFY(!form.sheet()); // gone once it has ended
    }

    void sheetClearedOrCancelled_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("clear") << false;
        QTest::newRow("escape") << true;
    }
    // Both ways out give return code 0 for a post account and unlock the main window. They differ
    // in the value and in the notification.
    void sheetClearedOrCancelled()
    {
        QFETCH(bool, cancel);
        CorrectionTestForm form;
        CorrectionTestObserver observer(QStringLiteral("ZVNPaCorrectedNotification"));
        ZVNFormatterCorrectionDialog* sheet = ZVNFormatterCorrectionDialog::raise(
            &form.window, form.request(Kind::CorrPaWithoutRef, QStringLiteral("25-9876-8")),
            form.completion());
        // The key is sent to the text field, which does not use Escape; it passes on to the
        // dialog, where it means reject.
        if (cancel)
            QTest::keyClick(sheet->textField(), Qt::Key_Escape);
        else
            QTest::mouseClick(sheet->clearButton(), Qt::LeftButton);
        QCOMPARE(form.results.size(), 1);
        QCOMPARE(form.results.first().returnCode, 0);
        QCOMPARE(form.enabledCalls, (QList<bool>{false, true}));
        if (cancel) {
            // The form keeps what it had: no value, no notification.
            QVERIFY(!form.results.first().correctedValue.has_value());
            QVERIFY(observer.posts.isEmpty());
        } else {
            // Clearing is a real result: the form is told to empty the field, and the notification
            // carries the empty text.
            QCOMPARE(form.results.first().correctedValue, std::optional<QString>(QStringLiteral("")));
            QCOMPARE(observer.posts.size(), 1);
            QCOMPARE(observer.posts.first().userInfo.value(QStringLiteral("correctedValue")).toString(),
                     QString());
        }
    }

    void qrSheetAsksForTheIbanWithTheReference()
    {
        CorrectionTestForm form;
        ZVNFormatterCorrectionDialog* sheet = ZVNFormatterCorrectionDialog::raise(
            &form.window, form.request(Kind::CorrQRReferenceIBAN, correctionTestQrReference),
            form.completion());
        // This kind has a second input. It starts empty, because only the reference is known at
        // the time of the refusal.
        QVERIFY(sheet->ibanField());
        QVERIFY(sheet->ibanField()->text().isEmpty());
        QCOMPARE(sheet->textField()->text(), correctionTestQrReference);
        const QString askForIban = sheet->explanationLabel()->text();
        // OK with the IBAN still missing keeps the sheet open and repeats the request for it.
        QTest::mouseClick(sheet->okButton(), Qt::LeftButton);
        QVERIFY(sheet->isVisible());
        QCOMPARE(sheet->explanationLabel()->text(), askForIban);
        sheet->ibanField()->setText(correctionTestIban); // an ordinary IBAN does not take a QR reference
        QTest::mouseClick(sheet->okButton(), Qt::LeftButton);
        QVERIFY(sheet->isVisible());
        // A different text now, since an IBAN is there but does not go with the reference.
        QVERIFY(sheet->explanationLabel()->text() != askForIban);
        sheet->ibanField()->setText(QStringLiteral("CH44 3199 9123 0008 8901 2"));
        QTest::mouseClick(sheet->okButton(), Qt::LeftButton);
        QCOMPARE(form.results.size(), 1);
        // The grouped entry is returned without its spaces, together with the untouched reference.
        QCOMPARE(form.results.first().iban, correctionTestQrIban);
        QCOMPARE(form.results.first().correctedValue.value_or(QString()), correctionTestQrReference);
    }

    // For looking at a sheet: ZV_SCREENSHOT_DIR=<folder> writes the QR reference sheet there after an IBAN
    // that does not fit the reference, and the SEPA sheet after a Swiss IBAN.
    void screenshotWhenAsked()
    {
        // Read as bytes and decoded with QFile::decodeName() below, so the folder name is taken in
        // the encoding of the file system.
        const QByteArray folder = qgetenv("ZV_SCREENSHOT_DIR");
        if (folder.isEmpty())
            QSKIP("ZV_SCREENSHOT_DIR not set");
        CorrectionTestForm form;
        form.window.resize(900, 600);
        form.window.show();
        ZVNFormatterCorrectionDialog* qr = ZVNFormatterCorrectionDialog::raise(
            &form.window, form.request(Kind::CorrQRReferenceIBAN, correctionTestQrReference),
            form.completion());
        // An ordinary IBAN beside a QR reference, so OK fails and the picture shows the sheet with
        // its explanation of the mismatch.
        qr->ibanField()->setText(QStringLiteral("CH93 0076 2011 6238 5295 7"));
        QTest::mouseClick(qr->okButton(), Qt::LeftButton);
        // Grabbing before the window is exposed could catch an unfinished layout; the short wait
        // after it lets the sheet settle.
        QVERIFY(QTest::qWaitForWindowExposed(qr));
        QTest::qWait(200);
        QVERIFY(qr->grab().save(QFile::decodeName(folder) + QStringLiteral("/correction-sheet-qr.png")));
        // Ended before the next sheet is raised on the same window, so that only one is open at a
        // time.
        qr->reject();
        ZVNFormatterCorrectionDialog* sepa = ZVNFormatterCorrectionDialog::raise(
            &form.window, form.request(Kind::CorrIBANInSEPA, correctionTestIban), form.completion());
        // The Swiss IBAN is refused here, which turns the sheet to its other page; the picture is
        // meant to show that page.
        QTest::mouseClick(sepa->okButton(), Qt::LeftButton);
        QVERIFY(QTest::qWaitForWindowExposed(sepa));
        QTest::qWait(200); // the sheet grew for its longer explanation
        QVERIFY(sepa->grab().save(QFile::decodeName(folder) + QStringLiteral("/correction-sheet-sepa.png")));
        sepa->reject();
    }
};

ZV_TEST_CLASS(CorrectionSheets)
#include "tst_CorrectionSheets.moc"
