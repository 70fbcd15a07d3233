#include "foundation/SystemServices.h"

#include "foundation/DataTreePaths.h"
#include "foundation/ErrorLogBridge.h"
#include "foundation/PathUtilities.h"
#include "foundation/StringEncodingExtensions.h"
#include "foundation/StringExtensions.h"
#include "platform/AtomicFile.h"
#include "platform/FileSystem.h"
#include "platform/Reachability.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QPageSize>
#include <QSysInfo>
#include <QThread>
#include <cmath>

namespace {

// Letters and digits hidden, everything else (punctuation, white space, markup) kept.
QString maskedCharacters(const QString& text)
{
    QString result = text;
    for (QChar& c : result) {
        if (c.isLetter())
            c = QLatin1Char('x');
        else if (c.isDigit())
            c = QLatin1Char('9');
    }
    return result;
}

// Markup between "<" and ">" stays readable (element and attribute names); attribute values and text go
// through maskedCharacters.
QString maskedMarkup(const QString& text)
{
    QString result;
    result.reserve(text.size());
    bool inTag = false;
    QChar quote;
    for (QChar c : text) {
        const bool keep = inTag && (quote.isNull() || c == quote);
        result += keep ? c : maskedCharacters(QString(c)).at(0);
        if (!inTag)
            inTag = c == QLatin1Char('<');
        else if (!quote.isNull())
            quote = c == quote ? QChar() : quote;
        else if (c == QLatin1Char('"') || c == QLatin1Char('\''))
            quote = c;
        else if (c == QLatin1Char('>'))
            inTag = false;
    }
    return result;
}

QVariant maskedValue(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QVariantMap: {
        QVariantMap masked;
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            masked.insert(it.key(), maskedValue(it.value()));
        return masked;
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        QVariantList masked;
        for (const QVariant& item : value.toList())
            masked << maskedValue(item);
        return masked;
    }
    case QMetaType::Bool:
        return value;
    default:
        return maskedCharacters(value.toString());
    }
}

// The masked text of the object and the bytes its digest is taken from; nullopt for an object that
// cannot be written.
std::optional<std::pair<QString, QByteArray>> maskedForm(const QVariant& object)
{
    switch (object.typeId()) {
    case QMetaType::QByteArray: {
        const QByteArray bytes = object.toByteArray();
        return std::make_pair(maskedMarkup(QString::fromUtf8(bytes)), bytes);
    }
    case QMetaType::QString: {
        const QString text = object.toString();
        return std::make_pair(maskedMarkup(text), text.toUtf8());
    }
    case QMetaType::QVariantMap:
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        const QByteArray original = QJsonDocument::fromVariant(object).toJson();
        const QByteArray masked = QJsonDocument::fromVariant(maskedValue(object)).toJson();
        return std::make_pair(QString::fromUtf8(masked), original);
    }
    default:
        return std::nullopt;
    }
}

QString dumpTarget(const QString& folder, const QString& name)
{
    QString target = folder + QLatin1Char('/') + name;
    const QFileInfo info(name);
    const QString extension = info.suffix().isEmpty() ? QStringLiteral("txt") : info.suffix();
    const QString stem = info.suffix().isEmpty() ? name : info.completeBaseName();
    for (int n = 1; n <= 100 && QFileInfo::exists(target); ++n)
        target = folder + QLatin1Char('/') + QStringLiteral("%1 %2.%3").arg(stem).arg(n).arg(extension);
    return target;
}

} // namespace

// --- Network and mail ----------------------------------------------------------------------------------

bool isInternetReachable()
{
    return Reachability::isInternetReachable();
}

QUrl mailtoLinkURL(const QString& address, const QString& subject, const QString& body)
{
    const QString link = QStringLiteral("mailto:%1?subject=%2&body=%3")
                             .arg(urlEncodedString(address.isNull() ? QStringLiteral("") : address),
                                  urlEncodedString(subject.isNull() ? QStringLiteral("") : subject),
                                  urlEncodedString(body.isNull() ? QStringLiteral("") : body));
    return QUrl::fromEncoded(link.toLatin1(), QUrl::StrictMode);
}

bool openMailtoLink(const QString& address, const QString& subject, const QString& body)
{
    return QDesktopServices::openUrl(mailtoLinkURL(address, subject, body));
}

QString helpDeskEmailAddress()
{
    return QStringLiteral("helpdesk@zolvan.ch");
}

std::optional<QByteArray> sendSynchronousRequest(const SynchronousRequest& request,
                                                 SynchronousResponse* response, ZVNError* error)
{
    return SynchronousRequestSender::current().sendSynchronousRequest(request, response, error);
}

// --- Files -----------------------------------------------------------------------------------------------

bool removeFileIfExists(const QString& path)
{
    return FileSystem::removeItem(path);
}

bool moveFileToTrash(const QString& path)
{
    QString error;
    if (FileSystem::moveToTrash(path, &error))
        return true;
    const QString name = QFileInfo(path).fileName();
    errorLogReport(
        QStringLiteral("Zolvan error: could not move %1 to the trash. The error is: %2").arg(name, error));
    if (FileSystem::removeItem(path, &error))
        return true;
    errorLogReport(QStringLiteral("Zolvan error: could not delete %1. The error is:\n%2").arg(name, error));
    return false;
}

bool moveFileToDesktop(const QString& path)
{
    QString error;
    QDir().mkpath(desktopPath());
    if (FileSystem::moveIntoFolder(path, desktopPath(), &error))
        return true;
    errorLogReport(QStringLiteral("Could not move the file %1 to the desktop, with error %2")
                       .arg(QFileInfo(path).fileName(), error));
    return false;
}

bool fileExistsAtPathIsDirectoryHasWrongCaseGetFoundPath(const QString& path, bool* isDirectory,
                                                         bool* hasWrongCase, QString* foundPath)
{
    const FileSystem::CaseLookup lookup = FileSystem::lookUpIgnoringCase(path);
    if (isDirectory)
        *isDirectory = lookup.isDirectory;
    if (hasWrongCase)
        *hasWrongCase = lookup.wrongCase;
    if (foundPath)
        *foundPath = lookup.foundPath;
    return lookup.exists;
}

QString firstCaseInsensitiveItemFoundInArray(const QString& name, const QStringList& names)
{
    return FileSystem::firstCaseInsensitiveItemFound(name, names);
}

// --- System ----------------------------------------------------------------------------------------------

int systemVersionMinor(const QString& productVersion)
{
    const QStringList parts = productVersion.split(QLatin1Char('.'));
    return parts.size() > 1 ? parts.at(1).toInt() : 0;
}

int systemVersionMinor()
{
    return systemVersionMinor(QSysInfo::productVersion());
}

QPageLayout a4PrintInfo()
{
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
}

void waitSeconds(double seconds)
{
    if (!(seconds > 0))
        return;
    QDeadlineTimer deadline(qint64(seconds * 1000));
    while (!deadline.hasExpired())
        QThread::msleep(qMin<qint64>(deadline.remainingTime(), 50));
}

QRectF rectCenteredInRect(const QSizeF& size, const QRectF& rect)
{
    const qreal x = rect.x() + std::floor((rect.width() - size.width()) / 2);
    const qreal y = rect.y() + std::floor((rect.height() - size.height()) / 2);
    return QRectF(QPointF(x, y), size);
}

QRectF rectExpandedBy(qreal amount, const QRectF& rect)
{
    return QRectF(rect.x() - amount / 2, rect.y() - amount / 2, rect.width() + amount,
                  rect.height() + amount);
}

double timeIntervalForDays(double days)
{
    return days * 60 * 60 * 24;
}

// --- Diagnostics -----------------------------------------------------------------------------------------

QString diagnosticsFolderPath()
{
    return ensureDirectoryAtPath(currentDatabasePath() + QStringLiteral("/Diagnostics"));
}

QString dumpObjectToDesktopFile(const QVariant& object, const QString& fileName)
{
    const QString name = pathSavyString(fileName.isEmpty() ? QStringLiteral("???") : fileName);
    const auto masked = maskedForm(object);
    if (!masked) {
        errorLogReport(QStringLiteral("%1 could not be written to the diagnostics folder").arg(name));
        return QString();
    }
    const QString folder = diagnosticsFolderPath();
    if (folder.isNull())
        return QString();
    const QString target = dumpTarget(folder, name);
    const QByteArray digest = QCryptographicHash::hash(masked->second, QCryptographicHash::Sha256).toHex();
    AtomicFile file(target);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(QStringLiteral("Zolvan diagnostics: %1, %2 bytes, SHA-256 %3\n"
                                  "Letters are shown as x and digits as 9.\n\n")
                       .arg(name)
                       .arg(masked->second.size())
                       .arg(QString::fromLatin1(digest))
                       .toUtf8());
        file.write(masked->first.toUtf8());
        if (file.commit())
            return target;
    }
    errorLogReport(QStringLiteral("%1 could not be written to the diagnostics folder: %2")
                       .arg(name, file.errorString()));
    return QString();
}
