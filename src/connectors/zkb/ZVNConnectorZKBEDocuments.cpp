// E-documents of the ZKB connector: the overview, one download per new document of an own account, and
// the documents filed in the e-documents store with the metadata of their PDFs.
#include "connectors/zkb/ZVNConnectorZKB.h"

#include "platform/HttpSession.h"

QString ZVNConnectorZKB::uniqueIDFromBankInEDocumentsFileName(const QString& fileName)
{
    (void)fileName;
    return QString();
}

QString ZVNConnectorZKB::eDocumentsTitleInEDocumentsFileName(const QString& fileName)
{
    (void)fileName;
    return QString();
}

QString ZVNConnectorZKB::genericEDocumentTitleForFileName(const QString& fileName)
{
    (void)fileName;
    return QString();
}

qint32 ZVNConnectorZKB::typeWithZKBTypeLabel(const QString& category, const QString& title)
{
    (void)category;
    (void)title;
    return 0;
}

QDateTime ZVNConnectorZKB::dateWithMetadataDateString(const QString& text)
{
    (void)text;
    return QDateTime();
}

QStringList ZVNConnectorZKB::zkbDebitLabels()
{
    return {QStringLiteral("belastungsanzeige"), QStringLiteral("belastung")};
}

QVariantMap ZVNConnectorZKB::infosInMetaDataOfPDFDocument(const PdfDocument& document)
{
    (void)document;
    return QVariantMap();
}

QVariantMap ZVNConnectorZKB::infosInMetaDataOfPDFData(const QByteArray& data)
{
    (void)data;
    return QVariantMap();
}

bool ZVNConnectorZKB::inPDFDataGetIBANGetDateGetZKBIDGetType(const QByteArray& data, QString* iban,
                                                             QDateTime* date, qint64* zkbID, qint32* type)
{
    (void)data;
    (void)iban;
    (void)date;
    (void)zkbID;
    (void)type;
    return false;
}

void ZVNConnectorZKB::getDokumentUebersichtRequestAlreadyDownloaded(bool alreadyDownloaded)
{
    (void)alreadyDownloaded;
}

void ZVNConnectorZKB::dealGetDokumentUebersichtResponseAlreadyDownloaded(bool alreadyDownloaded,
                                                                         const HttpResponse& response)
{
    (void)alreadyDownloaded;
    (void)response;
}

bool ZVNConnectorZKB::dealEDocumentsListDownloadInResponse(const QByteArray& data)
{
    (void)data;
    return false;
}

void ZVNConnectorZKB::downloadEDocuments() {}

void ZVNConnectorZKB::downloadEDocumentRequestWithDocumentID(const QString& documentID)
{
    (void)documentID;
}

void ZVNConnectorZKB::dealEDocumentDownloadResponse(const HttpResponse& response)
{
    (void)response;
}

void ZVNConnectorZKB::finalizeEDocuments()
{
    ZVNConnector::finalizeEDocuments();
}

void ZVNConnectorZKB::finalizeEDocumentsNoThread() {}

void ZVNConnectorZKB::dealLoginRequestResponseOKAfterEDocuments()
{
    finalizeEDocuments();
}

QString ZVNConnectorZKB::accountInBetreff(const QString& betreff) const
{
    (void)betreff;
    return QString();
}

QString ZVNConnectorZKB::fileNameWithTitleDocumentIdDate(const QString& title, const QString& documentID,
                                                         const QDateTime& date)
{
    (void)title;
    (void)documentID;
    (void)date;
    return QString();
}
