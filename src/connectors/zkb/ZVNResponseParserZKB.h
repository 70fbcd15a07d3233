// The readers of the ZKB SOAP service's answers: one reader per answer, made from its body, read once with
// parse() and asked for its fields or for the text explaining a failure. The base reads the body as XML
// (mended where the XML reader can; no DTD, no entities; a body cut short or larger than the limit is not
// read) and recognises the two ways the bank reports a failure: a SOAP 1.1 fault (element "Fault" in the
// SOAP 1.1 envelope namespace, whatever prefix the answer gives it) and the bank's own `failure` element.
// Elements are looked up anywhere in the answer; of several, the last one in document order counts.
//
// Made and read on the main thread, in the connector's handling of each answer.
#pragma once

#include "connectors/zkb/ZKBRecords.h"
#include "platform/XmlDocument.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <memory>
#include <optional>

class ZVNConnector;
class ZKBZahlungsdateiInfo;

class ZVNResponseParserZKB
{
public:
    // The largest answer body read.
    static constexpr qsizetype maximumAnswerSize = qsizetype(256) * 1024 * 1024;

    explicit ZVNResponseParserZKB(const QByteArray& xmlData);
    // With other limits than maximumAnswerSize (tests of oversized answers).
    ZVNResponseParserZKB(const QByteArray& xmlData, const XmlParseLimits& limits);
    virtual ~ZVNResponseParserZKB();
    ZVNResponseParserZKB(const ZVNResponseParserZKB&) = delete;
    ZVNResponseParserZKB& operator=(const ZVNResponseParserZKB&) = delete;

    // True exactly when the text in lower case is "true".
    static bool soapBOOLFromString(const QString& text);
    // True when the answer reports success (no fault, no failure) and the reader's fields were taken.
    virtual bool parse();
    // What explains a false parse() to the user: "ZKB Fehler:\n" and the reading error, the fault's and
    // the failure's texts, one per line; "Unerwarteter Fehler" when there is nothing of these.
    QString errorFaultFailureString() const;

    const std::optional<ZKBMeldung>& failure() const { return failure_; }
    void setFailure(const std::optional<ZKBMeldung>& failure) { failure_ = failure; }
    const std::optional<ZKBFault>& fault() const { return fault_; }
    void setFault(const std::optional<ZKBFault>& fault) { fault_ = fault; }
    // The description of the reading error, or of one a reader stored; null when none.
    QString error() const { return error_; }
    void setError(const QString& error) { error_ = error; }
    const QByteArray& xmlData() const { return xmlData_; }
    const std::optional<XmlDocument>& xmlDocument() const { return xmlDocument_; }

    // The SOAP 1.1 envelope namespace in which faults are recognised.
    static QString soapEnvelopeNamespace();

protected:
    // For the readers that take an empty body as success: no document is made for empty data.
    enum class EmptyBody { Read, Accept };
    ZVNResponseParserZKB(const QByteArray& xmlData, EmptyBody emptyBody);

    // The last element at that name path anywhere in the answer; null when none (or no document).
    XmlNode lastElement(const QString& path) const;
    // The text of lastElement(); null when there is none.
    QString lastText(const QString& path) const;
    // Every element of that name anywhere in the answer, in document order.
    QList<XmlNode> elements(const QString& name) const;
    // The 64-bit integer value of lastText(); 0 when missing or no number.
    qint64 lastInteger(const QString& path) const;
    // The last SOAP fault of the answer (see the class comment); null when none.
    XmlNode lastSoapFault() const;
    // Reads the fault and the failure into fault() and failure(); true when there is neither.
    bool readFaultAndFailure();
    bool isEmptyBody() const { return xmlData_.isEmpty(); }

private:
    void read(const XmlParseLimits& limits);

    QByteArray xmlData_;
    std::optional<XmlDocument> xmlDocument_;
    std::optional<ZKBMeldung> failure_;
    std::optional<ZKBFault> fault_;
    QString error_;
};

// Answer to Logon1TanRequest: the session, the devices and the second factor the bank asks for.
class ZVNResponseParserZKBLogonTan1 : public ZVNResponseParserZKB
{
public:
    using ZVNResponseParserZKB::ZVNResponseParserZKB;
    bool parse() override;

    QString sessionId() const { return sessionId_; }
    // The kind the bank acts on: "MTAN", "ZTAN", "TAN" or "PHOTOTAN".
    QString verfuegbareLegitimationArt() const { return verfuegbareLegitimationArt_; }
    QString letzterTan() const { return letzterTan_; }
    qint64 aktuelleTanPosition() const { return aktuelleTanPosition_; }
    const QList<ZKBLegitimationsmittel>& legitimationsmittel() const { return legitimationsmittel_; }
    void setLegitimationsmittel(const QList<ZKBLegitimationsmittel>& list) { legitimationsmittel_ = list; }
    bool aktivierbareLegitimationsmittelVorhanden() const
    {
        return aktivierbareLegitimationsmittelVorhanden_;
    }
    QString logonHinweis() const { return logonHinweis_; }

private:
    QString sessionId_, verfuegbareLegitimationArt_, letzterTan_;
    qint64 aktuelleTanPosition_ = 0;
    QList<ZKBLegitimationsmittel> legitimationsmittel_;
    bool aktivierbareLegitimationsmittelVorhanden_ = false;
    QString logonHinweis_;
};

// Answer to AnfordernMtanNeuversandLogonRequest; an empty body is success.
class ZVNResponseParserZKBResendSMS : public ZVNResponseParserZKB
{
public:
    explicit ZVNResponseParserZKBResendSMS(const QByteArray& xmlData);
    bool parse() override;
};

// Answer to Logon2TanRequest and to AendernInitialPasswortDataRequest.
class ZVNResponseParserZKBLogonTan2 : public ZVNResponseParserZKB
{
public:
    using ZVNResponseParserZKB::ZVNResponseParserZKB;
    bool parse() override;

    QString sessionId() const { return sessionId_; }
    // The bank demands a new password.
    bool passwortaenderungNotwendig() const { return passwortaenderungNotwendig_; }

private:
    QString sessionId_;
    bool passwortaenderungNotwendig_ = false;
};

// Answer to AuswaehlenLegitimationsmittelRequest: the hint and, for a photoTAN device, the image. An image
// that cannot be read leaves the choice successful with no image and its error in error().
class ZVNResponseParserZKBNotifySecureChoice : public ZVNResponseParserZKB
{
public:
    using ZVNResponseParserZKB::ZVNResponseParserZKB;
    bool parse() override;

    QString logonHinweis() const { return logonHinweis_; }
    // The last `legitimationInfo` element; null when none.
    XmlNode legitimationInfo() const { return legitimationInfo_; }
    QImage photoTanImage() const { return photoTanImage_; }

private:
    QString logonHinweis_;
    XmlNode legitimationInfo_;
    QImage photoTanImage_;
};

// Answer to AendernInitialPasswortDataRequest as a bare acknowledgement; an empty body is success.
class ZVNResponseParserZKBResetInitialPassword : public ZVNResponseParserZKB
{
public:
    explicit ZVNResponseParserZKBResetInitialPassword(const QByteArray& xmlData);
    bool parse() override;
};

// Answer to GetAuftragIdRequest: the order number.
class ZVNResponseParserZKBGetAuftragId : public ZVNResponseParserZKB
{
public:
    using ZVNResponseParserZKB::ZVNResponseParserZKB;
    bool parse() override;
    QString auftragId() const { return auftragId_; }

private:
    QString auftragId_;
};

// Answer to DownloadDateienRequest: the statement file as Base64 text of an archive. A failure with the
// bank's code 1160 (in `fehlermeldungen/code`) still gives the file fields, with fault() or failure() set.
class ZVNResponseParserZKBDownloadAbstracts : public ZVNResponseParserZKB
{
public:
    using ZVNResponseParserZKB::ZVNResponseParserZKB;
    static constexpr qint64 passingFailureCode = 1160;
    bool parse() override;

    QString fileString() const { return fileString_; }
    QString name() const { return name_; }
    qint64 length() const { return length_; }

private:
    QString fileString_, name_;
    qint64 length_ = 0;
};

// Answer to UploadZahlungenRequest: the status of the uploaded file. A SOAP fault (also as an unprefixed
// `fault` element) or the bank's `failure` is a failure. An answer without file status parses, but
// hasZahlungsdateiInfo() is false: the upload reports it as a failure with missingFileStatusText().
class ZVNResponseParserZKBUploadZahlungen : public ZVNResponseParserZKB
{
public:
    using ZVNResponseParserZKB::ZVNResponseParserZKB;
    bool parse() override;

    // The file status; null when the answer carries none.
    std::shared_ptr<ZKBZahlungsdateiInfo> zahlungsdateiInfo() const { return zahlungsdateiInfo_; }
    bool hasZahlungsdateiInfo() const { return zahlungsdateiInfo_ != nullptr; }
    // The user's text for an upload answer without file status.
    static QString missingFileStatusText();

private:
    std::shared_ptr<ZKBZahlungsdateiInfo> zahlungsdateiInfo_;
};

// Answer to BestaetigeZahlungenRequest; an empty body is success.
class ZVNResponseParserZKBBestaetigeZahlungen : public ZVNResponseParserZKB
{
public:
    explicit ZVNResponseParserZKBBestaetigeZahlungen(const QByteArray& xmlData);
    bool parse() override;
};

// Answer to GetDokumentUebersichtRequest: one record per `dokumentHeaders` element ("dokumentId",
// "status", "betreff"), read as a stream. A list that cannot be read is an empty list and an entry in the
// delegate's bank log, never a failure.
class ZVNResponseParserZKBGetEDocumentsList : public ZVNResponseParserZKB
{
public:
    explicit ZVNResponseParserZKBGetEDocumentsList(const QByteArray& xmlData);
    bool parse() override;

    const QList<QVariantMap>& eDocumentsHeaders() const { return eDocumentsHeaders_; }
    // The connector whose bank log hears of an unreadable list; not owned.
    ZVNConnector* delegate() const { return delegate_; }
    void setDelegate(ZVNConnector* delegate) { delegate_ = delegate; }
    // Bank-log type of an unreadable list.
    static constexpr qint64 unreadableListLogType = 17;

private:
    QList<QVariantMap> eDocumentsHeaders_;
    ZVNConnector* delegate_ = nullptr;
};

// Answer to GetMitteilungenRequest (a request the connector does not send).
class ZVNResponseParserZKBGetMitteilungen : public ZVNResponseParserZKB
{
public:
    using ZVNResponseParserZKB::ZVNResponseParserZKB;
    bool parse() override;

    const QList<QVariantMap>& mitteilungen() const { return mitteilungen_; }
    QString parserError() const { return parserError_; }

private:
    QList<QVariantMap> mitteilungen_;
    QString parserError_;
};

// Answer to DownloadDokumentRequest: the document as Base64 text.
class ZVNResponseParserZKBDownloadEDocument : public ZVNResponseParserZKB
{
public:
    using ZVNResponseParserZKB::ZVNResponseParserZKB;
    bool parse() override;

    QString documentID() const { return documentID_; }
    void setDocumentID(const QString& value) { documentID_ = value; }
    QString title() const { return title_; }
    void setTitle(const QString& value) { title_ = value; }
    QString pdfData() const { return pdfData_; }
    void setPdfData(const QString& value) { pdfData_ = value; }

private:
    QString documentID_, title_, pdfData_;
};
