// The copies of the most recent payment files, kept for support (see ZVNPain001.h).
#include "paymentfiles/ZVNPain001.h"

#include "foundation/DataTreePaths.h"
#include "foundation/ErrorLogBridge.h"
#include "foundation/StringExtensions.h"
#include "model/Payment.h"
#include "platform/ArchiveValue.h"
#include "platform/AtomicFile.h"
#include "platform/FileSystem.h"
#include "platform/KeyedArchiver.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <algorithm>

namespace {

const QString kLastFiveStoreContext = QStringLiteral("-[ZVNPain001 storeFiveLastPain001Files:]");
const QString kLastFiveXMLFolder = QStringLiteral("XML");
const QString kLastFivePaymentsFolder = QStringLiteral("Payments");

// Writers run on several threads; trimming and writing one store is done by one at a time.
QMutex& lastFiveStoreMutex()
{
    static QMutex mutex;
    return mutex;
}

bool lastFiveWriteAtomically(const QString& path, const QByteArray& data, QString* error)
{
    AtomicFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

// Every entry of the folder, hidden ones included; the temporaries of an atomic save under way are not
// ours to count or remove.
QStringList lastFiveEntries(const QString& folder)
{
    QStringList names;
    for (const QString& name :
         QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        if (!AtomicFile::isTemporaryName(QFile::encodeName(name)))
            names.append(name);
    }
    return names;
}

void lastFiveRemoveEntry(const QString& path)
{
    const QFileInfo info(path);
    // A link is removed itself, never what it points to.
    if (info.isDir() && !info.isSymLink())
        QDir(path).removeRecursively();
    else
        QFile::remove(path);
}

// Keeps the newest four of the folder, so that with the new file it holds five.
void lastFiveTrimFolder(const QString& folder)
{
    const QStringList names = ZVNPain001::lastFivePain001FilesSorted(lastFiveEntries(folder));
    for (qsizetype i = 0; i + 4 < names.size(); ++i)
        lastFiveRemoveEntry(QDir(folder).filePath(names[i]));
}

} // namespace

QString ZVNPain001::lastFivePainsPath()
{
    return QDir(lastFivePaymentsUploadsFolderPath()).filePath(kLastFiveXMLFolder);
}

QString ZVNPain001::lastFivePaymentsPath()
{
    return QDir(lastFivePaymentsUploadsFolderPath()).filePath(kLastFivePaymentsFolder);
}

QString ZVNPain001::lastFilesBaseName() const
{
    QString name = fileName_.isEmpty() ? msgId_ : fileName_;
    name = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot > 0)
        name.truncate(dot);
    // The name is the caller's: it stays one component inside the store.
    name = pathSavyString(name);
    return name.isEmpty() ? pathSavyString(msgId_) : name;
}

QStringList ZVNPain001::lastFivePain001FilesSorted(const QStringList& names)
{
    return lastFivePain001FilesSorted(names, QDate::currentDate().year());
}

QStringList ZVNPain001::lastFivePain001FilesSorted(const QStringList& names, int currentYear)
{
    const qsizetype ubs = std::count_if(names.cbegin(), names.cend(), [](const QString& name) {
        return name.contains(QLatin1String("UBS"));
    });
    QStringList sorted = names;
    if (ubs == 0 || ubs == names.size()) {
        std::sort(sorted.begin(), sorted.end());
        return sorted;
    }
    QList<std::pair<QString, QString>> keyed;
    keyed.reserve(names.size());
    for (const QString& name : names) {
        QString key = name;
        if (name.contains(QLatin1String("UBS")) && name.size() >= 2 && name.at(1).isDigit()) {
            // The most recent year ending in the name's year digit, not later than this year.
            const int digit = name.at(1).digitValue();
            int year = currentYear - ((currentYear % 10 - digit + 10) % 10);
            key = QStringLiteral("A-%1%2").arg(year % 100, 2, 10, QLatin1Char('0')).arg(name.mid(2));
        }
        keyed.append({key, name});
    }
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    sorted.clear();
    for (const auto& entry : keyed)
        sorted.append(entry.second);
    return sorted;
}

void ZVNPain001::clearObsoleteLastFiveFiles()
{
    const QString root = lastFivePaymentsUploadsFolderPath();
    if (root.isNull())
        return;
    const QStringList entries = lastFiveEntries(root);
    if (entries.size() < 3)
        return;
    for (const QString& name : entries) {
        if (name != kLastFiveXMLFolder && name != kLastFivePaymentsFolder)
            lastFiveRemoveEntry(QDir(root).filePath(name));
    }
}

void ZVNPain001::storeFiveLastPain001Files(const QString& text) const
{
    QMutexLocker lock(&lastFiveStoreMutex());
    const QString root = lastFivePaymentsUploadsFolderPath();
    if (root.isNull()) {
        errorLogReport(QStringLiteral("No folder for the last payment files."), kLastFiveStoreContext);
        return;
    }
    const QString base = lastFilesBaseName();
    const QString xmlFolder = lastFivePainsPath();
    const QString paymentsFolder = lastFivePaymentsPath();

    auto array = ArchiveArray::make();
    array->items.reserve(size_t(payments_.size()));
    for (const std::shared_ptr<Payment>& payment : payments_)
        array->items.emplace_back(payment);
    QString error;
    const QByteArray archive = KeyedArchiver::archivedDataWithRootObject(ArchiveValue(array), &error);
    if (archive.isEmpty())
        errorLogReport(error, kLastFiveStoreContext);

    FileSystem::makePath(xmlFolder);
    FileSystem::makePath(paymentsFolder);

    if (lastFiveEntries(xmlFolder).size() >= 5) {
        clearObsoleteLastFiveFiles();
        lastFiveTrimFolder(xmlFolder);
    }
    if (!lastFiveWriteAtomically(QDir(xmlFolder).filePath(base + QStringLiteral(".xml")), text.toUtf8(),
                                 &error))
        errorLogReport(error, kLastFiveStoreContext);

    if (lastFiveEntries(paymentsFolder).size() >= 5)
        lastFiveTrimFolder(paymentsFolder);
    if (!archive.isEmpty() &&
        !lastFiveWriteAtomically(QDir(paymentsFolder).filePath(base + QStringLiteral(".ZVDrag")), archive,
                                 &error))
        errorLogReport(error, kLastFiveStoreContext);
}

bool ZVNPain001::storePain001FileForValidation(const QString& text) const
{
    const QString folder = paymentsUploadedNotValidatedFolderPath();
    QString error = QStringLiteral("No folder for payment files to validate.");
    if (!folder.isNull() &&
        lastFiveWriteAtomically(QDir(folder).filePath(pathSavyString(msgId_) + QStringLiteral(".xml")),
                                text.toUtf8(), &error))
        return true;
    errorLogReport(error, QStringLiteral("-[ZVNPain001 storePain001FileForValidation:]"));
    return false;
}
