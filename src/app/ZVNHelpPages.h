// Where the Help menu leads. The help site's support pages and its frequently asked questions, in the
// interface language, exist only when the site's address is configured ("ServiceHosts.json", key
// "helpSiteAddress"): there is no default, so without it those two items are not offered at all. The
// handbook is the user's part of the application's README, built into it and shown without the network.
#pragma once

#include <QString>
#include <QUrl>

class ServiceHosts;

namespace ZVNHelpPages {

QString helpSiteKey();
// The language part of the addresses: "de", "fr", "it" or "en" (any other language reads as "en").
QString pageLanguage(const QString& languageCode);
// "<site>/<language>/support/" and "<site>/<language>/support/faqs/"; invalid when no site is configured.
QUrl helpPage(const ServiceHosts& hosts, const QString& languageCode);
QUrl faqPage(const ServiceHosts& hosts, const QString& languageCode);
// The handbook's text (Markdown); null when the build carries none.
QString handbookMarkdown();

} // namespace ZVNHelpPages
