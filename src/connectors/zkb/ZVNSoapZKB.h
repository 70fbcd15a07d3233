// The bodies of the requests to the ZKB SOAP 1.1 service: one operation per bank operation, each a whole
// envelope (soapenv:Envelope with an empty soapenv:Header and a soapenv:Body holding one xsd: request
// element whose unprefixed children carry the values in the bank's order), written with XmlElement and
// serialised as UTF-8. The writer keeps no state but the schema namespace it was made with; the connector
// owns one for its life and posts each body with the SOAPAction of soapActionForRequestElement().
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>

class ZKBLegitimationsmittel;

class ZVNSoapZKB
{
public:
    // The SOAP 1.1 envelope namespace.
    static QString soapEnvelopeNamespace()
    {
        return QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");
    }
    // The bank's schema namespace for a service address: its scheme and host (and port) + "/v3_0/xsd".
    static QString schemaNamespaceForServiceAddress(const QString& serviceAddress);

    explicit ZVNSoapZKB(const QString& schemaNamespace);

    // The two namespace declarations of the envelope, in order: ("soapenv", envelope), ("xsd", schema).
    QList<QPair<QString, QString>> namespaces() const;
    QString schemaNamespace() const { return schemaNamespace_; }

    // The SOAPAction of a request element's name ("Logon1TanRequest" -> "logon1Tan"); null for the
    // requests the connector never sends.
    static QString soapActionForRequestElement(const QString& requestElement);
    // The request element's name (without "xsd:") of a body this writer made; null when none.
    static QString requestElementOfBody(const QByteArray& body);

    QByteArray logon1TanRequestDataWithSprachCodeVertragnummerPasswortSoftwareVersion(
        const QString& sprachCode, const QString& vertragnummer, const QString& passwort,
        const QString& software, const QString& version) const;
    QByteArray logon2TanRequestDataWithSessionIdTan(const QString& sessionId, const QString& tan) const;
    QByteArray anfordernMtanNeuversandLogonRequestDataWithSessionID(const QString& sessionId) const;
    QByteArray aendernInitialPasswortDataWithSessionIdPasswortNeu(const QString& sessionId,
                                                                  const QString& passwortNeu) const;
    QByteArray logoutRequestDataWithSessionID(const QString& sessionId) const;
    QByteArray auswaehlenLegitimationsmittelDataWithSessionIdLegitimationsmittel(
        const QString& sessionId, const ZKBLegitimationsmittel& legitimationsmittel) const;
    // With `nochNichtAbgeholte` the bank is asked for the files not fetched yet and no dates are written.
    QByteArray
    downloadMt940RequestDataWithSessionIdAuftragIdDateinameKontonummerVonDatumBisDatumNochNichtAbgeholte(
        const QString& sessionId, const QString& auftragId, const QString& dateiname,
        const QString& kontonummer, const QString& vonDatum, const QString& bisDatum,
        bool nochNichtAbgeholte) const;
    QByteArray downloadNotRetrievedMt940RequestDataWithSessionIdAuftragIdDateinameKontonummerVonDatumBisDatum(
        const QString& sessionId, const QString& auftragId, const QString& dateiname,
        const QString& kontonummer, const QString& vonDatum, const QString& bisDatum) const;
    QByteArray downloadRetrievedMt940RequestDataWithSessionIdAuftragIdDateinameKontonummer(
        const QString& sessionId, const QString& auftragId, const QString& dateiname,
        const QString& kontonummer) const;
    QByteArray getAuftragIdRequestDataWithSessionId(const QString& sessionId) const;
    QByteArray
    downloadCamt053RequestDataWithSessionIdAuftragIdDateinameKontonummerVonDatumBisDatumNochNichtAbgeholte(
        const QString& sessionId, const QString& auftragId, const QString& dateiname,
        const QString& kontonummer, const QString& vonDatum, const QString& bisDatum,
        bool nochNichtAbgeholte) const;
    // `batchbooking` is accepted and not written: the bank takes the booking from the file.
    QByteArray uploadZahlungenRequestDataWithSessionIdAuftragIdFileNamePain001DataBatchbooking(
        const QString& sessionId, const QString& auftragId, const QString& fileName,
        const QString& pain001Data, const QString& batchbooking) const;
    QByteArray getZahlungsdateiInfoDataWithSessionIdAuftragId(const QString& sessionId,
                                                              const QString& auftragId) const;
    QByteArray bestaetigeZahlungenRequestDataWithSessionIdTransaktionIdTan(const QString& sessionId,
                                                                           const QString& transaktionId,
                                                                           const QString& tan) const;
    QByteArray getDokumentUebersichtDataWithSessionId(const QString& sessionId) const;
    QByteArray getMitteilungenDataWithSessionId(const QString& sessionId) const;
    QByteArray getDokumentUebersichtDataWithSessionIdAlreadyDowloaded(const QString& sessionId,
                                                                      bool alreadyDowloaded) const;
    QByteArray getDokumentUebersichtDataWithSessionIdDocumentID(const QString& sessionId,
                                                                const QString& documentID) const;
    QByteArray downloadDokumentDataWithSessionIDDokumentId(const QString& sessionId,
                                                           const QString& dokumentId) const;

    // "yyyy-MM-dd" of the local date.
    static QString soapDateWithDate(const QDateTime& date);

private:
    // The envelope around `xsd:<requestElement>` with one child per (name, value), in order.
    QByteArray envelope(const QString& requestElement, const QList<QPair<QString, QString>>& children) const;
    QByteArray downloadDateienRequest(const QString& format, const QString& sessionId,
                                      const QString& auftragId, const QString& dateiname,
                                      const QString& kontonummer, const QString& vonDatum,
                                      const QString& bisDatum, bool nochNichtAbgeholte) const;

    QString schemaNamespace_;
};
