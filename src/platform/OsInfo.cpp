#include "platform/OsInfo.h"

#include <QFile>
#include <sys/utsname.h>

namespace {

QString readSmallFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.read(64 * 1024));
}

// A value of os-release: shell-like quoting with "..." or '...' and backslash escapes inside double quotes.
QString unquoted(QString value)
{
    value = value.trimmed();
    if (value.size() >= 2 && (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\'')) &&
        value.back() == value.front()) {
        const bool doubleQuoted = value.front() == QLatin1Char('"');
        value = value.mid(1, value.size() - 2);
        if (doubleQuoted) {
            QString out;
            for (qsizetype i = 0; i < value.size(); ++i) {
                if (value[i] == QLatin1Char('\\') && i + 1 < value.size())
                    ++i;
                out.append(value[i]);
            }
            value = out;
        }
    }
    return value;
}

} // namespace

void OsInfo::parseOsRelease(const QString& text)
{
    for (const QString& rawLine : text.split(QLatin1Char('\n'))) {
        const QString line = rawLine.trimmed();
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (line.startsWith(QLatin1Char('#')) || equals <= 0)
            continue;
        const QString key = line.left(equals);
        const QString value = unquoted(line.mid(equals + 1));
        if (key == QLatin1String("ID"))
            id = value;
        else if (key == QLatin1String("ID_LIKE"))
            idLike = value.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        else if (key == QLatin1String("NAME"))
            name = value;
        else if (key == QLatin1String("PRETTY_NAME"))
            prettyName = value;
        else if (key == QLatin1String("VERSION_ID"))
            versionId = value;
        else if (key == QLatin1String("VERSION_CODENAME"))
            versionCodename = value;
    }
}

OsInfo OsInfo::current()
{
    OsInfo info;
    QString release = readSmallFile(QStringLiteral("/etc/os-release"));
    if (release.isEmpty())
        release = readSmallFile(QStringLiteral("/usr/lib/os-release"));
    info.parseOsRelease(release);
    info.debianVersion = readSmallFile(QStringLiteral("/etc/debian_version")).trimmed();
    struct utsname names
    {
    };
    if (uname(&names) == 0) {
        info.kernelName = QString::fromLocal8Bit(names.sysname);
        info.kernelRelease = QString::fromLocal8Bit(names.release);
        info.machine = QString::fromLocal8Bit(names.machine);
    }
    return info;
}
