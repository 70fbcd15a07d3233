// The banks on the FINNOVA platform (six cantonal and regional banks, the 25 CLIENTIS banks and BCGE), as
// data: one row per bank with its code, the identifier it is sent as, its names by interface language,
// the preferences key of its seen pre-login information, its clearing and what it does beyond the
// platform. One connector class (ZVNConnectorFINNOVA) serves every row; each bank with an address is
// registered under its ZVNConnectorTable row name ("ZVNConnector" + code). BCGE has no address: it gets no
// connector, so no connection is offered for its accounts. A bank's host is configuration ("bank.<code>" in
// ServiceHosts.json), a placeholder that never resolves until configured.
#pragma once

#include <QList>
#include <QPair>
#include <QString>

struct ZVNFINNOVABank
{
    enum class Group {
        Finnova,  // a bank of its own on the platform
        Clientis, // a bank of the CLIENTIS group: its code is also what it is sent as
    };
    // How the title of an e-document comes from its file name.
    enum class TitleRule {
        Platform, // from the 14th character of the name without extension
        Valais,   // BCVS: see ZVNFINNOVABanks::valaisTitleWithFileName
    };
    QString code;     // the system's bank code: download folders, bank log, request dates
    QString bankName; // the identifier sent as BANK
    QString clearing;
    Group group = Group::Finnova;
    // The full name: the one given for the interface language word ("french", "german", "italian",
    // "english"), else longName.
    QString longName;
    QList<QPair<QString, QString>> longNamesByLanguage;
    QString infoNumbersKey;
    bool wantsInfos = true; // the pre-login information is asked for before the login
    bool enablesPasswordChange = false;
    bool netKey = false; // BCN's hardware key constants (never used for a login: the bank wants no key)
    TitleRule titleRule = TitleRule::Platform;
    bool hasAddress = true; // false for BCGE: no connection can be made with it
    // The placeholder host until one is configured.
    QString defaultHost;

    QString longNameForLanguage(const QString& languageWord) const;
};

namespace ZVNFINNOVABanks {
// Every bank of the family, BCGE included (32 rows).
const QList<ZVNFINNOVABank>& banks();
// The row of a bank code; null for none.
const ZVNFINNOVABank* bankForCode(const QString& code);
// BCVS's title of an e-document: the name without extension when it has at most 10 characters; else the
// rest R after its first 10 characters, and of R what follows the second "-" when something does, else R.
QString valaisTitleWithFileName(const QString& fileName);

// BCN's hardware key: the volume name (also the title of a server-display alert) and its program.
inline constexpr char netKeyName[] = "BCN-NETKEY";
inline constexpr char netKeyPath[] = "/Volumes/BCN-NETKEY/mac.app";
} // namespace ZVNFINNOVABanks
