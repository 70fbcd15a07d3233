/*
 * Picks the reader for a downloaded file and hands the entries it yields to a receiver. The
 * message type found in the file comes first, so an ISO 20022 statement is read as such even under
 * an unknown bank code; only then does the bank code choose from a fixed table. A conversion
 * checks the path, gets a reader in the interface language, parses once and passes entries on only
 * when the parse succeeded. Accounts the receiver cannot match are collected at the end.
 */
#include "statements/ZVNBankFilesToBankEntriesConverter.h"

#include "foundation/ApplicationIdentity.h"
#include "foundation/ZVNErrorsReporting.h"
#include "statements/iso20022/ZVNCamt053Parser.h"
#include "statements/iso20022/ZVNCamt054Parser.h"
#include "statements/iso20022/ZVNPain002Parser.h"
#include "statements/mt940/MT940SwiftFileParser.h"
#include "statements/mt940/MT940SwiftFileParserCS.h"
#include "statements/mt940/MT940SwiftFileParserZKB.h"
#include "statements/ofx/MT940SwiftFileParserUBS.h"
#include "statements/postfinance/MT940SwiftFileParserPF.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace {

using Maker = ZVNBankFilesToBankEntriesConverter::ReaderMaker;

// One row of the table: the code to match, the name that readerClassNameForBank answers and the
// function that builds the reader. The texts are literals or constants of this file, so the bare
// pointers stay valid for the whole run.
struct BankReader
{
    const char* bank;
    const char* className;
    Maker make; // null while the reader of that family is not part of the program
};

// These banks share MT940SwiftFileParser, which receives the class name it is to stand for. Making
// the name a template argument gives each bank a function with the same parameters as the other
// makers, so all fit the one table.
template <const char* Name>
std::unique_ptr<StatementReader> makeGeneric(const QString& path, const QString& language)
{
    return std::make_unique<MT940SwiftFileParser>(path, language, QString::fromLatin1(Name));
}

std::unique_ptr<StatementReader> makeCS(const QString& path, const QString& language)
{
    return std::make_unique<MT940SwiftFileParserCS>(path, language);
}

// The postal bank's reader takes no language: nothing it reads depends on it.
std::unique_ptr<StatementReader> makePF(const QString& path, const QString& language)
{
    Q_UNUSED(language);
    return std::make_unique<MT940SwiftFileParserPF>(path);
}

std::unique_ptr<StatementReader> makeUBS(const QString& path, const QString& language)
{
    return std::make_unique<MT940SwiftFileParserUBS>(path, language);
}

std::unique_ptr<StatementReader> makeZKB(const QString& path, const QString& language)
{
    return std::make_unique<MT940SwiftFileParserZKB>(path, language);
}

// Named arrays with static storage, because a string literal cannot be a template argument of
// makeGeneric.
constexpr char kRAIF[] = "MT940SwiftFileParserRAIF";
constexpr char kBCF[] = "MT940SwiftFileParserBCF";
constexpr char kBCVS[] = "MT940SwiftFileParserBCVS";
constexpr char kBCN[] = "MT940SwiftFileParserBCN";
constexpr char kBCGE[] = "MT940SwiftFileParserBCGE";
constexpr char kKBTG[] = "MT940SwiftFileParserKBTG";
constexpr char kGRKB[] = "MT940SwiftFileParserGRKB";
constexpr char kBCJ[] = "MT940SwiftFileParserBCJ";
constexpr char kMB[] = "MT940SwiftFileParserMB";
constexpr char kKBSG[] = "MT940SwiftFileParserKBSG";
constexpr char kAKB[] = "MT940SwiftFileParserAKB";
constexpr char kBKB[] = "MT940SwiftFileParserBKB";
constexpr char kCLER[] = "MT940SwiftFileParserCLER";
constexpr char kCLIENTIS[] = "MT940SwiftFileParserCLIENTIS";

// The readers by bank code, first match wins. "PF" reads the postal bank's XML statements, "UBS" OFX
// statements, the others MT940.
const BankReader bankReaders[] = {
    {"PF", "MT940SwiftFileParserPF", makePF},
    {"CS", "MT940SwiftFileParserCS", makeCS},
    {"RAIF", kRAIF, makeGeneric<kRAIF>},
    {"BCF", kBCF, makeGeneric<kBCF>},
    {"UBS", "MT940SwiftFileParserUBS", makeUBS},
    {"ZKB", "MT940SwiftFileParserZKB", makeZKB},
    {"BCVS", kBCVS, makeGeneric<kBCVS>},
    {"BCN", kBCN, makeGeneric<kBCN>},
    {"BCGE", kBCGE, makeGeneric<kBCGE>},
    {"KBTG", kKBTG, makeGeneric<kKBTG>},
    {"GRKB", kGRKB, makeGeneric<kGRKB>},
    {"BCJ", kBCJ, makeGeneric<kBCJ>},
    {"MB", kMB, makeGeneric<kMB>},
    {"KBSG", kKBSG, makeGeneric<kKBSG>},
    {"AKB", kAKB, makeGeneric<kAKB>},
    {"BKB", kBKB, makeGeneric<kBKB>},
    {"CLER", kCLER, makeGeneric<kCLER>},
};

// The comparison is exact, upper and lower case included, and an empty code finds nothing. The
// result points to static data, so callers may keep it and must not delete it.
const BankReader* bankReaderFor(const QString& bank)
{
    if (bank.isEmpty())
        return nullptr;
    for (const BankReader& reader : bankReaders)
        if (bank == QLatin1String(reader.bank))
            return &reader;
    // The banks of clientisBankCodes share this one row outside the table: "SSB" finds it, while
    // the code "CLIENTIS" itself finds nothing.
    static const BankReader clientis{"CLIENTIS", kCLIENTIS, makeGeneric<kCLIENTIS>};
    return ZVNBankFilesToBankEntriesConverter::clientisBankCodes().contains(bank) ? &clientis : nullptr;
}

// ISO 20022 files (pain.002, camt.053, camt.054) get their reader whatever the bank, by the message their
// root element names; pain.001 and other files go by the bank code.
std::unique_ptr<StatementReader> isoReaderForFile(const QString& path, const QString& bank)
{
    switch (ZVNISO20022Parser::isoTypeInDocumentAtPath(path)) {
    case 1:
        return std::make_unique<ZVNPain002Parser>(ZVNISO20022Parser::Source::xmlFilePath(path, bank));
    case 2:
        return std::make_unique<ZVNCamt053Parser>(ZVNISO20022Parser::Source::xmlFilePath(path, bank));
    case 3:
        return std::make_unique<ZVNCamt054Parser>(ZVNISO20022Parser::Source::xmlFilePath(path));
    default:
        return nullptr;
    }
}

} // namespace

const QStringList& ZVNBankFilesToBankEntriesConverter::clientisBankCodes()
{
    static const QStringList codes{
        QStringLiteral("VLH"), QStringLiteral("BIZ"), QStringLiteral("ZLB"), QStringLiteral("LKS"),
        QStringLiteral("EKS"), QStringLiteral("RBM"), QStringLiteral("ZIM"), QStringLiteral("BLK"),
        QStringLiteral("EKA"), QStringLiteral("CCO"), QStringLiteral("BBR"), QStringLiteral("BAT"),
        QStringLiteral("CBT"), QStringLiteral("CBO"), QStringLiteral("THA"), QStringLiteral("BSB"),
        QStringLiteral("ZRB"), QStringLiteral("SPC"), QStringLiteral("EBS"), QStringLiteral("CKE"),
        QStringLiteral("BOA"), QStringLiteral("BIT"), QStringLiteral("SKO"), QStringLiteral("CEC"),
        QStringLiteral("SSB")};
    return codes;
}

// Goes by the bank code alone, so for an ISO 20022 file the reader really made can be of another
// class. The answer is a null text when the code is unknown.
QString ZVNBankFilesToBankEntriesConverter::readerClassNameForBank(const QString& bank)
{
    const BankReader* reader = bankReaderFor(bank);
    return reader && reader->make ? QString::fromLatin1(reader->className) : QString();
}

std::unique_ptr<StatementReader> ZVNBankFilesToBankEntriesConverter::parserForFileAtPath(const QString& path,
                                                                                         const QString& bank)
{
    return parserForFileAtPath(path, bank, interfaceLanguageName());
}

std::unique_ptr<StatementReader>
ZVNBankFilesToBankEntriesConverter::parserForFileAtPath(const QString& path, const QString& bank,
                                                        const QString& language)
{
    // A FIFO, socket or device under a statement's name would keep every reader waiting: none is made.
    // (A missing path still gets its reader, which reports it; a folder is a postal bank delivery.)
    const QFileInfo info(path);
    // This has to stand before isoReaderForFile, which already looks into the file to find its
    // message type.
    if (info.exists() && !info.isFile() && !info.isDir()) {
        ZVNErrorsReporting::sharedErrorsReporting().reportErrorDescriptionContext(
            QStringLiteral("%1 is not a regular file: it is not read as a statement").arg(path),
            "+[ZVNBankFilesToBankEntriesConverter parserForFileAtPath:bank:]");
        return nullptr;
    }
    // A camt.053 file under "ZKB" therefore gets ZVNCamt053Parser and not the MT940 reader of that
    // bank.
    if (auto reader = isoReaderForFile(path, bank))
        return reader;
    const BankReader* reader = bankReaderFor(bank);
    if (!reader || !reader->make)
        return nullptr;
    return reader->make(path, language);
}

// A null zvnData is allowed: conversions then still parse and count the entries, but hand none on
// and note no unmatched accounts.
ZVNBankFilesToBankEntriesConverter::ZVNBankFilesToBankEntriesConverter(BankEntriesReceiver* zvnData,
                                                                       const QString& bank)
    : zvnData_(zvnData), bank_(bank)
{}

ZVNBankFilesToBankEntriesConverter::Conversion
ZVNBankFilesToBankEntriesConverter::convertFileAtPath(const QString& path)
{
    Conversion conversion;
    if (path.isNull())
        return conversion;
    // Only a regular file is opened: a FIFO would wait for a writer for ever.
    QFile file(path);
    // Stricter than parserForFileAtPath: a folder or a missing path ends here with an error
    // report, and open is not even tried.
    const bool regular = QFileInfo(path).isFile();
    if (!regular || !file.open(QIODevice::ReadOnly)) {
        ZVNErrorsReporting::sharedErrorsReporting().reportErrorDescriptionContext(
            QStringLiteral("Error reading an NSData object.\nThe path: %1\nThe error is:\n\n%2\n\n%3")
                .arg(path, regular ? file.errorString() : QStringLiteral("not a regular file"),
                     QStringLiteral("The file could not be opened.")),
            "-[ZVNBankFilesToBankEntriesConverter convertFileAtPath:]");
        return conversion;
    }
    // Opening was only a test that tells an unreadable file from one without a reader; the reader
    // is given the path, not this handle.
    file.close();
    auto reader = parserForFileAtPath(path, bank_);
    if (!reader) {
        conversion.status = Conversion::NoReader;
        return conversion;
    }
    // Entries read before the failure are dropped together with the reader, so the receiver gets
    // nothing from a refused file.
    if (!reader->parse()) {
        conversion.status = Conversion::Refused;
        return conversion;
    }
    conversion.status = Conversion::Read;
    // The list keeps the accounts in the order of their first entry, and the set keeps the lookup
    // quick in a file with many entries.
    QStringList seen;
    QSet<QString> seenSet;
    // The returned list lives until the loop ends and belongs to nobody else, so its entries can
    // be moved out.
    for (BankEntryRecord& entry : reader->takeBankEntries()) {
        // The account has to be noted before the entry is moved to the receiver below. Entries
        // without an account are still counted and passed on.
        if (!entry.account.isEmpty() && !seenSet.contains(entry.account)) {
            seenSet.insert(entry.account);
            seen << entry.account;
        }
        ++conversion.entries;
        if (zvnData_)
            zvnData_->addBankEntry(std::move(entry));
    }
    // Asked after all entries are delivered and once per account: entries for A, B and A ask about
    // A, then B. The list of unmatched accounts is not emptied here, so a second call adds to it.
    for (const QString& account : seen)
        if (zvnData_ && !zvnData_->couldFindBankConnectionAccount(account))
            notMatchedAccounts_ << account;
    return conversion;
}
