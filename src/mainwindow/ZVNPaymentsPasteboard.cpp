/*
 * Carries payments out of the program and back in. On the way out, the caller's archive is written
 * to a file in a per-user folder, and archive, file URL and text are then put together in one
 * QMimeData. On the way in, the archive form is preferred and dragged files are the fallback, both
 * decoded by DraggedPayments. The bill references travel separately, as a property list at a path
 * the caller gives. No state is kept here besides the files on disk.
 */
#include "mainwindow/ZVNPaymentsPasteboard.h"

#include "binder/DraggedPayments.h"
#include "foundation/AmountHelpers.h"
#include "model/Payment.h"
#include "platform/AtomicFile.h"
#include "platform/PropertyList.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A file name holds at most 255 bytes; the extension and its dot take 7 of them.
constexpr qsizetype pasteboardMaxNameBytes = 240;
// A dragged file is read by its receiver during the drop or soon after a copy.
constexpr qint64 pasteboardDragFolderLifetimeSecs = 24 * 3600;

// The folder must be a real directory owned by the running user; lstat does not follow a link, so
// a link fails the directory test. Ownership is tested before any chmod.
bool pasteboardIsPrivateFolder(const QByteArray& path, bool mend)
{
    struct stat status = {};
    if (::lstat(path.constData(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != ::getuid())
        return false;
    // The mask 07777 also covers the setuid, setgid and sticky bits, so 01700 does not count as
    // 0700. With `mend`, a folder of this user at 0755 is set to 0700 and accepted.
    return (status.st_mode & 07777) == 0700 || (mend && ::chmod(path.constData(), 0700) == 0);
}

QString pasteboardFileNameSafe(QString name)
{
    for (QChar& c : name)
        if (c == u'/' || c == QChar(0) || c.category() == QChar::Other_Control)
            c = u' ';
    // The limit counts UTF-8 bytes while chop removes UTF-16 units, so the size is measured again
    // after each cut: 200 letters "é" take 400 bytes and are cut to 120 letters, 240 bytes.
    while (name.toUtf8().size() > pasteboardMaxNameBytes)
        name.chop(1);
    return name;
}

void pasteboardRemoveOldDragFolders(const QString& parent)
{
    const QDateTime limit = QDateTime::currentDateTime().addSecs(-pasteboardDragFolderLifetimeSecs);
    const QFileInfoList folders = QDir(parent).entryInfoList(
        {QStringLiteral("drag-*")}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    // Age is judged by the folder's own modification time, and links are skipped. Failing to
    // remove a folder does not stop the new drag.
    for (const QFileInfo& folder : folders)
        if (!folder.isSymLink() && folder.lastModified() < limit)
            QDir(folder.absoluteFilePath()).removeRecursively();
}

} // namespace

namespace ZVNPaymentsPasteboard {

QString paymentsMimeType()
{
    return DraggedPayments::clipboardType();
}

QString draggedFileNameForPayments(const PaymentList& payments)
{
    QString name = QStringLiteral("???");
    if (!payments.isEmpty()) {
        const QString beneficiary = payments.first() ? payments.first()->beneficiary() : QString();
        name = beneficiary.isEmpty() ? QStringLiteral("???") : beneficiary;
        if (payments.size() > 1)
            name = QStringLiteral("%1,etc").arg(name);
    }
    // The name is shortened before the extension is added, so a long beneficiary cannot cost the
    // file the suffix by which paymentsFromMimeData recognises it.
    return pasteboardFileNameSafe(name) + QLatin1Char('.') + DraggedPayments::fileExtension();
}

QString privateDragFolder(const QString& temporaryFolder, QString* error)
{
    const auto fail = [error](const QString& reason) {
        if (error)
            *error = reason;
        return QString();
    };
    if (temporaryFolder.isEmpty() || !QDir().mkpath(temporaryFolder))
        return fail(QStringLiteral("The temporary folder %1 cannot be made.").arg(temporaryFolder));
    const QString path =
        QDir(temporaryFolder).filePath(QStringLiteral("zolvan-drags-%1").arg(QString::number(::getuid())));
    const QByteArray encoded = QFile::encodeName(path);
    // An existing entry is no failure yet: the check below decides whether it can be used.
    if (::mkdir(encoded.constData(), 0700) != 0 && errno != EEXIST)
        return fail(QStringLiteral("The folder %1 cannot be made.").arg(path));
    if (!pasteboardIsPrivateFolder(encoded, true))
        return fail(QStringLiteral("The folder %1 is not a private folder of this user.").arg(path));
    return path;
}

QString writeDraggedPaymentsFile(const QByteArray& archive, const QString& fileName,
                                 const QString& temporaryFolder, QString* error)
{
    const QString parent = privateDragFolder(temporaryFolder, error);
    // privateDragFolder has already filled in the reason.
    if (parent.isNull())
        return QString();
    pasteboardRemoveOldDragFolders(parent);
    // QTemporaryDir makes the folder with a random name and mode 0700; it stays for the receiver.
    QTemporaryDir folder(QDir(parent).filePath(QStringLiteral("drag-XXXXXX")));
    if (!folder.isValid()) {
        if (error)
            *error = folder.errorString();
        return QString();
    }
    // Without this the destructor would delete the folder on return, before the receiver has read
    // the file.
    folder.setAutoRemove(false);
    // The name is cleaned here too, whoever made it: "a/b" becomes "a b" and stays inside the new
    // folder.
    const QString path = folder.filePath(pasteboardFileNameSafe(fileName));
    AtomicFile file(path);
    // A short write counts as a failure, so a path is returned only after the full archive was
    // committed.
    if (!file.open(QIODevice::WriteOnly) || file.write(archive) != archive.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        // Automatic removal is off by now, so the failed drag's folder has to be removed by hand.
        QDir(folder.path()).removeRecursively();
        return QString();
    }
    return path;
}

QString plainTextForPayments(const PaymentList& payments)
{
    QStringList lines;
    for (const auto& payment : payments) {
        if (!payment)
            continue;
        const QString date = payment->dateString();
        // Missing fields stay as empty columns, so each line keeps its four tab-separated places.
        lines.append(
            QStringList{payment->beneficiary().isNull() ? QStringLiteral("") : payment->beneficiary(),
                        payment->currency().isNull() ? QStringLiteral("") : payment->currency(),
                        formattedAmountString(payment->amountAsDecimalNumber()),
                        date.isNull() ? QStringLiteral("") : date}
                .join(QLatin1Char('\t')));
    }
    return lines.isEmpty() ? QStringLiteral("") : lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

std::unique_ptr<QMimeData> mimeDataWithPayments(const QByteArray& archive, const QString& filePath,
                                                const QString& plainText)
{
    if (archive.isEmpty())
        return nullptr;
    auto mime = std::make_unique<QMimeData>();
    mime->setData(paymentsMimeType(), archive);
    if (!filePath.isEmpty())
        mime->setUrls({QUrl::fromLocalFile(filePath)});
    mime->setText(plainText);
    return mime;
}

std::optional<PaymentList> paymentsFromMimeData(const QMimeData& mimeData, QString* error)
{
    // Once the archive form is present its result is final: if it is refused, the URLs are not
    // tried.
    if (mimeData.hasFormat(paymentsMimeType()))
        return DraggedPayments::paymentsFromData(mimeData.data(paymentsMimeType()), error);
    PaymentList payments;
    bool any = false;
    for (const QUrl& url : mimeData.urls()) {
        // Other files and remote URLs are passed over without an error; the suffix is compared
        // case-sensitively.
        if (!url.isLocalFile() || QFileInfo(url.toLocalFile()).suffix() != DraggedPayments::fileExtension())
            continue;
        const auto read = DraggedPayments::paymentsFromFile(url.toLocalFile(), error);
        // One unreadable file refuses the whole drop, including payments already read from earlier
        // files.
        if (!read)
            return std::nullopt;
        payments += *read;
        any = true;
    }
    // `any` records that a file was read, not that it held payments, so an empty list from a file
    // is still returned as a result.
    if (!any) {
        if (error)
            *error = QStringLiteral("There are no payments to paste.");
        return std::nullopt;
    }
    return payments;
}

bool writePdfReferenceClipboard(const QMap<QString, QString>& references, const QString& path, QString* error)
{
    if (path.isEmpty()) {
        if (error)
            *error = QStringLiteral("There is no database folder.");
        return false;
    }
    // The previous list goes first, so a failed write does not leave old references to be matched
    // with newly copied payments.
    QFile::remove(path);
    PlistValue dictionary = PlistValue::dictionary();
    for (auto it = references.cbegin(); it != references.cend(); ++it)
        dictionary.insert(it.key(), PlistValue(it.value()));
    return PropertyList::writeFile(path, dictionary, PropertyList::Format::Xml, error);
}

std::optional<QMap<QString, QString>> readPdfReferenceClipboard(const QString& path)
{
    if (path.isEmpty() || !QFileInfo::exists(path))
        return std::nullopt;
    // A small list of serials and file names: anything bigger is not ours.
    PlistLimits limits;
    limits.maxBytes = 16 * 1024 * 1024;
    limits.maxDepth = 4;
    const std::optional<PlistValue> read = PropertyList::readFile(path, nullptr, limits);
    if (!read || !read->isDictionary())
        return std::nullopt;
    QMap<QString, QString> references;
    // Entries whose value is not text are dropped and the others kept; the result may be an empty
    // map, which differs from the null for an unreadable list.
    for (const auto& [serial, name] : read->entries())
        if (name.isString())
            references.insert(serial, QFileInfo(name.toString()).fileName()); // a name, never a path
    return references;
}

} // namespace ZVNPaymentsPasteboard
