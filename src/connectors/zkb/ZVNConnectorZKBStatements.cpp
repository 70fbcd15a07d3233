// Statements of the ZKB connector: every own account that needs statements, one after the other, with two
// downloads each, each after its own order number: first the files of the period from the account's
// from-date to yesterday, then the files the bank has not handed out yet. The bank sends each file as the
// Base64 text of an archive (zip, or gzip).
//
// Reading the answer, decoding, unpacking and splitting the statement into its messages run on a worker
// (runOnWorker), inside the connection's private folder; the main thread only files the messages through
// the account store, one file per turn of its event loop. Only the messages are filed: a statement of
// several messages is never stored beside them as well, or reading the Downloads tree would read every
// entry twice. A name that holds other bytes gets a numbered name, the same bytes again are stored once.
#include "connectors/zkb/ZVNConnectorZKB.h"

#include "connection/ZVNConnectorSheet.h"
#include "connection/ZVNDatesForRequests.h"
#include "connection/ZVNDownloadedFiles.h"
#include "connectors/zkb/ZVNResponseParserZKB.h"
#include "foundation/DataTreePaths.h"
#include "foundation/Localization.h"
#include "foundation/ZVNErrorsReporting.h"
#include "platform/Archive.h"
#include "platform/HttpSession.h"
#include "statements/mt940/MT940ToBankEntries.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <memory>

namespace {

const QString zkbst_account = QStringLiteral("account");
const QString zkbst_dateiname = QStringLiteral("dateiname");
const QString zkbst_fileName = QStringLiteral("fileName");
const QString zkbst_vonDatum = QStringLiteral("vonDatum");
const QString zkbst_bisDatum = QStringLiteral("bisDatum");
const QString zkbst_auftragId = QStringLiteral("auftragId");
const QString zkbst_errorDictionary = QStringLiteral("errorDictionary");

// Bank-log types of the statements: a statement file written, a download error (with its text), a
// statement file that could not be decoded, unpacked or written.
constexpr qint64 zkbst_logWritten = 3;
constexpr qint64 zkbst_logDownloadError = 4;
constexpr qint64 zkbst_logNotWritten = 34;

} // namespace

// One answer of downloadDateien as the worker takes it and gives it back.
struct ZVNConnectorZKB::Mt940Delivery
{
    // In
    QByteArray answer;
    QString requestedName; // the plain form of "dateiname"
    QString scratchParent; // the connection's private folder
    // Out
    bool parsed = false;
    QString errorText; // the reader's text when it did not parse
    qint64 length = 0; // the size the bank gives; none when 0 or less
    QString unpackFailure; // non-null: the file could not be decoded or unpacked
    bool severalMessages = false;
    QList<QPair<QString, QByteArray>> files; // name -> bytes, to be filed in this order
};

namespace {

// How far a gzip statement may unpack: as far as an archive may (Archive::Limits), by the same rule.
qint64 zkbst_gunzipBound(qint64 packedSize)
{
    const Archive::Limits limits;
    const qint64 byRatio = std::max(limits.expansionFloor, packedSize * limits.maxExpansionRatio);
    return std::min(limits.maxMemberSize, byRatio);
}

bool zkbst_isZip(const QByteArray& bytes)
{
    return bytes.startsWith("PK\x03\x04") || bytes.startsWith("PK\x05\x06");
}

bool zkbst_isGzip(const QByteArray& bytes)
{
    return bytes.startsWith("\x1f\x8b");
}

// The statement files of the decoded archive, unpacked into `scratch`; nullopt with the reason.
std::optional<QStringList> zkbst_unpack(const QByteArray& archive, const QString& scratch, QString* reason)
{
    const bool zip = zkbst_isZip(archive);
    if (!zip && !zkbst_isGzip(archive)) {
        *reason = QStringLiteral("the file is neither a zip nor a gzip archive");
        return std::nullopt;
    }
    const QString archivePath = scratch + (zip ? QStringLiteral("/archive.zip") : QStringLiteral("/archive.gz"));
    QFile file(archivePath);
    if (!file.open(QIODevice::WriteOnly) || file.write(archive) != archive.size()) {
        *reason = QStringLiteral("the archive cannot be written for unpacking: %1").arg(file.errorString());
        return std::nullopt;
    }
    file.close();
    if (!zip) {
        const QString content = scratch + QStringLiteral("/content");
        if (!Archive::gunzipFile(archivePath, content, reason, zkbst_gunzipBound(archive.size())))
            return std::nullopt;
        return QStringList{content};
    }
    const std::optional<QString> unpacked = Archive::extractToNewFolder(archivePath, scratch, reason);
    if (!unpacked)
        return std::nullopt;
    QStringList members;
    QDirIterator it(*unpacked, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext())
        members << it.next();
    std::sort(members.begin(), members.end());
    if (members.isEmpty()) {
        *reason = QStringLiteral("the archive holds no file");
        return std::nullopt;
    }
    return members;
}

// The statement at path as the files to file. Each message goes under the name the statement reader gives
// it, made of its dates (and, for the first and the last, of the dates of the request, which the statement's
// name begins with): the same statement delivered again, by the second download or a later connection,
// meets its own name and is stored once. A statement of one message is stored as it came; of several, each
// message that has entries. A text the reader cannot cut into messages is stored whole under its own name.
bool zkbst_split(const QString& path, ZVNConnectorZKB::Mt940Delivery& delivery)
{
    const QList<MT940ToBankEntries::MessageFile> messages = MT940ToBankEntries::mt940FilesInFileAtPath(path);
    if (messages.size() < 2) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        const QString name = messages.isEmpty() ? QFileInfo(path).fileName()
                                                : QFileInfo(messages.first().path).fileName();
        delivery.files.append({name, file.readAll()});
        return true;
    }
    delivery.severalMessages = true;
    for (const MT940ToBankEntries::MessageFile& message : messages) {
        if (MT940ToBankEntries::fileHasEntries(message.mt940))
            delivery.files.append({QFileInfo(message.path).fileName(), message.mt940.toUtf8()});
    }
    return true;
}

// The work of one answer: read, decode, unpack, split. Reads and writes only inside the private folder.
void zkbst_deliver(ZVNConnectorZKB::Mt940Delivery& delivery)
{
    ZVNResponseParserZKBDownloadAbstracts parser(delivery.answer);
    delivery.parsed = parser.parse();
    delivery.answer.clear();
    if (!delivery.parsed) {
        delivery.errorText = parser.errorFaultFailureString();
        return;
    }
    delivery.length = parser.length();
    if (delivery.length <= 0)
        return;
    const QByteArray archive = ZVNConnectorZKB::bytesOfBase64Text(parser.fileString());
    if (archive.isEmpty()) {
        delivery.unpackFailure = QStringLiteral("the file's Base64 text cannot be decoded");
        return;
    }
    QTemporaryDir scratch(delivery.scratchParent.isEmpty()
                              ? QString()
                              : delivery.scratchParent + QStringLiteral("/statement-XXXXXX"));
    if (delivery.scratchParent.isEmpty() || !scratch.isValid()) {
        delivery.unpackFailure = QStringLiteral("no private folder for unpacking");
        return;
    }
    QString reason;
    const std::optional<QStringList> members = zkbst_unpack(archive, scratch.path(), &reason);
    if (!members) {
        delivery.unpackFailure = reason.isEmpty() ? QStringLiteral("the archive cannot be unpacked") : reason;
        return;
    }
    for (qsizetype index = 0; index < members->size(); ++index) {
        // Under the requested name, which the message files take their dates from.
        const QString folder = scratch.filePath(QStringLiteral("m%1").arg(index));
        const QString statement = folder + QLatin1Char('/') + delivery.requestedName;
        if (!QDir().mkpath(folder) || !QFile::rename(members->at(index), statement)) {
            delivery.unpackFailure = QStringLiteral("the unpacked statement cannot be read");
            delivery.files.clear();
            return;
        }
        if (!zkbst_split(statement, delivery)) {
            delivery.unpackFailure = QStringLiteral("the unpacked statement cannot be read");
            delivery.files.clear();
            return;
        }
    }
}

QString zkbst_orderNumberText(const QVariantMap& info)
{
    const QString number = info.value(zkbst_auftragId).toString();
    return QStringLiteral("\nAuftrag ID: ") + (number.isEmpty() ? QStringLiteral("-") : number);
}

// The text of a download that brought no file: the reason, then the order-number step's message.
QString zkbst_failureText(const QString& reason, const QVariantMap& info)
{
    const QString message =
        info.value(zkbst_errorDictionary).toMap().value(QStringLiteral("message")).toString();
    QString text;
    if (!reason.isEmpty())
        text = message.isEmpty() ? reason : reason + QLatin1Char('\n') + message;
    else
        text = message.isEmpty() ? QStringLiteral("Unknown Zolvan - ZKB error") : message;
    return text + zkbst_orderNumberText(info);
}

} // namespace

QByteArray ZVNConnectorZKB::bytesOfBase64Text(const QString& text)
{
    // A character outside Latin-1 becomes "?", which fails the decoding as it should.
    QByteArray base64 = text.toLatin1();
    base64.removeIf([](char c) { return c == '\n' || c == '\r' || c == ' ' || c == '\t'; });
    const auto decoded = QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
    return decoded ? decoded.decoded : QByteArray();
}

// --- The loop over the accounts --------------------------------------------------------------------------

void ZVNConnectorZKB::downloadNextAbstract()
{
    if (!accountsToDownload_) {
        accountsToDownload_ = datesForRequestsManager_ ? datesForRequestsManager_->accountsToDownloadAbstracts()
                                                       : QStringList();
        currentAccountDownloaded_.clear();
    }
    while (!accountsToDownload_->isEmpty()) {
        const QString account = accountsToDownload_->takeFirst();
        if (datesForRequestsManager_ && datesForRequestsManager_->isRequestNeededForAccount(account, false)) {
            downloadMt940RequestForAccount(account);
            return;
        }
    }
    ZVNConnectorSheet* sheet = connectorDelegatesManager();
    if (sheet)
        sheet->displayAccountsBalances(mt940Successes(), mt940Failures());
    if (!sheet || !sheet->wantsPaymentsDataUpload())
        logoff();
}

void ZVNConnectorZKB::downloadMt940RequestForAccount(const QString& account)
{
    ZVNDatesForRequests* dates = datesForRequestsManager_.get();
    const QString from = dates ? dates->fromDateForZKBRequestForAccount(account) : QString();
    const QString to = dates ? dates->toDateForSoapRequest() : QString();
    const QString name = dates ? dates->filenameWithFromDateForRequest(from, to, false) : QString();
    const QFileInfo named(name);
    const QString stem = named.completeBaseName();
    const QString extension = named.suffix().isEmpty() ? QStringLiteral("STA") : named.suffix();
    if (ZVNConnectorSheet* sheet = connectorDelegatesManager())
        sheet->updateGetBalancesInProgressWithMessage(
            localizedMiscString(QStringLiteral("getAccountDataInProgressMessage")).arg(account));
    currentAccountDownloaded_ = account;
    flagExportedOnceAccount(account);
    QVariantMap info{{zkbst_account, account},
                     {zkbst_dateiname, stem + QStringLiteral("A.") + extension},
                     {zkbst_fileName, stem},
                     {zkbst_bisDatum, to}};
    if (!from.isEmpty())
        info.insert(zkbst_vonDatum, from);
    QPointer<ZVNConnectorZKB> self(this);
    afterGettingAuftragIdPerformSelectorWithInfo(
        [self](const QVariantMap& answered) {
            if (self)
                self->downloadRetrievedMt940RequestWithInfo(answered);
        },
        info);
}

// --- The two downloads -------------------------------------------------------------------------------------

void ZVNConnectorZKB::downloadRetrievedMt940RequestWithInfo(const QVariantMap& info)
{
    sendMt940DownloadWithInfo(info, true);
}

void ZVNConnectorZKB::downloadNotRetrievedMt940RequestWithInfo(const QVariantMap& info)
{
    sendMt940DownloadWithInfo(info, false);
}

void ZVNConnectorZKB::sendMt940DownloadWithInfo(const QVariantMap& info, bool retrieved)
{
    if (info.contains(zkbst_errorDictionary)) {
        // No order number: nothing is sent; the order-number step's error and message are recorded.
        const QVariantMap errorDictionary = info.value(zkbst_errorDictionary).toMap();
        const QString error = errorDictionary.value(QStringLiteral("error")).toString();
        if (errorDictionary.value(QStringLiteral("timedOut")).toBool())
            endMt940DownloadsAfterTimeout(zkbst_failureText(error, info), info);
        else {
            recordMt940DownloadFailure(zkbst_failureText(error, info), info);
            afterMt940DownloadRetrievedInfo(retrieved, info);
        }
        return;
    }
    const QByteArray body =
        soap_.downloadMt940RequestDataWithSessionIdAuftragIdDateinameKontonummerVonDatumBisDatumNochNichtAbgeholte(
            sessionID_, info.value(zkbst_auftragId).toString(), info.value(zkbst_dateiname).toString(),
            info.value(zkbst_account).toString(), info.value(zkbst_vonDatum).toString(),
            info.value(zkbst_bisDatum).toString(), !retrieved);
    // No Accept-Encoding of our own (see soapRequest()): the network layer asks for gzip and unpacks it.
    QPointer<ZVNConnectorZKB> self(this);
    sendSoapRequest(QStringLiteral("downloadDateien"), body, QStringLiteral("ZKB-downloadDateien"),
                    [self, retrieved, info](const HttpResponse& response) {
                        if (self)
                            self->dealMt940DownloadFileResponseRetrievedInfo(response, retrieved, info);
                    });
}

void ZVNConnectorZKB::endMt940DownloadsAfterTimeout(const QString& text, const QVariantMap& info)
{
    // A bank that stays silent would keep every further request waiting as long: the user learns of the
    // time-out, and the loop ends with what was fetched.
    recordMt940DownloadFailure(text, info);
    displayMessageForInfo({{QStringLiteral("type"), QStringLiteral("ZVNTimoutFired")}});
    accountsToDownload_ = QStringList();
    downloadNextAbstract();
}

void ZVNConnectorZKB::dealMt940DownloadFileResponseRetrievedInfo(const HttpResponse& response, bool retrieved,
                                                                 const QVariantMap& info)
{
    const QString failure = exchangeFailureText(response);
    if (response.error == HttpErrorKind::Timeout) {
        endMt940DownloadsAfterTimeout(zkbst_failureText(failure, info), info);
        return;
    }
    if (!failure.isNull()) {
        recordMt940DownloadFailure(zkbst_failureText(failure, info), info);
        afterMt940DownloadRetrievedInfo(retrieved, info);
        return;
    }
    auto delivery = std::make_shared<Mt940Delivery>();
    delivery->answer = response.body;
    delivery->requestedName =
        ZVNDownloadedFiles::plainDownloadName(info.value(zkbst_dateiname).toString(), QStringLiteral("statement.STA"));
    delivery->scratchParent = privateTemporaryDirectoryPath();
    QPointer<ZVNConnectorZKB> self(this);
    runOnWorker([self, delivery, retrieved, info] {
        zkbst_deliver(*delivery);
        onMainThread([self, delivery, retrieved, info] {
            if (self)
                self->fileMt940DeliveryRetrievedInfo(delivery, retrieved, info);
        });
    });
}

QString ZVNConnectorZKB::mt940DownloadPathForInfo(const QVariantMap& info) const
{
    const QString account = info.value(zkbst_account).toString();
    const QString iban = ownIBANForAccount(account);
    const QString folder = accountDownloadsFolderPath(bank(), iban.isNull() ? account : iban);
    const QString name =
        ZVNDownloadedFiles::plainDownloadName(info.value(zkbst_dateiname).toString(), QStringLiteral("statement.STA"));
    return folder.isEmpty() ? name : folder + QLatin1Char('/') + name;
}

void ZVNConnectorZKB::recordMt940DownloadFailure(const QString& text, const QVariantMap& info)
{
    logBankMessageOfType(text, zkbst_logDownloadError);
    toMT940DowloadsSuccessesAndFailuresAddPath(mt940DownloadPathForInfo(info), false);
}

void ZVNConnectorZKB::fileMt940DeliveryRetrievedInfo(const std::shared_ptr<Mt940Delivery>& delivery,
                                                    bool retrieved, const QVariantMap& info)
{
    QPointer<ZVNConnectorZKB> self(this);
    const auto next = [self, retrieved, info] {
        if (self)
            self->afterMt940DownloadRetrievedInfo(retrieved, info);
    };
    if (!delivery->parsed) {
        recordMt940DownloadFailure(delivery->errorText + zkbst_orderNumberText(info), info);
        next();
    } else if (delivery->length <= 0) {
        // The bank had no file: nothing to record.
        next();
    } else if (!delivery->unpackFailure.isNull()) {
        toMT940DowloadsSuccessesAndFailuresAddPath(mt940DownloadPathForInfo(info), false);
        logBankMessageOfType(delivery->unpackFailure + zkbst_orderNumberText(info), zkbst_logNotWritten);
        next();
    } else {
        fileMt940FilesOneByOne(delivery, info.value(zkbst_account).toString(), 0, 0, next);
    }
}

void ZVNConnectorZKB::fileMt940FilesOneByOne(const std::shared_ptr<Mt940Delivery>& delivery,
                                            const QString& account, qsizetype index, qsizetype written,
                                            const std::function<void()>& done)
{
    if (index >= delivery->files.size()) {
        if (written > 0)
            logBankMessageOfType(QString(), zkbst_logWritten);
        done();
        return;
    }
    const auto& [name, bytes] = delivery->files.at(index);
    bool kept = false;
    const QStringList stored = storeDownloadedStatementForAccount(bytes, account, name, true, &kept);
    if (!stored.isEmpty()) {
        ++written;
    } else if (!kept) {
        // The store recorded the file under "failure" with its reason; the other files are still filed.
        logBankMessageOfType(QString(), zkbst_logNotWritten);
        ZVNErrorsReporting::sharedErrorsReporting().reportErrorDescriptionContext(
            QStringLiteral("The statement %1 could not be written").arg(name),
            "-[ZVNConnectorZKB writeMt940UnzipedFiles:successSet:failureSet:]");
    }
    // One file per turn of the event loop: a statement of many messages never holds the main thread long.
    QPointer<ZVNConnectorZKB> self(this);
    QTimer::singleShot(0, this, [self, delivery, account, index, written, done] {
        if (self)
            self->fileMt940FilesOneByOne(delivery, account, index + 1, written, done);
    });
}

void ZVNConnectorZKB::afterMt940DownloadRetrievedInfo(bool retrieved, const QVariantMap& info)
{
    if (!retrieved) {
        downloadNextAbstract();
        return;
    }
    // The second download of the account: the files not handed out yet, after an order number of its own.
    QVariantMap next = info;
    next.remove(zkbst_errorDictionary);
    next.remove(zkbst_auftragId);
    const QString extension = QFileInfo(info.value(zkbst_dateiname).toString()).suffix();
    next.insert(zkbst_dateiname, info.value(zkbst_fileName).toString() + QStringLiteral("B.") + extension);
    QPointer<ZVNConnectorZKB> self(this);
    afterGettingAuftragIdPerformSelectorWithInfo(
        [self](const QVariantMap& answered) {
            if (self)
                self->downloadNotRetrievedMt940RequestWithInfo(answered);
        },
        next);
}

void ZVNConnectorZKB::writeMt940UnzipedFilesSuccessSetFailureSet(const QString& path)
{
    // A statement file at hand (not from an answer) of the account being fetched: split and filed as an
    // answer's would be.
    auto delivery = std::make_shared<Mt940Delivery>();
    if (!zkbst_split(path, *delivery)) {
        toMT940DowloadsSuccessesAndFailuresAddPath(path, false);
        logBankMessageOfType(QString(), zkbst_logNotWritten);
        return;
    }
    fileMt940FilesOneByOne(delivery, currentAccountDownloaded_, 0, 0, [] {});
}
