/*
 * Turns one row of a fixed bank table into the answers the shared CLX connector asks its subclass
 * for: address, cookie domains, paths, language, labels and login fields. The constructor copies
 * the row, and the overrides read that copy. fqdnProduction() takes the host from the
 * configuration or from the row's placeholder, while domain() and cookiesDomains() start from the
 * inherited fqdn(). Rows with contractSplitForm get their own form fields and labels; the others
 * fall back to the base class.
 */
#include "connectors/clx/ZVNConnectorCLXBanks.h"

#include "connectors/clx/ZVNXMLParserCLX.h"
#include "foundation/Localization.h"

#include <QUrl>

namespace ZVNCLXBanks {

const QList<ZVNCLXBank>& banks()
{
    // The paths are sent exactly as concatenated: BKB's and CLER's data and logout paths hold "//".
    static const QList<ZVNCLXBank> table = [] {
        QList<ZVNCLXBank> rows;
        // Returns a reference into the list so that a row can be adjusted after it is added. The
        // next append may move the rows, so use the reference before adding another one.
        const auto row = [&rows](const char* code, const char* name, const char* clearing, const char* authPath,
                                 const char* clientPath, ZVNCLXBank::Language language) -> ZVNCLXBank& {
            ZVNCLXBank bank;
            bank.code = QString::fromLatin1(code);
            bank.name = QString::fromLatin1(name);
            bank.clearing = QString::fromLatin1(clearing);
            bank.authenticationPath = QString::fromLatin1(authPath);
            bank.clientPath = QString::fromLatin1(clientPath);
            bank.language = language;
            // A reserved name that never resolves: the bank is unreachable until its host is configured.
            bank.defaultHost = bank.code.toLower() + QStringLiteral(".ebanking.invalid");
            rows.append(bank);
            return rows.last();
        };
        using Language = ZVNCLXBank::Language;
        row("BKB", "Basler Kantonalbank", "770", "/ebankingLogin/login", "/ebanking/", Language::GermanElseEnglish);
        row("AKB", "Argauer Kantonalbank", "761", "/ebankingLogin", "/akbClientCustomer/ibf", Language::Platform);
        row("KBSG", "St. Galler Kantonalbank AG", "781", "/login", "/sgkbClientCustomer/ibf", Language::AlwaysGerman);
        row("CLER", "Banque CLER", "8440", "/ebankingLogin/login", "/ebanking/", Language::Platform);
        ZVNCLXBank& raif = row("RAIF", "Raiffeisen", "80000", "", "", Language::Platform);
        raif.needsMatch = false;
        raif.cookiesOfSubdomains = false;
        raif.contractSplitForm = true;
        return rows;
    }();
    return table;
}

const ZVNCLXBank* bankForCode(const QString& code)
{
    // The code is compared with its case, so "akb" finds nothing. The pointer leads into the
    // static table; the caller must not delete it.
    for (const ZVNCLXBank& bank : banks()) {
        if (bank.code == code)
            return &bank;
    }
    return nullptr;
}

} // namespace ZVNCLXBanks

ZVNConnectorCLXBank::ZVNConnectorCLXBank(const ZVNCLXBank& bank, QObject* parent)
    : ZVNConnectorCLX(parent), bank_(bank)
{
}

QString ZVNConnectorCLXBank::bank() const
{
    return bank_.code;
}

QString ZVNConnectorCLXBank::bankLong() const
{
    return bank_.name;
}

QString ZVNConnectorCLXBank::fqdnProduction() const
{
    const QUrl address(configuredBaseURLString(bank_.code, QStringLiteral("https://") + bank_.defaultHost));
    if (address.host().isEmpty())
        return QString();
    return address.port() < 0 ? address.host() : address.host() + QLatin1Char(':') + QString::number(address.port());
}

QString ZVNConnectorCLXBank::domain() const
{
    // fqdn() may carry a port; parsing it as a URL again leaves the bare host that cookie domains
    // need.
    return QUrl(QStringLiteral("https://") + fqdn()).host();
}

QStringList ZVNConnectorCLXBank::cookiesDomains() const
{
    const QString host = domain();
    if (host.isEmpty())
        return {};
    return {bank_.cookiesOfSubdomains ? QLatin1Char('.') + host : host};
}

QString ZVNConnectorCLXBank::authenticationpathProduction() const
{
    return bank_.authenticationPath;
}

QString ZVNConnectorCLXBank::clientpathProduction() const
{
    return bank_.clientPath;
}

std::unique_ptr<ZVNXMLParserCLX> ZVNConnectorCLXBank::xmlParserWithData(const QByteArray& data) const
{
    return std::make_unique<ZVNXMLParserCLX>(data);
}

QString ZVNConnectorCLXBank::language() const
{
    // Platform leaves the switch, so the base class decides.
    switch (bank_.language) {
    case ZVNCLXBank::Language::GermanElseEnglish:
        return interfaceLanguageCode() == QLatin1String("de") ? QStringLiteral("de") : QStringLiteral("en");
    case ZVNCLXBank::Language::AlwaysGerman:
        return QStringLiteral("de");
    case ZVNCLXBank::Language::Platform:
        break;
    }
    return ZVNConnectorCLX::language();
}

bool ZVNConnectorCLXBank::needsMatch() const
{
    return bank_.needsMatch;
}

QString ZVNConnectorCLXBank::loginLabel() const
{
    return bank_.contractSplitForm ? localizedMiscString(QStringLiteral("loginLabel-RAIF"))
                                   : ZVNConnectorCLX::loginLabel();
}

QString ZVNConnectorCLXBank::passwordLabel() const
{
    return bank_.contractSplitForm ? localizedMiscString(QStringLiteral("passwordLabel-RAIF"))
                                   : ZVNConnectorCLX::passwordLabel();
}

ZVNConnectorCLX::FormFields ZVNConnectorCLXBank::authRequestPostData() const
{
    if (!bank_.contractSplitForm)
        return ZVNConnectorCLX::authRequestPostData();
    // PWD has to stay the last field, because the variant for the log masks the last one by
    // position.
    return {{QStringLiteral("lang"), language()},
            {QStringLiteral("CID_NUM"), cidNumInContract(loginID())},
            {QStringLiteral("CID_CLEAR"), cidClearInContract(loginID())},
            {QStringLiteral("PWD"), password()}};
}

ZVNConnectorCLX::FormFields ZVNConnectorCLXBank::authRequestPostDataPasswordStrippedForLog() const
{
    if (!bank_.contractSplitForm)
        return ZVNConnectorCLX::authRequestPostDataPasswordStrippedForLog();
    FormFields fields = authRequestPostData();
    // The fields come from the real request, so the log shows the same form. Only the last value
    // is replaced; a field added after PWD would be masked in its place.
    fields.last().second = QStringLiteral("***password***");
    return fields;
}

ZVNConnectorCLX::FormFields ZVNConnectorCLXBank::challengeRequestPostData() const
{
    if (!bank_.contractSplitForm)
        return ZVNConnectorCLX::challengeRequestPostData();
    // The split form sends the second factor alone, without repeating the contract or the
    // language.
    return {{QStringLiteral("TAN0"), secure()}};
}
