// The logic of the correction sheets a slip form raises when one of its fields refuses what the user
// typed: the sheet holds the refused text, explains what is expected, and closes only on a text its rule
// accepts, on a cleared field, or when the user cancels it. One class serves every sheet; the kind names the
// rule (the sheet classes of the forms: post account with or without reference, reference for a post
// account, IBAN, SEPA IBAN, BIC, Swiss IBAN, QR reference, QR reference with its IBAN).
//
// Owned by the sheet's view (src/slips/ui) or by a test; no widgets here. Main thread only.
#pragma once

#include <QString>
#include <optional>

class ZVNFormatterCorrectionController
{
public:
    enum class Kind {
        PaNoRefCheck,          // a postal account (slips without reference)
        PaNoRefAndPaIBANCheck, // a postal account or a PostFinance IBAN (own accounts)
        CorrRef,               // a reference number that fits the postal account
        CorrPaWithRef,         // a postal account of an orange slip
        CorrPaWithoutRef,      // a postal account, or an IBAN whose postal account is valid
        CorrPaWithEuroRef,     // a postal account of an orange slip in euros
        NoPa,                  // the postal account asked for before a reference
        CorrIBAN,              // any IBAN (explanation page "iban" or "gip")
        CorrIBANInSEPA,        // an IBAN outside Switzerland and Liechtenstein (pages "iban", "chli")
        CorrBic,               // a BIC, cleaned
        CorrIbanCH,            // a Swiss or Liechtenstein IBAN
        CorrQRReference,       // a QR or creditor reference, by the account's type
        CorrQRReferenceIBAN,   // a Swiss IBAN and the reference that fits it
    };
    static constexpr int kindsCount = 13;

    // Which field of the sheet a message puts the focus in.
    enum Field { ReferenceField = 0, IbanField = 1 };

    // How the sheet ends. A cleared field ends with return code 0, except the reference and BIC sheets
    // (1); an accepted text with 1; a cancelled sheet with 0 and no value.
    struct Result
    {
        int returnCode = 0;
        std::optional<QString> correctedValue; // the text to put into the form's field; none when cancelled
        QString iban;                          // CorrQRReferenceIBAN: the IBAN typed with the reference
        bool cleared = false;
    };

    explicit ZVNFormatterCorrectionController(Kind kind);
    Kind kind() const { return kind_; }

    // The name of the notification posted when the sheet ends, as the forms observe it.
    static QString notificationNameForKind(Kind kind);
    // The key of the text that names the field ("corrLabelPa", ...).
    static QString fieldLabelKeyForKind(Kind kind);

    // --- What the form puts in before the sheet shows -----------------------------------------------------
    // The refused text ("" for a null one); the IBAN field of the QR sheet is emptied.
    void updateSheet(const QString& text);
    // The reference sheet: the refused reference and the postal account it must fit.
    void updateSheetPa(const QString& text, const QString& postAccount);
    void setPa(const QString& postAccount) { pa_ = postAccount; }
    QString pa() const { return pa_; }
    // The QR reference sheet: 1 the account is an ordinary IBAN, 2 a QR-IBAN, anything else unknown.
    void setIbanType(int type) { ibanType_ = type; }
    int ibanType() const { return ibanType_; }
    void displayMessageForGip(bool gip) { page_ = gip ? QStringLiteral("gip") : QStringLiteral("iban"); }
    void displayMessageForCHLI(bool chli) { page_ = chli ? QStringLiteral("chli") : QStringLiteral("iban"); }
    // The QR reference-and-IBAN sheet: the message (a null one gives "qrNoIbanMessage") and the field that
    // takes the focus (IbanField, else the reference).
    void updateInterfaceWithMessageSelectTag(const QString& message, int tag);

    // --- State the view shows -----------------------------------------------------------------------------
    QString text() const { return text_; }
    void setText(const QString& text) { text_ = text; }
    QString iban() const { return iban_; }
    void setIban(const QString& iban) { iban_ = iban; }
    QString correctedValue() const { return text_; }
    // The explanation page shown ("iban", "gip", "chli"; empty for sheets with one explanation).
    QString page() const { return page_; }
    // The explanation: the QR sheet's message, else the text of the kind and page, localized.
    QString explanation() const;
    Field focusField() const { return focusField_; }
    // Whether the sheet has the second (IBAN) field.
    bool hasIbanField() const { return kind_ == Kind::CorrQRReferenceIBAN; }

    // --- The user's actions -------------------------------------------------------------------------------
    // OK: tests the text by the kind's rule. Accepted (or an empty field, which counts as cleared): the
    // result, the field showing what the form receives (a cleaned BIC, a normalised IBAN). Refused:
    // nothing, the sheet stays (the view beeps); the field and explanation may have changed.
    std::optional<Result> correct();
    // Clear: the field is emptied and the sheet ends.
    Result clear();
    // Escape or closing the window: the sheet ends and the form keeps what it had.
    Result cancel() const { return Result{}; }

    // The kind's rule alone (the QR reference-and-IBAN sheet tests the reference against `iban`).
    static bool accepts(Kind kind, const QString& text, const QString& pa = QString(), int ibanType = 0,
                        const QString& iban = QString());

private:
    Result ended(int returnCode, bool cleared) const;
    std::optional<Result> correctQRReferenceAndIBAN();

    Kind kind_;
    QString text_;
    QString iban_;
    QString pa_;
    int ibanType_ = 0;
    QString page_;
    QString messageKey_;
    Field focusField_ = ReferenceField;
};
