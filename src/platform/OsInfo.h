// What the running system says about itself: the fields of os-release (distribution, version, codename),
// the Debian release it is built on (/etc/debian_version, also present on Debian's derivatives) and the
// kernel (uname). Reading never fails: missing files leave the fields empty. The parsers are public so that
// tests feed them texts.
#pragma once

#include <QString>
#include <QStringList>

struct OsInfo
{
    QString id;              // "debian", "ubuntu", ...
    QStringList idLike;      // the families the distribution follows ("debian")
    QString name;            // "Debian GNU/Linux"
    QString prettyName;      // "Debian GNU/Linux 12 (bookworm)"
    QString versionId;       // "12"; empty on testing and unstable
    QString versionCodename; // "bookworm"
    QString debianVersion;   // the text of /etc/debian_version: "12.11", "trixie/sid"; empty elsewhere
    QString kernelName;      // "Linux"
    QString kernelRelease;   // "6.1.0-18-amd64"
    QString machine;         // "x86_64"

    // The running system (os-release from /etc, else /usr/lib).
    static OsInfo current();
    // Fills the os-release fields from a file's text (KEY=value lines, values optionally quoted).
    void parseOsRelease(const QString& text);
};
