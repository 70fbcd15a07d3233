#include "model/PaymentIdentifiers.h"

#include "foundation/ErrorLogBridge.h"
#include "foundation/PathUtilities.h"
#include "platform/AtomicFile.h"
#include "platform/FileSystem.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <algorithm>

namespace {

const char* const context = "-[PaymentIdentifiers extendLease]";

// The recorded lease; 0 when there is none or it cannot be read.
qint64 readLease(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    bool ok = false;
    const qint64 value = file.read(32).trimmed().toLongLong(&ok);
    return ok && value > 0 ? value : 0;
}

} // namespace

PaymentIdentifiers& PaymentIdentifiers::sharedPaymentIdentifiers()
{
    static PaymentIdentifiers shared(defaultStatePath());
    return shared;
}

QString PaymentIdentifiers::defaultStatePath()
{
    return QDir(applicationSupportFolderPath()).filePath(QStringLiteral("PaymentIdentifiersLease"));
}

PaymentIdentifiers::PaymentIdentifiers(const QString& statePath, Clock clock)
    : statePath_(statePath), clock_(std::move(clock))
{
    if (!clock_)
        clock_ = [] { return QDateTime::currentMSecsSinceEpoch(); };
}

QString PaymentIdentifiers::newInstructionId()
{
    return QStringLiteral("InstructionID") + stampForMSecs(nextStamp(lastInstruction_));
}

QString PaymentIdentifiers::newEndToEndId()
{
    return QStringLiteral("EndToEndID") + stampForMSecs(nextStamp(lastEndToEnd_));
}

QString PaymentIdentifiers::newMsgId()
{
    return QStringLiteral("MsgID") + stampForMSecs(nextStamp(lastMsg_));
}

QString PaymentIdentifiers::newPmtInfId()
{
    return QStringLiteral("PmtInfID") + stampForMSecs(nextStamp(lastPmtInf_));
}

QString PaymentIdentifiers::stampForMSecs(qint64 msecs)
{
    // UTC: local time repeats an hour every autumn, and the stamp must never repeat.
    // A file draws two stamps per payment: the digits are written here for the years from 1970 to 9999
    // (formatting them was a fifth of building a transaction), the calendar's arithmetic left to QDateTime
    // for any other moment.
    constexpr qint64 msecsPerDay = 86400000;
    constexpr qint64 firstMSecsOfYear10000 = Q_INT64_C(253402300800000);
    if (msecs < 0 || msecs >= firstMSecsOfYear10000) {
        const QDateTime moment = QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC);
        const QDate day = moment.date();
        const QTime time = moment.time();
        return QString::asprintf("%04d%02d%02d%02d%02d%02d%03d", day.year(), day.month(), day.day(),
                                 time.hour(), time.minute(), time.second(), time.msec());
    }
    // The calendar's own day arithmetic, without a time zone or a QDateTime (1970-01-01 is Julian day 2440588).
    const qint64 days = msecs / msecsPerDay;
    qint64 rest = msecs % msecsPerDay;
    int year = 0, month = 0, day = 0;
    QDate::fromJulianDay(days + 2440588).getDate(&year, &month, &day);
    const qint64 hour = rest / 3600000;
    rest %= 3600000;
    const qint64 minute = rest / 60000;
    rest %= 60000;
    const qint64 second = rest / 1000;
    const qint64 milli = rest % 1000;
    char16_t digits[17];
    const auto put = [&digits](int at, qint64 value, int width) {
        for (int i = at + width - 1; i >= at; --i) {
            digits[i] = char16_t(u'0' + value % 10);
            value /= 10;
        }
    };
    put(0, year, 4);
    put(4, month, 2);
    put(6, day, 2);
    put(8, hour, 2);
    put(10, minute, 2);
    put(12, second, 2);
    put(14, milli, 3);
    return QString(reinterpret_cast<const QChar*>(digits), 17);
}

qint64 PaymentIdentifiers::nextStamp(qint64& last)
{
    loadLease();
    qint64 stamp = std::max(clock_(), last + 1);
    if (stamp > lease_)
        extendLease(stamp);
    stamp = std::max(stamp, last + 1); // the lease may have moved `last` past another process's stamps
    last = stamp;
    return stamp;
}

void PaymentIdentifiers::loadLease()
{
    if (loaded_)
        return;
    loaded_ = true;
    if (statePath_.isEmpty())
        return;
    lease_ = readLease(statePath_);
    lastInstruction_ = std::max(lastInstruction_, lease_);
    lastEndToEnd_ = std::max(lastEndToEnd_, lease_);
    lastMsg_ = std::max(lastMsg_, lease_);
    lastPmtInf_ = std::max(lastPmtInf_, lease_);
}

void PaymentIdentifiers::extendLease(qint64 stamp)
{
    if (statePath_.isEmpty()) {
        lease_ = stamp + leaseMSecs;
        return;
    }
    FileSystem::makePath(QFileInfo(statePath_).absolutePath());
    QLockFile lock(statePath_ + QStringLiteral(".lock"));
    if (!lock.tryLock(2000))
        errorLogReport(QStringLiteral("The lock of the identifier lease could not be taken."),
                       QString::fromLatin1(context));
    // Another run may have leased stamps meanwhile: ours then start after its lease.
    const qint64 recorded = readLease(statePath_);
    if (recorded > lease_) {
        lastInstruction_ = std::max(lastInstruction_, recorded);
        lastEndToEnd_ = std::max(lastEndToEnd_, recorded);
        lastMsg_ = std::max(lastMsg_, recorded);
        lastPmtInf_ = std::max(lastPmtInf_, recorded);
        stamp = std::max(stamp, recorded + 1);
    }
    lease_ = stamp + leaseMSecs;
    AtomicFile file(statePath_);
    if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray::number(lease_)) < 0 || !file.commit())
        errorLogReport(QStringLiteral("The identifier lease could not be recorded: ") + file.errorString(),
                       QString::fromLatin1(context));
}
