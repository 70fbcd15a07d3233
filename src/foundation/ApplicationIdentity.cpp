#include "foundation/ApplicationIdentity.h"

#include "foundation/ApplicationInfo.h"
#include "foundation/Localization.h"
#include "foundation/StringExtensions.h"

#include <QHash>
#include <QSysInfo>
#include <pwd.h>
#include <unistd.h>

QString applicationName()
{
    const QString name = ApplicationInfo::executableName();
    return name.isEmpty() ? QStringLiteral("Zolvan") : name;
}

QString applicationVersion()
{
    const QString version = ApplicationInfo::version();
    return version.isEmpty() ? QStringLiteral("Unknown") : version;
}

QString applicationNameAndVersion()
{
    return QStringLiteral("%1 %2").arg(applicationName(), applicationVersion());
}

QString updateDiskImageName()
{
    return QStringLiteral("Zolvan%1P.dmg").arg(justIntsFromString(applicationVersion()));
}

QString interfaceLanguageName()
{
    const QString word = localizedAccessString(QStringLiteral("language"));
    return word == QLatin1String("language") ? QStringLiteral("") : word;
}

QString languageCode()
{
    static const QHash<QString, QString> codes{{QStringLiteral("french"), QStringLiteral("fr")},
                                               {QStringLiteral("german"), QStringLiteral("de")},
                                               {QStringLiteral("italian"), QStringLiteral("it")},
                                               {QStringLiteral("english"), QStringLiteral("en")}};
    return codes.value(interfaceLanguageName(), QStringLiteral("de"));
}

void splitVersionString(const QString& version, QString* major, QString* minor, QString* patch, QString* beta)
{
    const QString zero = QStringLiteral("0");
    const QStringList parts = version.isNull() ? QStringList() : version.split(QLatin1Char('.'));
    auto part = [&](qsizetype i) { return i < parts.size() ? parts.at(i) : zero; };
    QString patchPart = part(2);
    QString betaPart = zero;
    if (parts.size() > 2) {
        const qsizetype b = patchPart.indexOf(QLatin1Char('b'), 0, Qt::CaseInsensitive);
        if (b >= 0) {
            betaPart = patchPart.mid(b);
            patchPart = patchPart.left(b);
        }
    }
    if (major)
        *major = part(0);
    if (minor)
        *minor = part(1);
    if (patch)
        *patch = patchPart;
    if (beta)
        *beta = betaPart;
}

QString loginUserName()
{
    QString user;
    if (const passwd* entry = getpwuid(geteuid()))
        user = QString::fromLocal8Bit(entry->pw_name);
    if (user.isEmpty())
        user = QString::fromLocal8Bit(qgetenv("USER"));
    return user;
}

QString hostName()
{
    return QSysInfo::machineHostName();
}

QString hostAndUserName()
{
    return QStringLiteral("%1-%2").arg(hostName(), loginUserName());
}

void debugLogObject(const QVariant& object)
{
    Q_UNUSED(object);
}
