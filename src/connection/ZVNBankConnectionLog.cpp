#include "connection/ZVNBankConnectionLog.h"

#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "connection/ZVNConnectionClock.h"
#include "connection/ZVNSecretMasker.h"
#include "database/ZVNDocumentsManager.h"
#include "foundation/ApplicationIdentity.h"
#include "foundation/DataTreePaths.h"
#include "foundation/DatabaseServicesProvider.h"
#include "foundation/Localization.h"
#include "platform/FileSystem.h"
#include "platform/AtomicFile.h"
#include "platform/DateFormat.h"
#include "platform/NotificationCenter.h"
#include "platform/PropertyList.h"
#include "platform/SharedFileGuard.h"

#include <QFile>
#include <QFileInfo>
#include <QMap>

namespace {

ZVNBankConnectionLog*& bankLogInstalled()
{
    static ZVNBankConnectionLog* log = nullptr;
    return log;
}

constexpr qint64 bankLogMaximumSharedBytes = qint64(64) << 20;

ZVNData* bankLogCurrentData()
{
    ZVNDocument* document = ZVNDocumentsManager::sharedDocumentsManager().currentDocument();
    return document ? &document->zvnData() : nullptr;
}

} // namespace

QString ZVNBankConnectionLog::Store::binderLog() const
{
    const ZVNData* data = bankLogCurrentData();
    return data ? data->log() : QString();
}

void ZVNBankConnectionLog::Store::setBinderLog(const QString& text)
{
    if (ZVNData* data = bankLogCurrentData())
        data->setLog(text);
}

QString ZVNBankConnectionLog::Store::binderName() const
{
    return DatabaseServicesProvider::current().currentDocumentNameDefinedInMainWindowWithoutExtension();
}

QString ZVNBankConnectionLog::Store::sharedLogPath() const
{
    return sharedBankLogsPath();
}

ZVNBankConnectionLog::ZVNBankConnectionLog(Store* store, QObject* parent)
    : QObject(parent), ownedStore_(store ? nullptr : std::make_unique<Store>()),
      store_(store ? store : ownedStore_.get()), version_(applicationVersion())
{
    NotificationCenter::defaultCenter().addObserver(QStringLiteral("ZVNShouldLogBankConnectionMessage"),
                                                    nullptr, this, [this](const Notification& notification) {
                                                        const QVariantMap info = notification.userInfo;
                                                        logBankMessageOfTypeForBank(
                                                            info.value(QStringLiteral("message")).toString(),
                                                            info.value(QStringLiteral("type")).toLongLong(),
                                                            info.value(QStringLiteral("bank")).toString());
                                                    });
}

ZVNBankConnectionLog::~ZVNBankConnectionLog()
{
    if (bankLogInstalled() == this)
        bankLogInstalled() = nullptr;
}

ZVNBankConnectionLog* ZVNBankConnectionLog::installed()
{
    return bankLogInstalled();
}

void ZVNBankConnectionLog::install(ZVNBankConnectionLog* log)
{
    bankLogInstalled() = log;
}

QString ZVNBankConnectionLog::logDateStamp(const QDateTime& moment)
{
    return DateFormat::format(moment, QStringLiteral("'['dd'.'MM'.'yyyy' 'HH':'mm':'ss']'"));
}

void ZVNBankConnectionLog::logBankMessageOfTypeForBank(const QString& message, qint64 type,
                                                       const QString& bank)
{
    const ZVNSecretMasker masker; // field names and headers: the connectors mask their own secrets first
    QString label = localizedMiscString(QStringLiteral("logType%1").arg(type));
    const QString stamp = logDateStamp(ZVNConnectionClock::now());
    const QString bankName = bank.isNull() ? QStringLiteral("") : bank;
    QString entry =
        zolVanVersionChanged()
            ? QStringLiteral("\nZolvan+ %1\n\n-   %2  %3  %4").arg(version_, bankName, stamp, label)
            : QStringLiteral("-   %1  %2  %3").arg(bankName, stamp, label);
    if (!message.isNull()) {
        const QString text = masker.masked(message);
        entry = type >= 29 && type <= 31 ? QStringLiteral("%1 %2").arg(entry, text)
                                         : QStringLiteral("%1\n%2").arg(entry, text);
    }
    appendToLog(entry);
    logMessageToSharedLog(entry);
}

void ZVNBankConnectionLog::appendToLog(const QString& entry)
{
    store_->setBinderLog(logStringLessThanAYearOld() + entry + QLatin1Char('\n'));
    emit logChanged();
}

QMap<QString, QString> ZVNBankConnectionLog::readSharedLog(const QString& path, QString* error)
{
    QMap<QString, QString> texts;
    QByteArray bytes;
    QString reason;
    const FileReading::Outcome read =
        FileReading::readAtMost(path, bankLogMaximumSharedBytes, &bytes, &reason);
    if (read == FileReading::Outcome::Missing)
        return texts;
    std::optional<PlistValue> value;
    if (read == FileReading::Outcome::Read)
        value = PropertyList::read(bytes, &reason);
    if (!value || !value->isDictionary()) {
        if (error)
            *error = reason.isEmpty() ? QStringLiteral("not a dictionary") : reason;
        return texts;
    }
    for (const auto& entry : value->entries()) {
        if (entry.second.isString())
            texts.insert(entry.first, entry.second.toString());
    }
    return texts;
}

bool ZVNBankConnectionLog::logMessageToSharedLog(const QString& entry, QString* error)
{
    if (entry.isNull())
        return true;
    const QString path = store_->sharedLogPath();
    if (path.isEmpty())
        return false;
    SharedFileGuard guard(path);
    if (!guard.held()) {
        if (error)
            *error = guard.errorString();
        return false;
    }
    QByteArray bytes;
    QString reason;
    const FileReading::Outcome read =
        FileReading::readAtMost(path, bankLogMaximumSharedBytes, &bytes, &reason);
    PlistValue texts = PlistValue::dictionary();
    if (read != FileReading::Outcome::Missing) {
        std::optional<PlistValue> value;
        if (read == FileReading::Outcome::Read)
            value = PropertyList::read(bytes, &reason);
        if (value && value->isDictionary()) {
            texts = *value;
        } else {
            // Never written over: the unreadable file goes aside for support, and a new one begins.
            const QString aside = FileSystem::moveUnreadableAside(path);
            if (aside.isNull()) {
                if (error)
                    *error = QStringLiteral("%1 cannot be read (%2) nor moved aside").arg(path, reason);
                return false;
            }
            movedAsidePath_ = aside;
        }
    }
    QString name = store_->binderName();
    if (name.isNull())
        name = QStringLiteral("");
    const QString old = texts.value(name).toString(QStringLiteral(""));
    texts.insert(name, old + QStringLiteral("\n\n") + entry);
    QString writeError;
    if (!PropertyList::writeFile(path, texts, PropertyList::Format::Xml, &writeError)) {
        if (error)
            *error = writeError;
        return false;
    }
    return true;
}

QString ZVNBankConnectionLog::logString()
{
    return logStringLessThanAYearOld();
}

std::optional<QDateTime> ZVNBankConnectionLog::dateInLogString(const QString& text)
{
    if (text.size() < 19)
        return std::nullopt;
    bool ok[6];
    const int day = text.mid(0, 2).toInt(&ok[0]);
    const int month = text.mid(3, 2).toInt(&ok[1]);
    const int year = text.mid(6, 4).toInt(&ok[2]);
    const int hour = text.mid(11, 2).toInt(&ok[3]);
    const int minute = text.mid(14, 2).toInt(&ok[4]);
    const int second = text.mid(17, 2).toInt(&ok[5]);
    for (bool b : ok) {
        if (!b)
            return std::nullopt;
    }
    const QDateTime moment(QDate(year, month, day), QTime(hour, minute, second));
    if (!moment.isValid())
        return std::nullopt;
    return moment;
}

std::optional<QDateTime> ZVNBankConnectionLog::dateInLogLine(const QString& line)
{
    const qsizetype open = line.indexOf(QLatin1Char('['));
    const qsizetype close = line.indexOf(QLatin1Char(']'));
    if (open < 0 || close < 0)
        return std::nullopt;
    const qsizetype distance = close - open;
    if (distance >= line.size() || distance <= 0)
        return std::nullopt;
    return dateInLogString(line.mid(open + 1, distance));
}

QString ZVNBankConnectionLog::logStringLessThanAYearOld()
{
    const QString log = store_->binderLog();
    if (log.isEmpty())
        return log.isNull() ? QStringLiteral("") : log;
    const QStringList lines = log.split(QLatin1Char('\n'));
    const QDateTime now = ZVNConnectionClock::now();
    int dated = 0;
    qsizetype position = 0;
    for (; position < lines.size(); ++position) {
        const std::optional<QDateTime> date = dateInLogLine(lines[position]);
        if (!date)
            continue;
        ++dated;
        if (date->secsTo(now) < secondsInOneYear())
            break;
    }
    if (position > 0 && dated >= 2) {
        // Back over the undated lines above, up to the nearest dated line: they belong to the old entry.
        qsizetype start = std::min(position, lines.size());
        while (start > 0 && !dateInLogLine(lines[start - 1]))
            --start;
        const QString kept = lines.mid(start).join(QLatin1Char('\n'));
        store_->setBinderLog(kept);
        return kept;
    }
    return log;
}

bool ZVNBankConnectionLog::zolVanVersionChanged()
{
    const QString log = logStringLessThanAYearOld();
    if (!log.contains(version_))
        return true;
    if (version_.toLower().contains(QLatin1Char('b')))
        return false;
    return log.contains(version_ + QLatin1Char('b'));
}

void ZVNBankConnectionLog::clearLog()
{
    store_->setBinderLog(QStringLiteral(""));
    emit logChanged();
}

bool ZVNBankConnectionLog::saveTextAs(const QString& text, const QString& path, QString* error)
{
    AtomicFile file(path);
    const QByteArray bytes = text.toUtf8();
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}
