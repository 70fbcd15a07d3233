#include "app/ZVNHelpPages.h"

#include "foundation/ServiceHosts.h"

#include <QFile>

namespace ZVNHelpPages {

namespace {

QUrl helpPagesOnSite(const ServiceHosts& hosts, const QString& path)
{
    const QUrl site = hosts.address(helpSiteKey());
    if (!site.isValid() || site.isEmpty())
        return {};
    QUrl page = site;
    QString base = site.path();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    page.setPath(base + path);
    return page;
}

} // namespace

QString helpSiteKey()
{
    return QStringLiteral("helpSiteAddress");
}

QString pageLanguage(const QString& languageCode)
{
    const QString code = languageCode.left(2).toLower();
    for (const char* known : {"de", "fr", "it"})
        if (code == QLatin1String(known))
            return code;
    return QStringLiteral("en");
}

QUrl helpPage(const ServiceHosts& hosts, const QString& languageCode)
{
    return helpPagesOnSite(hosts, QStringLiteral("/%1/support/").arg(pageLanguage(languageCode)));
}

QUrl faqPage(const ServiceHosts& hosts, const QString& languageCode)
{
    return helpPagesOnSite(hosts, QStringLiteral("/%1/support/faqs/").arg(pageLanguage(languageCode)));
}

QString handbookMarkdown()
{
    QFile file(QStringLiteral(":/handbook/Handbook.md"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

} // namespace ZVNHelpPages
