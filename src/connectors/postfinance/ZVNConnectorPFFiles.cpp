// The file list and downloads of the PostFinance connector.
#include "connectors/postfinance/ZVNConnectorPF.h"

#include "connectors/postfinance/PFResponseParser.h"
#include "platform/HttpSession.h"

void ZVNConnectorPF::mt940GetFileListRequest() {}

void ZVNConnectorPF::downloadMT940Files()
{
    // Another name for the same road: nothing is done here beyond the call, so a change to the
    // download belongs in downloadFiles() and reaches both entries.
    downloadFiles();
}

void ZVNConnectorPF::downloadFiles() {}

QString ZVNConnectorPF::fileTypesToDownload() const
{
    // A null text, for which isNull() and isEmpty() both hold.
    return QString();
}

QVariantList ZVNConnectorPF::notDownloadedFilesInList(const QVariantList& files) const
{
    Q_UNUSED(files);
    // The answer is a new, empty list, and the one given stays as it was; a loop over the answer
    // makes no turn.
    return {};
}

QStringList ZVNConnectorPF::alreadyDownloadedFiles() const
{
    return {};
}

QVariantList ZVNConnectorPF::toDownloadForAccountsDefinedInZolvan(const QVariantList& files) const
{
    Q_UNUSED(files);
    return {};
}

void ZVNConnectorPF::dealCachedFilesWithInfos(const QVariantList& files)
{
    Q_UNUSED(files);
}

void ZVNConnectorPF::downloadFileData() {}

void ZVNConnectorPF::endFilesDownload() {}

void ZVNConnectorPF::notifyFailureForPath(const QString& path)
{
    Q_UNUSED(path);
}

void ZVNConnectorPF::dealMT940GetFilesListResponse(const HttpResponse& response)
{
    Q_UNUSED(response);
}

void ZVNConnectorPF::dealMT940DownloadFileResponse(const HttpResponse& response)
{
    Q_UNUSED(response);
}

void ZVNConnectorPF::dealCAMT053DownloadFileResponseWithParserFileDictionary(const PFResponseParser& parser,
                                                                            const QVariantMap& file)
{
    Q_UNUSED(parser);
    Q_UNUSED(file);
}

void ZVNConnectorPF::dealPAIN002DownloadFileResponseWithParserFileDictionary(const PFResponseParser& parser,
                                                                            const QVariantMap& file)
{
    Q_UNUSED(parser);
    Q_UNUSED(file);
}

void ZVNConnectorPF::dealEDocumentDownloadFileResponseWithParserFileDictionary(const PFResponseParser& parser,
                                                                              const QVariantMap& file)
{
    Q_UNUSED(parser);
    Q_UNUSED(file);
}

void ZVNConnectorPF::dealMT940DownloadFileResponseWithParserFileDictionary(const PFResponseParser& parser,
                                                                          const QVariantMap& file)
{
    Q_UNUSED(parser);
    Q_UNUSED(file);
}

QString ZVNConnectorPF::renamedCAMTFileForDocumentData(const QString& fileName, const QByteArray& data)
{
    Q_UNUSED(data);
    // The name comes back exactly as given, and the data is not read, so empty data needs no test
    // before the call.
    return fileName;
}

QDateTime ZVNConnectorPF::eDocumentDateWithString(const QString& text)
{
    Q_UNUSED(text);
    // An invalid date rather than today or some fixed day: a caller has to ask isValid() before
    // formatting it, as lastLoginText() does with the last login.
    return QDateTime();
}

QString ZVNConnectorPF::accountInXMLDataAtPath(const QString& path)
{
    Q_UNUSED(path);
    return QString();
}

bool ZVNConnectorPF::unTarFileGetXMLPaths(const QString& path, QStringList* xmlPaths)
{
    Q_UNUSED(path);
    Q_UNUSED(xmlPaths);
    // False leaves the caller's list as it was, entries included, and a null pointer does no harm
    // here because it is not followed.
    return false;
}

QString ZVNConnectorPF::pathByRemovingPathExtensions(const QString& path)
{
    return path;
}

bool ZVNConnectorPF::deleteAllXmlsInDirectoryButFile(const QString& directory, const QString& keptPath)
{
    Q_UNUSED(directory);
    Q_UNUSED(keptPath);
    return false;
}

int ZVNConnectorPF::eDocumentTypeForFileType(const QString& fileType)
{
    Q_UNUSED(fileType);
    return 0;
}

QString ZVNConnectorPF::ibanInEDocumentsFileName(const QString& fileName)
{
    Q_UNUSED(fileName);
    return QString();
}

QDateTime ZVNConnectorPF::dateInEDocumentsFileName(const QString& fileName)
{
    Q_UNUSED(fileName);
    // Invalid here as well, so a caller tells "no date" by isValid() and needs no special value.
    return QDateTime();
}

QDateTime ZVNConnectorPF::dateInString(const QString& text)
{
    Q_UNUSED(text);
    return QDateTime();
}

int ZVNConnectorPF::eDocumentsTypeInFileName(const QString& fileName)
{
    Q_UNUSED(fileName);
    return 0;
}

QString ZVNConnectorPF::uniqueIDFromBankInEDocumentsFileName(const QString& fileName)
{
    Q_UNUSED(fileName);
    return QString();
}

QList<std::pair<QString, QString>> ZVNConnectorPF::accountsLabelsInEDocumentsPdf()
{
    return {};
}
