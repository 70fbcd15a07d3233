// Small shared pieces of the payment kinds (their archive keys are read and written by KindArchive): the
// bank's name and address, the creditor agents several kinds build alike, and the rows of the printed payment
// lists (five texts: date, beneficiary, institution, fourth column, amount).
#pragma once

#include "model/AttributeTable.h"
#include "model/KindArchive.h"
#include "platform/XmlElement.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>

class Payment;

// A bank's name and place as the bank kinds keep them, archived under "bankName", "bankZip" and "bankCity"
// (a null text writes nothing; an absent key reads as null).
struct KindBankPlace
{
    QString name;
    QString zip;
    QString city;

    void putInto(KindArchive::Values& values) const;
    void readFrom(const QVariantMap& values);
};

// The bank accessors of a kind that keeps its bank's name and place in `member` (a KindBankPlace or
// KindBankAddress).
// clang-format off
#define ZVN_BANK_PLACE_ACCESSORS(member)                                              \
    QString bankName() const override { return member.name; }                        \
    void setBankName(const QString& value) override { member.name = value; }         \
    QString bankZip() const override { return member.zip; }                          \
    void setBankZip(const QString& value) override { member.zip = value; }           \
    QString bankCity() const override { return member.city; }                        \
    void setBankCity(const QString& value) override { member.city = value; }
// clang-format on

// A bank's place with its postal address lines, for the kinds that name a bank by its address; the lines
// are archived under "bankComplement", "bankAdress", "bankStreet" and "bankStreetNumber".
struct KindBankAddress : KindBankPlace
{
    QString complement;
    QString adress;
    QString street;
    QString streetNumber;

    void putInto(KindArchive::Values& values) const;
    void readFrom(const QVariantMap& values);
};

// ZVN_BANK_PLACE_ACCESSORS and those of the address lines, for a kind that keeps a KindBankAddress.
// clang-format off
#define ZVN_BANK_ADDRESS_ACCESSORS(member)                                            \
    ZVN_BANK_PLACE_ACCESSORS(member)                                                  \
    QString bankComplement() const { return member.complement; }                      \
    void setBankComplement(const QString& value) { member.complement = value; }       \
    QString bankAdress() const { return member.adress; }                              \
    void setBankAdress(const QString& value) { member.adress = value; }               \
    QString bankStreet() const { return member.street; }                              \
    void setBankStreet(const QString& value) { member.street = value; }               \
    QString bankStreetNumber() const { return member.streetNumber; }                  \
    void setBankStreetNumber(const QString& value) { member.streetNumber = value; }
// clang-format on

// The bank's country of the domestic bank kinds: "CH" when none is stored. The answer is kept, so that a
// payment archives the country it has shown.
QString bankCountryOrSwitzerland(QString& stored);

// The creditor agents of the pain.001 element that several kinds build alike.
namespace KindAgent {

// CdtrAgt/FinInstnId with the bank's name (filtered, at most 70 characters) and the payment's bank address;
// none when the filtered name is empty, and the address is then not asked for (some kinds store what it
// splits).
std::optional<XmlElement> byNameAndAddress(const QString& bankName, Payment& payment);
// The agent by BIC (Payment::cdtrAgtBIC) when the account is a Swiss or Liechtenstein IBAN; none for other
// accounts or when no BIC is known, so that the kind falls back to its clearing number.
std::optional<XmlElement> byBICForSwissIBAN(const Payment& payment);
// CdtrAgt/FinInstnId/ClrSysMmbId with ClrSysId/Cd "CHBCC" and the filtered clearing number (at most 35
// characters); none without clearing.
std::optional<XmlElement> bySwissClearing(const QString& clearing);

} // namespace KindAgent

namespace KindPrinting {

using Line = QStringList;
using Lines = QList<QStringList>;

// A row of five columns; a null text becomes the empty text.
Line row(const QString& date, const QString& beneficiary, const QString& institution, const QString& fourth,
         const QString& amount);
// A row with only the second (and third) column filled.
Line detailRow(const QString& second, const QString& third = QString());
// The localized word for the post.
QString post();
// The second row of a VAT block gets the serial in its first column.
void putSerial(Lines& lines, const Payment& payment, int row = 1);
// Appends the communication row (when any), the memo row (when any) and the empty row.
void finish(Lines& lines, const Payment& payment, const std::optional<Line>& communications = std::nullopt);
// The row of a message to the beneficiary; none for a null or empty message.
std::optional<Line> communicationsLine(const QString& communications);

} // namespace KindPrinting
