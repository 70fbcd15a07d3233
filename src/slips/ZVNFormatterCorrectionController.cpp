/*
 * Judges the text of a correction sheet by the rule of its kind and decides whether the sheet may
 * close. The form first puts in the refused text and whatever the rule needs besides it (post
 * account, IBAN type, message); the user's edits then replace the text, and correct() either
 * returns a result or returns nothing and leaves the sheet up. Results are built from the current
 * fields, so a cleaned or normalised value has to be stored before the result is made. The page
 * and message key set along the way choose the explanation shown.
 */
#include "slips/ZVNFormatterCorrectionController.h"

#include "foundation/Localization.h"
#include "rules/AccountRules.h"
#include "rules/CheckSum.h"

namespace {

using CorrectionKind = ZVNFormatterCorrectionController::Kind;

// Upper case without any space: the form in which the QR sheet tests an IBAN and hands it back.
QString correctionSheetCompactIBAN(const QString& text)
{
    QString compact = text.toUpper();
    // Removes the plain space alone: "ch93 0076" becomes "CH930076", while a tab or a no-break
    // space stays in and is judged by the check that follows.
    compact.remove(QLatin1Char(' '));
    return compact;
}

bool correctionSheetIsSwissOrLiechtenstein(const QString& text)
{
    // Looks at the country letters and nothing else, so " li21" counts as Liechtenstein; callers
    // that need a valid IBAN test that separately.
    const QString upper = text.trimmed().toUpper();
    return upper.startsWith(QLatin1String("CH")) || upper.startsWith(QLatin1String("LI"));
}

} // namespace

ZVNFormatterCorrectionController::ZVNFormatterCorrectionController(Kind kind) : kind_(kind)
{
    // These are the two kinds whose explanation depends on the page; for the others the page
    // starts empty.
    if (kind_ == Kind::CorrIBAN || kind_ == Kind::CorrIBANInSEPA)
        page_ = QStringLiteral("iban");
    if (kind_ == Kind::CorrQRReferenceIBAN)
        focusField_ = IbanField;
}

QString ZVNFormatterCorrectionController::notificationNameForKind(Kind kind)
{
    // There is no default case, so a compiler can warn when a new kind has no name here; the
    // return after the switch covers a value outside the enum.
    switch (kind) {
    case Kind::PaNoRefCheck:
    case Kind::PaNoRefAndPaIBANCheck:
        return QString(); // the own-accounts editor reads the result itself
    case Kind::CorrPaWithRef:
    case Kind::CorrPaWithoutRef:
    case Kind::CorrPaWithEuroRef:
        return QStringLiteral("ZVNPaCorrectedNotification");
    case Kind::CorrRef:
        return QStringLiteral("ZVNRefCorrectedNotification");
    case Kind::NoPa:
        return QStringLiteral("ZVNPaCompletedNotification");
    case Kind::CorrIBAN:
    case Kind::CorrIBANInSEPA:
        return QStringLiteral("ZVNIbanCorrectedNotification");
    case Kind::CorrBic:
        return QStringLiteral("ZVNBicCorrectedNotification");
    case Kind::CorrIbanCH:
        return QStringLiteral("ZVNIbanCHCorrectedNotification");
    case Kind::CorrQRReference:
    case Kind::CorrQRReferenceIBAN:
        return QStringLiteral("ZVNQRRefCorrectedNotification");
    }
    return QString();
}

QString ZVNFormatterCorrectionController::fieldLabelKeyForKind(Kind kind)
{
    switch (kind) {
    case Kind::CorrRef:
    case Kind::CorrQRReference:
    case Kind::CorrQRReferenceIBAN:
        return QStringLiteral("corrLabelRef");
    case Kind::CorrIBAN:
    case Kind::CorrIBANInSEPA:
    case Kind::CorrIbanCH:
        return QStringLiteral("corrLabelIban");
    case Kind::CorrBic:
        return QStringLiteral("corrLabelBic");
    // The post account kinds share this label, and a kind added without its own case gets it too.
    default:
        return QStringLiteral("corrLabelPa");
    }
}

// --- Set-up ------------------------------------------------------------------------------------------------

void ZVNFormatterCorrectionController::updateSheet(const QString& text)
{
    // A null text becomes an empty one, so the field and a later corrected value hold a real
    // string.
    text_ = text.isNull() ? QStringLiteral("") : text;
    if (kind_ == Kind::CorrQRReferenceIBAN)
        iban_ = QStringLiteral("");
}

void ZVNFormatterCorrectionController::updateSheetPa(const QString& text, const QString& postAccount)
{
    // The reference rule tests against this account. updateSheet() alone does not touch it, so a
    // sheet filled that way keeps the account set before.
    pa_ = postAccount;
    updateSheet(text);
}

void ZVNFormatterCorrectionController::updateInterfaceWithMessageSelectTag(const QString& message, int tag)
{
    // Null and empty differ here: a null message ignores the tag and focuses the IBAN field, while
    // an empty one is stored and the tag decides the focus, although both show the
    // "qrNoIbanMessage" text.
    if (message.isNull()) {
        messageKey_ = QStringLiteral("qrNoIbanMessage");
        focusField_ = IbanField;
        return;
    }
    messageKey_ = message;
    focusField_ = tag == IbanField ? IbanField : ReferenceField;
}

QString ZVNFormatterCorrectionController::explanation() const
{
    switch (kind_) {
    case Kind::CorrQRReferenceIBAN:
        if (messageKey_ == QLatin1String("qrWrongIbanMessage"))
            return localizedMiscString(QStringLiteral("qrWrongIbanMessage"));
        if (messageKey_ == QLatin1String("qrWrongReferenceMessage"))
            return localizedMiscString(QStringLiteral("qrWrongReferenceMessage"));
        if (messageKey_.isEmpty() || messageKey_ == QLatin1String("qrNoIbanMessage"))
            return localizedMiscString(QStringLiteral("qrNoIbanMessage"));
        return messageKey_; // a message the form localized itself
    case Kind::PaNoRefCheck:
        return localizedMiscString(QStringLiteral("corrPaExplanation"));
    case Kind::PaNoRefAndPaIBANCheck:
    case Kind::CorrPaWithoutRef:
        return localizedMiscString(QStringLiteral("corrPaOrIbanExplanation"));
    case Kind::CorrRef:
        return localizedMiscString(QStringLiteral("corrRefExplanation"));
    case Kind::CorrPaWithRef:
        return localizedMiscString(QStringLiteral("corrPaWithRefExplanation"));
    case Kind::CorrPaWithEuroRef:
        return localizedMiscString(QStringLiteral("corrPaWithEuroRefExplanation"));
    case Kind::NoPa:
        return localizedMiscString(QStringLiteral("corrNoPaExplanation"));
    case Kind::CorrIBAN:
        // Each of the two IBAN kinds knows one special page: "chli" has no effect here, nor "gip"
        // on the SEPA sheet, and both then show the general IBAN text.
        return page_ == QLatin1String("gip") ? localizedMiscString(QStringLiteral("corrIbanGipExplanation"))
                                             : localizedMiscString(QStringLiteral("corrIbanExplanation"));
    case Kind::CorrIBANInSEPA:
        return page_ == QLatin1String("chli") ? localizedMiscString(QStringLiteral("corrIbanChliExplanation"))
                                              : localizedMiscString(QStringLiteral("corrIbanExplanation"));
    case Kind::CorrBic:
        return localizedMiscString(QStringLiteral("corrBicExplanation"));
    case Kind::CorrIbanCH:
        return localizedMiscString(QStringLiteral("corrIbanCHExplanation"));
    case Kind::CorrQRReference:
        if (ibanType_ == 1)
            return localizedMiscString(QStringLiteral("corrQRReferenceScorExplanation"));
        if (ibanType_ == 2)
            return localizedMiscString(QStringLiteral("corrQRReferenceQrExplanation"));
        return localizedMiscString(QStringLiteral("corrQRReferenceExplanation"));
    }
    return QString();
}

// --- Rules -------------------------------------------------------------------------------------------------

bool ZVNFormatterCorrectionController::accepts(Kind kind, const QString& text, const QString& pa,
                                               int ibanType, const QString& iban)
{
    // Works on its arguments alone, so it can be asked without a sheet. The post account counts
    // for CorrRef, the IBAN type for CorrQRReference and the IBAN for CorrQRReferenceIBAN; the
    // other kinds ignore all three.
    switch (kind) {
    case Kind::PaNoRefCheck:
        return CheckSum::checkPAWithoutRef(text);
    case Kind::PaNoRefAndPaIBANCheck:
        return isValidPostalAccountOrPostFinanceIBAN(text);
    case Kind::CorrRef:
        return CheckSum::checkRefForPA(text, pa);
    case Kind::CorrPaWithRef:
    case Kind::NoPa:
        return CheckSum::checkPAWithRef(text);
    case Kind::CorrPaWithoutRef:
        // The IBAN check comes before the post account is taken out of the text, so the extraction
        // works on a valid IBAN.
        return CheckSum::checkPAWithoutRef(text) ||
               (CheckSum::checkIban(text) && CheckSum::checkPAWithoutRef(postalAccountFromIBAN(text)));
    case Kind::CorrPaWithEuroRef:
        return CheckSum::checkPAWithEuroRef(text);
    case Kind::CorrIBAN:
        return CheckSum::checkIban(text);
    case Kind::CorrIBANInSEPA:
        return CheckSum::checkIban(text) && !correctionSheetIsSwissOrLiechtenstein(text);
    case Kind::CorrBic:
        return isValidBIC(text);
    case Kind::CorrIbanCH:
        return CheckSum::checkIbanCH(text);
    case Kind::CorrQRReference:
        if (ibanType == 1)
            return CheckSum::checkRefScor(text);
        if (ibanType == 2)
            return CheckSum::checkRef(text);
        // With the account's type unknown, a reference of either sort is accepted.
        return CheckSum::checkRefScor(text) || CheckSum::checkRef(text);
    case Kind::CorrQRReferenceIBAN: {
        // Compacted here as well, because a direct caller may pass the IBAN as typed, with spaces
        // or in lower case.
        const QString compact = correctionSheetCompactIBAN(iban);
        if (!isSwissIBAN(compact))
            return false;
        // The IBAN decides which reference fits: a QR-IBAN asks for one that passes checkRef,
        // another Swiss IBAN for one that passes checkRefScor. Changing the IBAN can therefore
        // make an accepted reference fail.
        return CheckSum::checkQrIbanCH(compact) ? CheckSum::checkRef(text) : CheckSum::checkRefScor(text);
    }
    }
    return false;
}

// --- Actions -----------------------------------------------------------------------------------------------

ZVNFormatterCorrectionController::Result ZVNFormatterCorrectionController::ended(int returnCode,
                                                                                 bool cleared) const
{
    Result result;
    result.returnCode = returnCode;
    // Takes the fields as they are now, so callers change text_ and iban_ before they call this.
    result.correctedValue = text_;
    result.iban = iban_;
    result.cleared = cleared;
    return result;
}

ZVNFormatterCorrectionController::Result ZVNFormatterCorrectionController::clear()
{
    text_ = QStringLiteral("");
    // The reference and BIC sheets end a clear as an accepted (empty) value; the others as a cancel.
    const bool acceptedClear = kind_ == Kind::CorrRef || kind_ == Kind::CorrBic;
    // The cleared flag is set with either return code, so a form can tell an emptied BIC (1,
    // cleared) from an accepted one (1, not cleared). An IBAN held by the sheet still goes out
    // with the result.
    return ended(acceptedClear ? 1 : 0, true);
}

std::optional<ZVNFormatterCorrectionController::Result> ZVNFormatterCorrectionController::correct()
{
    // Comes before the test for an empty text, so an empty reference on this sheet is judged by
    // the reference rule instead of ending it as a clear.
    if (kind_ == Kind::CorrQRReferenceIBAN)
        return correctQRReferenceAndIBAN();
    // An emptied field is what the clear button gives: the form's field is emptied.
    if (text_.trimmed().isEmpty())
        return clear();
    // Comes before the general rule, which would refuse the same IBAN without switching the
    // explanation. As the field is emptied, another OK with nothing typed ends the sheet as a
    // clear.
    if (kind_ == Kind::CorrIBANInSEPA && CheckSum::checkIban(text_) &&
        correctionSheetIsSwissOrLiechtenstein(text_)) {
        // A valid IBAN that a SEPA transfer cannot pay: the sheet says why and starts over.
        displayMessageForCHLI(true);
        text_ = QStringLiteral("");
        return std::nullopt;
    }
    if (kind_ == Kind::CorrBic) {
        // The BIC does not go through accepts(), which gives back a yes or no but not the cleaned
        // form that the field and the result should carry.
        QString cleaned;
        if (!isValidBIC(text_, &cleaned))
            return std::nullopt;
        if (!cleaned.isEmpty())
            text_ = cleaned;
        return ended(1, false);
    }
    if (!accepts(kind_, text_, pa_, ibanType_))
        return std::nullopt;
    return ended(1, false);
}

std::optional<ZVNFormatterCorrectionController::Result>
ZVNFormatterCorrectionController::correctQRReferenceAndIBAN()
{
    // The IBAN is settled before the reference, since its type chooses the reference rule. Each
    // refusal sets the message and focus for the field at fault, and iban_ keeps what the user
    // typed.
    const QString iban = correctionSheetCompactIBAN(iban_);
    if (iban.isEmpty()) {
        updateInterfaceWithMessageSelectTag(QStringLiteral("qrNoIbanMessage"), IbanField);
        return std::nullopt;
    }
    if (!isSwissIBAN(iban)) {
        updateInterfaceWithMessageSelectTag(QStringLiteral("qrWrongIbanMessage"), IbanField);
        return std::nullopt;
    }
    if (!accepts(kind_, text_, QString(), 0, iban)) {
        updateInterfaceWithMessageSelectTag(QStringLiteral("qrWrongReferenceMessage"), ReferenceField);
        return std::nullopt;
    }
    // Stored once both fields are accepted, so that the field and the result show the compact
    // upper-case form.
    iban_ = iban;
    return ended(1, false);
}
