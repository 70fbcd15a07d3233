// The five banks on the CLX platform, as data: one row per bank with its code, name, clearing, paths,
// language rule and login form, and one connector class serving every row. Each bank is registered under
// its connector class name ("ZVNConnector" + code, a row of ZVNConnectorTable); its host is configuration
// ("bank.<code>" in ServiceHosts.json), a placeholder until configured.
#pragma once

#include "connectors/clx/ZVNConnectorCLX.h"

#include <QList>
#include <QString>

struct ZVNCLXBank
{
    enum class Language {
        Platform,       // the platform's rule
        GermanElseEnglish, // "de" when the interface is German, else "en"
        AlwaysGerman,   // "de"
    };
    QString code;
    QString name;
    QString clearing;
    QString authenticationPath;
    QString clientPath;
    Language language = Language::Platform;
    bool needsMatch = true;
    // Cookies of the host's subdomains too (the host preceded by a point), or of the host alone.
    bool cookiesOfSubdomains = true;
    // The login form with the contract split in two fields (CID_NUM, CID_CLEAR, PWD, TAN0).
    bool contractSplitForm = false;
    // The placeholder host until one is configured.
    QString defaultHost;
};

namespace ZVNCLXBanks {
// BKB, AKB, KBSG, CLER, RAIF.
const QList<ZVNCLXBank>& banks();
// The row of a bank code; null for none.
const ZVNCLXBank* bankForCode(const QString& code);
} // namespace ZVNCLXBanks

class ZVNConnectorCLXBank : public ZVNConnectorCLX
{
    Q_OBJECT

public:
    explicit ZVNConnectorCLXBank(const ZVNCLXBank& bank, QObject* parent = nullptr);
    const ZVNCLXBank& clxBank() const { return bank_; }

    QString bank() const override;
    QString bankLong() const override;
    QString domain() const override;
    QStringList cookiesDomains() const override;
    QString fqdnProduction() const override;
    QString authenticationpathProduction() const override;
    QString clientpathProduction() const override;
    std::unique_ptr<ZVNXMLParserCLX> xmlParserWithData(const QByteArray& data) const override;
    QString language() const override;
    bool needsMatch() const override;
    bool mayLog() const override { return false; }
    bool wantsCamt053Downloads() const override { return false; }
    QString loginLabel() const override;
    QString passwordLabel() const override;
    FormFields authRequestPostData() const override;
    FormFields authRequestPostDataPasswordStrippedForLog() const override;
    FormFields challengeRequestPostData() const override;

private:
    ZVNCLXBank bank_;
};
