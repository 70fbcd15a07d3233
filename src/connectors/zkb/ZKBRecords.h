// The small records read from the answers of the ZKB SOAP service: the common base with its text
// conversions and the bank's two status enumerations, the bank's message, the SOAP fault, the login or
// confirmation device and the photoTAN image. Made by the answer readers (ZVNResponseParserZKB) and the
// payment-file status (ZKBZahlungsdateiInfo) from one element of the answer each; the device record also
// travels to the request writer and, as a map, to the connection sheet's device table.
#pragma once

#include "platform/Decimal.h"
#include "platform/XmlNode.h"

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <optional>

// The base of every record read from an answer element. A field is the text of the element of that name
// inside the record's element but outside the elements of the records nested in it; a name path
// ("bestaetigungNotwendig/Legitimationsmittel/art") is followed downward; the last element in document
// order counts; a missing element leaves the field empty.
class ZKBDatatype
{
public:
    // File status of an uploaded payment file (`dateiStatus`): 0 when the answer had none, -1 otherwise.
    enum DateiStatus : qint32 {
        DateiStatusNone = 0,
        DateiStatusEingeliefert = 1,
        DateiStatusAkzeptiert = 2,
        DateiStatusAbgewiesen = 3,
        DateiStatusNichtVorhanden = 4,
        DateiStatusGeloescht = 5,
        DateiStatusUnknown = -1,
    };
    // Item status of a payment or payment group (`zahlungStatus`), 1 to 12; -1 for an unknown text.
    enum PostenStatus : qint32 {
        PostenStatusVerarbeitet = 1,
        PostenStatusFehlerhaft = 2,
        PostenStatusGeloescht = 11,
        PostenStatusBlockiert = 12,
        PostenStatusUnknown = -1,
    };

    explicit ZKBDatatype(const XmlNode& node = XmlNode());
    virtual ~ZKBDatatype() = default;
    ZKBDatatype(const ZKBDatatype&) = default;
    ZKBDatatype& operator=(const ZKBDatatype&) = default;

    // "EINGELIEFERT" ... "GELOESCHT" for 1 to 5; "unbekannter Status (%i)" otherwise.
    static QString stringWithDateiStatus(qint32 status);
    // The answer's text of the item status for 1 to 12; the empty text otherwise.
    static QString stringWithPostenStatus(qint32 status);
    // The fixed German display text of an item status; "Unbekannter Status" outside 1 to 12.
    static QString displayStringWithPostenStatus(qint32 status);

    // The text content of the record's element.
    QString description() const;
    // The exact (case-sensitive) file-status text's value; -1 (written to the error log) otherwise.
    qint32 dateiStatusWithString(const QString& text) const;
    // The exact item-status text's value; -1 otherwise (not logged).
    qint32 postenStatusWithString(const QString& text) const;
    // Reads the fields; the base reads nothing and answers false.
    virtual bool parse();
    // "yyyy-MM-dd..." (at least 10 characters; the rest ignored) as that local day at the time of day
    // it is read; invalid otherwise.
    static QDateTime dateWithSoapString(const QString& text);
    // A decimal with "." whatever the user's locale; none for a text that is no number.
    static std::optional<Decimal> decimalNumberWithSoapString(const QString& text);
    // True exactly when the text in lower case is "true".
    static bool boolWithSoapString(const QString& text);

    // The description of the XML query that could not be carried out while reading; null otherwise.
    QString error() const { return error_; }
    void setError(const QString& error) { error_ = error; }
    const XmlNode& node() const { return node_; }

protected:
    // The last field element of the name path (see the class comment); null when none. A query that
    // cannot be carried out leaves its description in `queryError`.
    XmlNode fieldNode(const QString& path, QString* queryError = nullptr) const;
    // Every field element of that name, in document order.
    QList<XmlNode> fieldNodes(const QString& name, QString* queryError = nullptr) const;
    // The text of fieldNode(); null when the element is missing.
    QString fieldText(const QString& path, QString* queryError = nullptr) const;
    // The 64-bit integer value of the field's text; 0 when missing or no number.
    qint64 fieldInteger(const QString& path, QString* queryError = nullptr) const;

private:
    XmlNode node_;
    QString error_;
};

// One message of the bank (an error, a warning or a correction).
class ZKBMeldung : public ZKBDatatype
{
public:
    using ZKBDatatype::ZKBDatatype;
    bool parse() override;
    // "ZKB Fehler", "\nCode: " and the code, then "\nText: " and the text when there is one.
    QString zvnMessage() const;

    qint64 code() const { return code_; }
    void setCode(qint64 code) { code_ = code; }
    QString inhalt() const { return inhalt_; }
    void setInhalt(const QString& inhalt) { inhalt_ = inhalt; }

private:
    qint64 code_ = 0;
    QString inhalt_;
};

// One SOAP 1.1 fault.
class ZKBFault : public ZKBDatatype
{
public:
    using ZKBDatatype::ZKBDatatype;
    bool parse() override;
    // "SOAP Fehler" with the code, text and detail lines that are not empty; "\nUnerwarteter Fehler"
    // when all three are.
    QString zvnFaultMessage() const;

    QString faultcode() const { return faultcode_; }
    void setFaultcode(const QString& value) { faultcode_ = value; }
    QString faultstring() const { return faultstring_; }
    void setFaultstring(const QString& value) { faultstring_ = value; }
    QString detail() const { return detail_; }
    void setDetail(const QString& value) { detail_ = value; }

private:
    QString faultcode_, faultstring_, detail_;
};

// One login or confirmation device of the user's contract: kinds "MTAN" (code by SMS), "ZTAN" (code from
// the IDENTYKEY key) and "PHOTOTAN" (code from an image the sheet shows); also "TAN" (printed code list).
class ZKBLegitimationsmittel
{
public:
    ZKBLegitimationsmittel() = default;
    ZKBLegitimationsmittel(const QString& lmId, const QString& bezeichnung, const QString& art);
    static ZKBLegitimationsmittel initWithIDBezeichnungArt(const QString& lmId, const QString& bezeichnung,
                                                           const QString& art)
    {
        return ZKBLegitimationsmittel(lmId, bezeichnung, art);
    }

    QString lm_id() const { return lmId_; }
    QString bezeichnung() const { return bezeichnung_; }
    void setBezeichnung(const QString& value) { bezeichnung_ = value; }
    QString art() const { return art_; }
    void setArt(const QString& value) { art_ = value; }

    // The device as the sheet's device table holds it: "lm_id", "bezeichnung", "art".
    QVariantMap toVariantMap() const;
    static ZKBLegitimationsmittel fromVariantMap(const QVariantMap& map);

    bool operator==(const ZKBLegitimationsmittel& other) const = default;

private:
    QString lmId_, bezeichnung_, art_;
};

// The photoTAN image of a device choice (`imageBase64`, line breaks allowed).
class ZKBPhotoTanImage : public ZKBDatatype
{
public:
    using ZKBDatatype::ZKBDatatype;
    // False when `imageBase64` is missing; true otherwise, with an image that did not decode left null.
    bool parse() override;

    QImage photoTanImage() const { return photoTanImage_; }
    void setPhotoTanImage(const QImage& image) { photoTanImage_ = image; }

    // The image of Base64 text with line breaks; null when it does not decode.
    static QImage imageWithBase64Text(const QString& text);

private:
    QImage photoTanImage_;
};
