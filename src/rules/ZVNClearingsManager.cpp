#include "rules/ZVNClearingsManager.h"

#include "foundation/PathUtilities.h"
#include "foundation/ServiceHosts.h"
#include "foundation/StringExtensions.h"
#include "platform/HttpSession.h"
#include "rules/AccountRules.h"
#include "rules/BankCapabilityTable.h"
#include "rules/CheckSum.h"
#include "rules/ClearingsConverter.h"
#include "rules/ClearingsPropertyLists.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QUuid>
#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <memory>

namespace {

const QString clearingsFileName = QStringLiteral("Clearings.plist");
const QString bicsFileName = QStringLiteral("Bics.plist");
const QString clearingHeadsFileName = QStringLiteral("ClearingHeads.plist");
const QString specialClearing = QStringLiteral("781");

QString filePath(const QString& folder, const QString& name)
{
    return folder == QLatin1String(":") ? QStringLiteral(":/") + name : QDir(folder).filePath(name);
}

ClearingEntry entryFromVariant(const QVariant& value)
{
    ClearingEntry entry;
    const QVariantMap map = value.toMap();
    for (auto it = map.begin(); it != map.end(); ++it)
        entry.insert(it.key(), it.value().toString().trimmed());
    return entry;
}

struct Tables
{
    std::optional<ClearingEntries> clearings;
    std::optional<QHash<QString, ClearingEntry>> bics;
    std::optional<QHash<QString, QString>> heads;
};

Tables readTables(const QString& folder)
{
    Tables tables;
    const std::optional<QVariant> clearings =
        ClearingsPropertyLists::readFile(filePath(folder, clearingsFileName));
    if (clearings && clearings->typeId() == QMetaType::QVariantList) {
        ClearingEntries list;
        const QVariantList items = clearings->toList();
        list.reserve(items.size());
        for (const QVariant& item : items)
            list.append(entryFromVariant(item));
        tables.clearings = std::move(list);
    }
    const std::optional<QVariant> bics = ClearingsPropertyLists::readFile(filePath(folder, bicsFileName));
    if (bics && bics->typeId() == QMetaType::QVariantMap) {
        QHash<QString, ClearingEntry> map;
        const QVariantMap items = bics->toMap();
        for (auto it = items.begin(); it != items.end(); ++it)
            map.insert(it.key(), entryFromVariant(it.value()));
        tables.bics = std::move(map);
    }
    const std::optional<QVariant> heads =
        ClearingsPropertyLists::readFile(filePath(folder, clearingHeadsFileName));
    if (heads && heads->typeId() == QMetaType::QVariantMap) {
        QHash<QString, QString> map;
        const QVariantMap items = heads->toMap();
        for (auto it = items.begin(); it != items.end(); ++it)
            map.insert(it.key(), it.value().toString().trimmed());
        tables.heads = std::move(map);
    }
    return tables;
}

// Places compare as plain texts; an entry without a place sorts first.
bool cityLessThan(const ClearingEntry& a, const ClearingEntry& b)
{
    const QString cityA = a.value(ClearingKeys::city);
    const QString cityB = b.value(ClearingKeys::city);
    if (cityA.isNull() || cityB.isNull())
        return cityA.isNull() && !cityB.isNull();
    return cityA.compare(cityB) < 0;
}

} // namespace

ZVNClearingsManager& ZVNClearingsManager::sharedClearingsManager()
{
    static const std::unique_ptr<ZVNClearingsManager> shared = loadPreferredDirectory();
    return *shared;
}

std::unique_ptr<ZVNClearingsManager> ZVNClearingsManager::loadPreferredDirectory()
{
    if (QFileInfo(installedDirectoryPath()).isDir()) {
        auto installed = std::make_unique<ZVNClearingsManager>(installedDirectoryPath());
        if (installed->isComplete())
            return installed;
    }
    return std::make_unique<ZVNClearingsManager>(QStringLiteral(":"));
}

ZVNClearingsManager::ZVNClearingsManager(const QString& folder) : m_sourceFolder(folder)
{
    Tables tables = readTables(folder);
    m_complete = tables.clearings && !tables.clearings->isEmpty() && tables.bics && tables.heads;
    m_allClearingsInfos = tables.clearings.value_or(ClearingEntries());
    m_bicsDatabase = tables.bics.value_or(QHash<QString, ClearingEntry>());
    m_clearingHeadsDatabase = tables.heads.value_or(QHash<QString, QString>());
    buildIndexes();
}

ZVNClearingsManager::ZVNClearingsManager(ClearingEntries allClearingsInfos,
                                         QHash<QString, ClearingEntry> bicsDatabase,
                                         QHash<QString, QString> clearingHeadsDatabase)
    : m_allClearingsInfos(std::move(allClearingsInfos)), m_bicsDatabase(std::move(bicsDatabase)),
      m_clearingHeadsDatabase(std::move(clearingHeadsDatabase))
{
    m_complete = !m_allClearingsInfos.isEmpty();
    buildIndexes();
}

void ZVNClearingsManager::buildIndexes()
{
    m_indexesByClearing.reserve(m_allClearingsInfos.size());
    for (qsizetype i = 0; i < m_allClearingsInfos.size(); ++i) {
        const ClearingEntry& entry = m_allClearingsInfos.at(i);
        m_indexesByClearing[entry.value(ClearingKeys::clearing)].append(i);
        const QString postAccount = entry.value(ClearingKeys::postAccount);
        if (!postAccount.isEmpty())
            m_indexesByPostAccount[postAccount].append(i);
    }
}

QString ZVNClearingsManager::installedDirectoryPath()
{
    return QDir(applicationSupportFolderPath()).filePath(QStringLiteral("BankDirectory"));
}

bool ZVNClearingsManager::isCompleteDirectory(const QString& folder)
{
    if (folder != QLatin1String(":") && !QFileInfo(folder).isDir())
        return false;
    return ZVNClearingsManager(folder).isComplete();
}

// Entries by clearing number.

ClearingEntries ZVNClearingsManager::entriesWithClearing(const QString& clearing) const
{
    ClearingEntries entries;
    if (clearing.isNull())
        return entries;
    const auto found = m_indexesByClearing.constFind(clearing);
    if (found == m_indexesByClearing.constEnd())
        return entries;
    entries.reserve(found->size());
    for (const qsizetype index : *found)
        entries.append(m_allClearingsInfos.at(index));
    return entries;
}

ClearingEntries ZVNClearingsManager::foundForClearing(const QString& clearing) const
{
    const auto cached = m_foundByClearing.constFind(clearing);
    if (cached != m_foundByClearing.constEnd())
        return *cached;
    if (!m_indexesByClearing.contains(clearing))
        return {};
    ClearingEntries entries = entriesWithClearing(clearing);
    // Under 781 the master file also lists banks taken over by the head office 781 under their own head.
    if (clearing == specialClearing) {
        entries.erase(std::remove_if(entries.begin(), entries.end(),
                                     [](const ClearingEntry& entry) {
                                         return entry.value(ClearingKeys::clearingHead) != specialClearing;
                                     }),
                      entries.end());
    }
    const ClearingEntries found = filteredByZip(entries);
    m_foundByClearing.insert(clearing, found);
    return found;
}

ClearingEntries ZVNClearingsManager::filteredByZip(const ClearingEntries& entries)
{
    ClearingEntries kept;
    QSet<QPair<QString, QString>> seen;
    for (const ClearingEntry& entry : entries) {
        const QString zip = entry.value(ClearingKeys::zip);
        if (zip.isNull())
            continue;
        const QString clearing = entry.value(ClearingKeys::clearing, QStringLiteral("?"));
        const QPair<QString, QString> key(clearing, zip);
        if (seen.contains(key))
            continue;
        seen.insert(key);
        kept.append(entry);
    }
    std::stable_sort(kept.begin(), kept.end(), cityLessThan);
    return kept;
}

bool ZVNClearingsManager::clearingExists(const QString& clearing) const
{
    return !foundForClearing(clearing).isEmpty();
}

bool ZVNClearingsManager::forUniqueClearingGetFoundClearingGetBankNameGetBankZipGetBankCityGetBic(
    const QString& clearing, bool* foundClearing, QString* bankName, QString* bankZip, QString* bankCity,
    QString* bic) const
{
    const ClearingEntries found = foundForClearing(clearing);
    const bool unique = found.size() == 1;
    if (foundClearing)
        *foundClearing = !found.isEmpty();
    const ClearingEntry entry = unique ? found.first() : ClearingEntry();
    if (bankName)
        *bankName = entry.value(ClearingKeys::bankShort);
    if (bankZip)
        *bankZip = entry.value(ClearingKeys::zip);
    if (bankCity)
        *bankCity = entry.value(ClearingKeys::city);
    if (bic)
        *bic = entry.value(ClearingKeys::bic);
    return unique;
}

std::optional<ClearingEntry> ZVNClearingsManager::firstFoundForClearingZip(const QString& clearing,
                                                                           const QString& zip) const
{
    if (clearing.isNull() || zip.isNull())
        return std::nullopt;
    const ClearingEntries found = foundForClearing(clearing);
    if (found.isEmpty())
        return std::nullopt;
    for (const ClearingEntry& entry : found) {
        if (entry.value(ClearingKeys::zip) == zip)
            return entry;
    }
    return found.first();
}

ClearingEntries ZVNClearingsManager::foundForClearingInIBANZip(const QString& clearing,
                                                               const QString& zip) const
{
    const ClearingEntries entries = entriesWithClearing(clearing);
    for (const ClearingEntry& entry : entries) {
        if (!zip.isNull() && entry.value(ClearingKeys::zip) == zip) {
            ClearingEntry match;
            match.insert(ClearingKeys::zip, zip);
            match.insert(ClearingKeys::clearing, clearing);
            match.insert(ClearingKeys::bank, entry.value(ClearingKeys::bank));
            match.insert(ClearingKeys::city, entry.value(ClearingKeys::city));
            return {match};
        }
    }
    return entries;
}

ClearingEntries ZVNClearingsManager::foundForValueTags(const QString& value, const QStringList& tags) const
{
    if (value.isNull())
        return {};
    if (tags.size() == 1 && tags.first() == ClearingKeys::clearing)
        return foundForClearing(value);
    ClearingEntries found;
    for (const ClearingEntry& entry : m_allClearingsInfos) {
        for (const QString& tag : tags) {
            if (entry.value(tag).contains(value, Qt::CaseInsensitive)) {
                found.append(entry);
                break;
            }
        }
    }
    if (found.isEmpty() && m_noMatchHandler)
        m_noMatchHandler();
    return filteredByZip(found);
}

ClearingEntries ZVNClearingsManager::banksWithClearingPostAccountCodingLineType(const QString& clearing,
                                                                                const QString& postAccount,
                                                                                int codingLineType) const
{
    ClearingEntries banks;
    if (!clearing.isEmpty()) {
        QString withoutZeros = clearing;
        while (withoutZeros.startsWith(QLatin1Char('0')))
            withoutZeros.remove(0, 1);
        for (ClearingEntry entry : entriesWithClearing(withoutZeros)) {
            entry.insert(ClearingKeys::postAccount,
                         stringWithPostAccountAllowedCharacters(entry.value(ClearingKeys::postAccount)));
            if (!banks.contains(entry))
                banks.append(entry);
        }
        return banks;
    }
    if (postAccount.isEmpty())
        return banks;
    const QString formatted = postAccountAsFormattedInDBWithCodingLineType(postAccount, codingLineType);
    for (const qsizetype index : m_indexesByPostAccount.value(formatted)) {
        const ClearingEntry& entry = m_allClearingsInfos.at(index);
        if (!banks.contains(entry))
            banks.append(entry);
    }
    return banks;
}

QString ZVNClearingsManager::postAccountAsFormattedInDBWithCodingLineType(const QString& postAccount,
                                                                          int codingLineType)
{
    if (codingLineType < 3 || codingLineType > 8 || postAccount.size() < 5)
        return postAccount;
    return CheckSum::postAccountAsFormattedOnSlip(postAccount);
}

// Single values.

std::optional<ClearingEntry>
ZVNClearingsManager::lastFoundForNormalizedClearing(const QString& clearing) const
{
    const ClearingEntries found = foundForClearing(clearing);
    if (found.isEmpty())
        return std::nullopt;
    return found.last();
}

QString ZVNClearingsManager::bankNameShortForClearing(const QString& clearing) const
{
    const std::optional<ClearingEntry> entry = lastFoundForNormalizedClearing(normalizedClearing(clearing));
    return entry ? entry->value(ClearingKeys::bankShort) : QString();
}

QString ZVNClearingsManager::bankNameForClearing(const QString& clearing) const
{
    std::optional<ClearingEntry> entry = lastFoundForNormalizedClearing(normalizedClearing(clearing));
    if (!entry)
        entry = lastFoundForNormalizedClearing(QString::number(clearingLongLongValue(clearing)));
    const QString name = entry ? entry->value(ClearingKeys::bank) : QString();
    return name.isNull() ? QStringLiteral("?") : name;
}

QString ZVNClearingsManager::bankZipForClearing(const QString& clearing) const
{
    const std::optional<ClearingEntry> entry = lastFoundForNormalizedClearing(normalizedClearing(clearing));
    return entry ? entry->value(ClearingKeys::zip) : QString();
}

QString ZVNClearingsManager::bankCityForClearing(const QString& clearing) const
{
    const std::optional<ClearingEntry> entry = lastFoundForNormalizedClearing(normalizedClearing(clearing));
    return entry ? entry->value(ClearingKeys::city) : QString();
}

QString ZVNClearingsManager::firstSixBankNameForClearing(const QString& clearing) const
{
    for (const ClearingEntry& entry : entriesWithClearing(normalizedClearing(clearing))) {
        const QString shortName = entry.value(ClearingKeys::bankShort);
        if (!shortName.isEmpty())
            return shortName;
    }
    return QString();
}

QString ZVNClearingsManager::clearingHeadForClearing(const QString& clearing) const
{
    const QString normalized = normalizedClearing(clearing);
    if (normalized == specialClearing)
        return specialClearing;
    return m_clearingHeadsDatabase.value(normalized);
}

QString ZVNClearingsManager::bicForClearing(const QString& clearing) const
{
    const QString head = clearingHeadForClearing(clearing);
    if (head.isNull())
        return QString();
    const auto office = m_bicsDatabase.constFind(head);
    if (office == m_bicsDatabase.constEnd())
        return QString();
    QString bic = office->value(ClearingKeys::bic);
    bic.remove(QLatin1Char('\n')).remove(QLatin1Char('\r')).remove(QLatin1Char(' '));
    // A head office without a BIC has none to give: an empty text would end up in a payment file.
    return bic.isEmpty() ? QString() : bic;
}

QString ZVNClearingsManager::bankNameShortInIBAN(const QString& iban) const
{
    if (iban.isNull())
        return QString();
    const QString institutionId = institutionIdOfIBAN(QString(iban).remove(QLatin1Char(' ')).toUpper());
    return institutionId.isNull() ? QString() : bankNameShortForClearing(institutionId);
}

QString ZVNClearingsManager::bankNameShortForIbanAsDirectory(const QString& iban) const
{
    const QString institutionId = institutionIdOfIBAN(iban);
    if (institutionId.isNull())
        return QString();
    return BankCapabilityTable::shared().codeForClearingHead(clearingHeadForClearing(institutionId));
}

int ZVNClearingsManager::connectionInterfaceIdentifierForClearing(const QString& clearing) const
{
    const auto found = m_indexesByClearing.constFind(clearing);
    if (clearing.isNull() || found == m_indexesByClearing.constEnd() || found->isEmpty())
        return -1;
    const ClearingEntry& entry = m_allClearingsInfos.at(found->first());
    QString key = entry.value(ClearingKeys::bankGroup);
    const QString head = entry.value(ClearingKeys::clearingHead);
    // Members of these groups connect through their head office.
    if ((key == QLatin1String("06") || key == QLatin1String("07") || key == QLatin1String("08")) &&
        !head.isEmpty())
        key = head;
    if (clearing == specialClearing)
        key = specialClearing;
    return BankCapabilityTable::shared().connectionInterfaceIdentifierForBankGroup(key);
}

// Logos.

QString ZVNClearingsManager::logoNameForClearing(const QString& clearing)
{
    return QStringLiteral("bankLogo-%1").arg(normalizedClearing(clearing));
}

QString ZVNClearingsManager::sharedLogoNameForClearing(const QString& clearing) const
{
    const QString head = clearingHeadForClearing(clearing);
    return logoNameForClearing(head.isNull() ? QStringLiteral("0") : head);
}

// The master-file layout and the rebuild.

QStringList ZVNClearingsManager::rangesArray()
{
    return ClearingsConverter::rangesArray();
}

QStringList ZVNClearingsManager::arrayWithLineString(const QString& line)
{
    return ClearingsConverter::arrayWithLineString(line);
}

QUrl ZVNClearingsManager::bankMasterFileURL()
{
    QUrl host = ServiceHosts::load().address(bankMasterFileHostKey());
    if (!host.isValid())
        host = QUrl(QStringLiteral("https://www.six-group.com"));
    return HttpRequest::urlWithPathSegments(host, {QStringLiteral("dam"), QStringLiteral("downloads"),
                                                   QStringLiteral("bc-bank-master"),
                                                   QStringLiteral("bcbankenstamm")});
}

void ZVNClearingsManager::updateClearingsAndBics(UpdateCompletion completion)
{
    // The session lives until its one exchange has ended.
    auto* session = new HttpSession(QCoreApplication::instance());
    downloadAndInstallDirectory(*session, bankMasterFileURL(), installedDirectoryPath(),
                                minimumMasterFileEntries,
                                [session, completion](bool installed, const QString& error) {
                                    session->deleteLater();
                                    if (completion)
                                        completion(installed, error);
                                });
}

void ZVNClearingsManager::downloadAndInstallDirectory(HttpSession& session, const QUrl& url,
                                                      const QString& targetFolder, int minimumEntries,
                                                      UpdateCompletion completion)
{
    session.send(HttpRequest::get(url), [url, targetFolder, minimumEntries,
                                         completion](const HttpResponse& response) {
        QString error;
        bool installed = false;
        if (!response.ok())
            error = QStringLiteral("the bank master file could not be downloaded from %1: %2")
                        .arg(url.toString(QUrl::RemoveQuery), response.errorString);
        else if (response.status != 200 || response.body.isEmpty())
            error =
                QStringLiteral("the bank master file could not be downloaded from %1: status %2, %3 bytes")
                    .arg(url.toString(QUrl::RemoveQuery))
                    .arg(response.status)
                    .arg(response.body.size());
        else
            installed =
                installDirectoryFromMasterFile(response.body, {}, targetFolder, minimumEntries, &error);
        if (completion)
            completion(installed, error);
    });
}

bool ZVNClearingsManager::updateClearingsAndBicsFromFile(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("cannot read the bank master file %1: %2").arg(path, file.errorString());
        return false;
    }
    return installDirectoryFromMasterFile(file.readAll(), {}, installedDirectoryPath(),
                                          minimumMasterFileEntries, error);
}

bool ZVNClearingsManager::installDirectoryFromMasterFile(const QByteArray& masterFile,
                                                         const QList<QByteArray>& currentDirectories,
                                                         const QString& targetFolder, int minimumEntries,
                                                         QString* error)
{
    auto fail = [error](const QString& reason) {
        if (error)
            *error = reason;
        return false;
    };
    ClearingsConverter converter;
    QString readError;
    if (!converter.readMasterFile(masterFile, &readError))
        return fail(readError);
    if (converter.endsInsideLine())
        return fail(QStringLiteral("the bank master file ends inside a line: it is incomplete"));
    const int entryCount = static_cast<int>(converter.entries().size());
    if (entryCount == 0 || entryCount < minimumEntries)
        return fail(QStringLiteral("the bank master file gives %1 entries, fewer than the %2 expected")
                        .arg(entryCount)
                        .arg(minimumEntries));
    for (const QByteArray& json : currentDirectories) {
        QString reason;
        if (!converter.applyCurrentDirectory(json, &reason))
            return fail(reason);
    }

    // Everything goes into a fresh folder first; the directory in use changes only by renaming folders.
    const QFileInfo target(targetFolder);
    const QString parent = target.absolutePath();
    const QString unique = QUuid::createUuid().toString(QUuid::Id128);
    const QString fresh = QDir(parent).filePath(target.fileName() + QStringLiteral(".new-") + unique);
    const QString previous = QDir(parent).filePath(target.fileName() + QStringLiteral(".old-") + unique);
    // Folders left by an interrupted rebuild go first.
    const QDir parentDir(parent);
    const QStringList leftovers = parentDir.entryList(
        {target.fileName() + QStringLiteral(".new-*"), target.fileName() + QStringLiteral(".old-*")},
        QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString& leftover : leftovers)
        QDir(parentDir.filePath(leftover)).removeRecursively();
    QString reason;
    if (!converter.writeToFolder(fresh, &reason) || !isCompleteDirectory(fresh)) {
        QDir(fresh).removeRecursively();
        return fail(reason.isEmpty() ? QStringLiteral("the rebuilt bank directory cannot be read back")
                                     : reason);
    }
    // Swap in one step where the file system can; else move the old folder aside first (a crash between
    // the two renames leaves no rebuilt directory, and the shipped one is read).
    const QByteArray freshPath = QFile::encodeName(fresh);
    const QByteArray targetPath = QFile::encodeName(target.absoluteFilePath());
    const bool hadPrevious = QFileInfo::exists(target.absoluteFilePath());
    if (hadPrevious &&
        renameat2(AT_FDCWD, freshPath.constData(), AT_FDCWD, targetPath.constData(), RENAME_EXCHANGE) == 0) {
        QDir(fresh).removeRecursively();
        return true;
    }
    if (hadPrevious && !QDir().rename(target.absoluteFilePath(), previous)) {
        QDir(fresh).removeRecursively();
        return fail(QStringLiteral("cannot move the previous bank directory aside"));
    }
    if (!QDir().rename(fresh, target.absoluteFilePath())) {
        if (hadPrevious)
            QDir().rename(previous, target.absoluteFilePath());
        QDir(fresh).removeRecursively();
        return fail(QStringLiteral("cannot install the rebuilt bank directory"));
    }
    if (hadPrevious)
        QDir(previous).removeRecursively();
    return true;
}
