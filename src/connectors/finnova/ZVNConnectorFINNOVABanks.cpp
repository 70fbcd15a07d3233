/*
 * Holds the constants of the FINNOVA banks and the connector's getters that answer from them. The
 * table is built once as a static list, and bankForCode hands out pointers into it, while a
 * connector keeps its own copy of the row it is constructed with. The row's hasAddress flag gates
 * the bank code, the full name, the base address and the pre-login notices, so a row without an
 * address behaves largely like a connector without a bank. The address getters form a chain: the
 * configured or placeholder base address gives the host, and the host gives the cookie domain. The
 * hardware key's texts depend on netKey alone.
 */
#include "connectors/finnova/ZVNConnectorFINNOVABanks.h"

#include "connection/ZVNDatesForRequests.h"
#include "connectors/finnova/ZVNConnectorFINNOVA.h"
#include "connectors/finnova/ZVNXMLParserFINNOVA.h"
#include "foundation/Localization.h"
#include "statements/mt940/MT940SwiftFileParser.h"

#include <QUrl>

// The language word must match exactly, case included; a language without an entry falls back to
// longName. For BCF, "french" gives "Banque Cantonale de Fribourg", while "german", "italian" and
// "english" give "Freiburger Kantonalbank".
QString ZVNFINNOVABank::longNameForLanguage(const QString& languageWord) const
{
    for (const auto& [language, name] : longNamesByLanguage) {
        if (language == languageWord)
            return name;
    }
    return longName;
}

namespace ZVNFINNOVABanks {

// The table is filled on the first call and is constant afterwards, so references and pointers to
// its rows stay valid until the program's static objects are destroyed.
const QList<ZVNFINNOVABank>& banks()
{
    static const QList<ZVNFINNOVABank> table = [] {
        QList<ZVNFINNOVABank> rows;
        // The reference returned points into the growing list, and the next append may move the
        // rows. Finish all changes to one row before adding another, as the code below does.
        const auto row = [&rows](const char* code, const char* bankName, const char* clearing, const QString& longName,
                                 ZVNFINNOVABank::Group group) -> ZVNFINNOVABank& {
            ZVNFINNOVABank bank;
            bank.code = QString::fromLatin1(code);
            bank.bankName = QString::fromLatin1(bankName);
            bank.clearing = QString::fromLatin1(clearing);
            bank.longName = longName;
            bank.group = group;
            // The key is derived from the code, for example "ZVNBCFInfoNumbersUDKey" for BCF.
            // Changing a code therefore also changes where the seen notices are looked up, and old
            // notices would be shown again unless the former key is set on the row.
            bank.infoNumbersKey = QStringLiteral("ZVN") + bank.code + QStringLiteral("InfoNumbersUDKey");
            // A reserved name that never resolves: the bank is unreachable until its host is configured.
            bank.defaultHost = bank.code.toLower() + QStringLiteral(".ebanking.invalid");
            rows.append(bank);
            return rows.last();
        };
        using Group = ZVNFINNOVABank::Group;
        const QString french = QStringLiteral("french");
        const QString german = QStringLiteral("german");
        const QString italian = QStringLiteral("italian");
        const QString english = QStringLiteral("english");

        // The code and the BANK identifier can differ: this bank is BCF for folders and logs but
        // is sent to the platform as FRKB.
        ZVNFINNOVABank& bcf = row("BCF", "FRKB", "768", QStringLiteral("Freiburger Kantonalbank"), Group::Finnova);
        bcf.longNamesByLanguage = {{french, QStringLiteral("Banque Cantonale de Fribourg")}};
        ZVNFINNOVABank& bcvs = row("BCVS", "BCVS", "765", QStringLiteral("Walliser Kantonalbank"), Group::Finnova);
        const QString valais = QStringLiteral("Banque Cantonale du Valais");
        bcvs.longNamesByLanguage = {{french, valais}, {german, valais}, {english, valais}};
        bcvs.titleRule = ZVNFINNOVABank::TitleRule::Valais;
        ZVNFINNOVABank& bcn =
            row("BCN", "BCN", "766", QStringLiteral("Banque Cantonale de Neuch\u00e2tel"), Group::Finnova);
        bcn.netKey = true;
        row("BCJ", "BCJU", "789", QStringLiteral("Banque Cantonale du Jura"), Group::Finnova);
        ZVNFINNOVABank& mb = row("MB", "MB", "8401", QStringLiteral("Migros Bank"), Group::Finnova);
        mb.longNamesByLanguage = {{french, QStringLiteral("Banque Migros")}, {italian, QStringLiteral("Banca Migros")}};
        mb.enablesPasswordChange = true;
        ZVNFINNOVABank& grkb =
            row("GRKB", "GRKB", "774", QStringLiteral("Graub\u00fcndner Kantonalbank"), Group::Finnova);
        // The key under which earlier versions kept this bank's seen notices.
        grkb.infoNumbersKey = QStringLiteral("ZVNGKBInfoNumbersUDKey");
        // BCGE has no address on the platform: no connection can be made with it.
        ZVNFINNOVABank& bcge = row("BCGE", "", "788", QString(), Group::Finnova);
        bcge.bankName = QString();
        // The same key as that of a connector constructed without a bank.
        bcge.infoNumbersKey = QStringLiteral("ZVNFINNOVAInfoNumbersUDKey");
        bcge.wantsInfos = false;
        bcge.hasAddress = false;
        bcge.defaultHost = QString();

        // For these banks one code serves both as system code and as BANK identifier. Their names
        // are read as UTF-8 because some hold characters beyond ASCII, so the narrow literals must
        // be compiled as UTF-8.
        const auto clientis = [&row](const char* code, const char* longName, const char* clearing) {
            row(code, code, clearing, QString::fromUtf8(longName), Group::Clientis);
        };
        clientis("CBO", "Clientis Bank Oberuzwil AG", "6935");
        clientis("RBM", "Clientis Regiobank M\u00e4nnedorf AG", "6828");
        clientis("EKA", "Ersparniskasse Affoltern i.E. AG", "6387");
        clientis("ZRB", "Clientis Z\u00fcrcher Regionalbank Genossenschaft", "6850");
        clientis("BIT", "Clientis Bank im Thal AG", "6434");
        clientis("BSB", "Clientis BS Bank Schaffhausen AG", "6858");
        clientis("BOA", "Clientis Bank Oberaargau", "6450");
        clientis("ZIM", "Bank Zimmerberg AG", "6824");
        clientis("BAT", "Clientis Bank Thur Genossenschaft", "6977");
        clientis("THA", "Clientis Spar- und Leihkasse Thayngen AG", "6866");
        clientis("ZLB", "Z\u00fcrcher Landbank AG", "6877");
        clientis("CEC", "Clientis Caisse d\u00b4Epargne CEC SA", "6240");
        clientis("CBT", "Clientis Bank Toggenburg AG", "6955");
        clientis("CKE", "Clientis Bank Aareland", "6575");
        clientis("SKO", "Clientis Sparkasse Oftringen Genossenschaft", "6428");
        clientis("EBS", "Clientis EB Entlebucher Bank AG", "6670");
        clientis("LKS", "Leihkasse Stammheim AG", "6875");
        clientis("VLH", "Hypo Voralberg Bank AG", "89117");
        clientis("BIZ", "Bank in Zuzwil AG", "6964");
        clientis("SPC", "Clientis Sparcassa 1816 Gen.", "6814");
        clientis("SSB", "Clientis Sparkasse Sense", "6186");
        clientis("EKS", "Ersparniskasse Schaffhausen AG", "6835");
        clientis("CCO", "Caisse d'Epargne de Cossonay", "6182");
        clientis("BBR", "Clientis Biene Bank im Rheintal Genossenschaft", "6980");
        clientis("BLK", "Bank Leerau Genossenschaft", "6588");
        return rows;
    }();
    return table;
}

// The comparison is case-sensitive, and an unknown code gives nullptr, which the caller must
// check. The pointer belongs to the table and must not be deleted.
const ZVNFINNOVABank* bankForCode(const QString& code)
{
    for (const ZVNFINNOVABank& bank : banks()) {
        if (bank.code == code)
            return &bank;
    }
    return nullptr;
}

// Example: "2024-01-31A-12-Steuer.pdf" loses its extension and its first ten characters, leaving
// "A-12-Steuer"; the text after the second "-" is "Steuer". The date characters are skipped by
// count and not checked.
QString valaisTitleWithFileName(const QString& fileName)
{
    // The bank's names: ten characters of date, then kind and number separated by "-", then the title.
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // Only the last extension is cut. A dot in first position does not count as one, so a name
    // such as ".pdf" stays whole instead of becoming empty.
    const QString name = dot > 0 ? fileName.left(dot) : fileName;
    if (name.size() <= 10)
        return name;
    const QString rest = name.mid(10);
    const qsizetype first = rest.indexOf(QLatin1Char('-'));
    if (first < 0)
        return rest;
    qsizetype second = rest.indexOf(QLatin1Char('-'), first + 1);
    if (second < 0)
        second = rest.size();
    // When nothing follows the second "-", or there is none, the whole rest is the title: "A-12"
    // stays "A-12", so that a title is not lost to an incomplete name.
    return second + 1 < rest.size() ? rest.mid(second + 1) : rest;
}

} // namespace ZVNFINNOVABanks

// Both flags are cleared explicitly, since they are what makes the getters below answer null or
// false.
ZVNConnectorFINNOVA::ZVNConnectorFINNOVA(QObject* parent) : ZVNConnector(parent)
{
    bank_.wantsInfos = false;
    bank_.hasAddress = false;
    bank_.infoNumbersKey = QStringLiteral("ZVNFINNOVAInfoNumbersUDKey");
}

ZVNConnectorFINNOVA::ZVNConnectorFINNOVA(const ZVNFINNOVABank& bank, QObject* parent)
    : ZVNConnector(parent), bank_(bank)
{
}

// Defined here and not in the header, because destroying the unique_ptr to ZVNDatesForRequests
// needs the complete type, which the header only declares.
ZVNConnectorFINNOVA::~ZVNConnectorFINNOVA() = default;

QString ZVNConnectorFINNOVA::bank() const
{
    return bank_.hasAddress ? bank_.code : QString();
}

// Depends on the identifier itself and not on hasAddress, unlike bank().
QString ZVNConnectorFINNOVA::bankName() const
{
    if (bank_.bankName.isEmpty()) {
        logEmptyImplementationIn("bankName");
        return QString();
    }
    return bank_.bankName;
}

QString ZVNConnectorFINNOVA::bankLong() const
{
    if (!bank_.hasAddress)
        return QString();
    return bank_.longNameForLanguage(language());
}

QString ZVNConnectorFINNOVA::baseURLStringProduction() const
{
    if (!bank_.hasAddress)
        return QString();
    return configuredBaseURLString(bank_.code, QStringLiteral("https://") + bank_.defaultHost + QLatin1Char('/'));
}

QString ZVNConnectorFINNOVA::baseURLString() const
{
    return baseURLStringProduction();
}

QString ZVNConnectorFINNOVA::domain() const
{
    return QUrl(baseURLString()).host();
}

// Without a host the list is empty, rather than holding one empty domain.
QStringList ZVNConnectorFINNOVA::cookiesDomains() const
{
    const QString host = domain();
    if (host.isEmpty())
        return {};
    return {host};
}

// A missing address is only logged; the key is returned all the same.
QString ZVNConnectorFINNOVA::infoNumbersKey() const
{
    if (!bank_.hasAddress)
        logEmptyImplementationIn("infoNumbersKey");
    return bank_.infoNumbersKey;
}

bool ZVNConnectorFINNOVA::wantsInfos() const
{
    return bank_.hasAddress && bank_.wantsInfos;
}

// Each call makes a new reader, owned by the caller.
std::unique_ptr<ZVNXMLParserFINNOVA> ZVNConnectorFINNOVA::xmlParserWithData(const QByteArray& data) const
{
    return std::make_unique<ZVNXMLParserFINNOVA>(data);
}

QString ZVNConnectorFINNOVA::accountInMT940(const QString& text)
{
    return MT940SwiftFileParser::accountInMT940(text);
}

QString ZVNConnectorFINNOVA::dongleName() const
{
    return bank_.netKey ? QString::fromLatin1(ZVNFINNOVABanks::netKeyName) : QString();
}

QString ZVNConnectorFINNOVA::donglePath() const
{
    return bank_.netKey ? QString::fromLatin1(ZVNFINNOVABanks::netKeyPath) : QString();
}

QString ZVNConnectorFINNOVA::noDongleMessage() const
{
    return bank_.netKey ? localizedMiscString(QStringLiteral("BCNNetKeyNotConnectedMessage")) : QString();
}

// Without a hardware key this label and the two launch error texts come from the base class,
// whereas the other key texts are null.
QString ZVNConnectorFINNOVA::connectsWithDongleCheckboxLabel() const
{
    return bank_.netKey ? localizedMiscString(QStringLiteral("dongleCheckboxLabelBCN"))
                        : ZVNConnector::connectsWithDongleCheckboxLabel();
}

QString ZVNConnectorFINNOVA::launchDongleErrorTitle() const
{
    return bank_.netKey ? localizedAlertString(QStringLiteral("536a")) : ZVNConnector::launchDongleErrorTitle();
}

QString ZVNConnectorFINNOVA::launchDongleErrorMessage() const
{
    return bank_.netKey ? localizedAlertString(QStringLiteral("536b")) : ZVNConnector::launchDongleErrorMessage();
}

QString ZVNConnectorFINNOVA::enterPinInDongleTitle() const
{
    return bank_.netKey ? localizedAlertString(QStringLiteral("317a")) : QString();
}

QString ZVNConnectorFINNOVA::enterPinInDongleMessage() const
{
    return bank_.netKey ? localizedAlertString(QStringLiteral("317b")) : QString();
}

// The choice is dropped and only logged, in keeping with wantsDongle(), which is always false.
void ZVNConnectorFINNOVA::storeWantsDongle(bool wants)
{
    (void)wants;
    logEmptyImplementationIn("storeWantsDongle");
}
