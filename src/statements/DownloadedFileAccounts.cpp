#include "statements/DownloadedFileAccounts.h"

#include "foundation/DataTreePaths.h"
#include "foundation/Localization.h"
#include "model/MyAccountBankTables.h"
#include "platform/FileReading.h"
#include "platform/PdfDocument.h"
#include "platform/TextEncoding.h"
#include "rules/AccountRules.h"
#include "statements/iso20022/ZVNCamt053Parser.h"
#include "statements/mt940/MT940SwiftFileParser.h"
#include "statements/mt940/MT940SwiftFileParserCS.h"
#include "statements/ofx/MT940SwiftFileParserUBS.h"
#include "statements/postfinance/MT940SwiftFileParserPF.h"

#include <QDir>
#include <QFileInfo>

namespace {

// The right edge of an A4 page in points: the band right of "IBAN" reaches to it.
constexpr double downloadedAccountsPageRightEdge = 595.0;
// The width of the band right of "IBAN" on a postal bank document.
constexpr double downloadedAccountsPostFinanceBandWidth = 290.0;
// Statement files are read whole as text to look for a camt.053 or postal bank account; larger files are no
// statement of ours.
constexpr qint64 downloadedAccountsMaxTextBytes = qint64(256) * 1024 * 1024;
// The length of a Swiss IBAN.
constexpr int downloadedAccountsSwissIbanLength = 21;

// A text read from a file as an IBAN the tree may use: blanks removed, upper case, and valid.
QString downloadedAccountsValidIBAN(const QString& text)
{
    if (text.isEmpty())
        return QString();
    QString iban = text.simplified().remove(QLatin1Char(' ')).toUpper();
    return isValidIBAN(iban) ? iban : QString();
}

// An account found in an MT940 or OFX file as an IBAN: the own account it names, else the account line
// itself when it is an IBAN (a statement of an account not, or not yet, among the own accounts).
QString downloadedAccountsIBANOfAccount(const QString& account)
{
    if (account.trimmed().isEmpty())
        return QString();
    const QString own = downloadedAccountsValidIBAN(myIBANForAccount(account.trimmed(), QString()));
    return own.isNull() ? downloadedAccountsValidIBAN(account) : own;
}

bool downloadedAccountsIsXmlName(const QString& name)
{
    return name.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive) &&
           name != QLatin1String("digitalSignature.xml");
}

QString downloadedAccountsIBANOfPostFinanceFolder(const QString& folder)
{
    const QStringList names =
        QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name);
    for (const QString& name : names) {
        if (!downloadedAccountsIsXmlName(name))
            continue;
        const QString text = MT940SwiftFileParserPF::stringToParseAtPath(folder + QLatin1Char('/') + name);
        if (text.isNull())
            continue;
        const QString iban = downloadedAccountsValidIBAN(MT940SwiftFileParserPF::IBANInMT940(text));
        if (!iban.isNull())
            return iban;
    }
    return QString();
}

// The first 21 letters and digits of the text (upper case, anything else skipped) when they form a Swiss
// IBAN.
QString downloadedAccountsSwissIBANInText(const QString& text)
{
    QString collected;
    for (const QChar c : text) {
        const QChar upper = c.toUpper();
        if ((upper >= QLatin1Char('A') && upper <= QLatin1Char('Z')) ||
            (upper >= QLatin1Char('0') && upper <= QLatin1Char('9')))
            collected.append(upper);
        if (collected.size() == downloadedAccountsSwissIbanLength)
            return isSwissIBAN(collected) ? collected : QString();
    }
    return QString();
}

QString downloadedAccountsTrimmedWithoutBlanks(const QString& text)
{
    return text.trimmed().remove(QLatin1Char(' '));
}

// The text of the band right of a match, `width` points wide (to the page's right edge when negative).
QString downloadedAccountsBandRightOf(const PdfDocument& pdf, const PdfDocument::Match& match, double width)
{
    const double left = match.bounds.right();
    const double bandWidth = width < 0 ? downloadedAccountsPageRightEdge - left : width;
    return pdf.textInRect(match.page, QRectF(left, match.bounds.top(), bandWidth, match.bounds.height()));
}

QString downloadedAccountsIBANRightOfLabel(const PdfDocument& pdf, double width)
{
    const auto label = pdf.findFirst(QStringLiteral("IBAN"));
    if (!label)
        return QString();
    return downloadedAccountsSwissIBANInText(
        downloadedAccountsTrimmedWithoutBlanks(downloadedAccountsBandRightOf(pdf, *label, width)));
}

} // namespace

QString ibanOfStatementFile(const QString& path)
{
    if (path.isEmpty())
        return QString();
    const QFileInfo info(path);
    if (!info.exists())
        return QString();
    if (info.isDir())
        return downloadedAccountsIBANOfPostFinanceFolder(path);

    const QString mt940 = MT940SwiftFileParser::stringToParseAtPath(path);
    if (!mt940.isNull()) {
        QString iban = downloadedAccountsIBANOfAccount(MT940SwiftFileParser::accountInMT940(mt940));
        if (iban.isNull())
            iban = downloadedAccountsIBANOfAccount(MT940SwiftFileParserCS::accountInMT940(mt940));
        if (!iban.isNull())
            return iban;
    }
    const QString ofx = MT940SwiftFileParserUBS::stringToParseAtPath(path);
    if (!ofx.isNull()) {
        const QString iban = downloadedAccountsIBANOfAccount(MT940SwiftFileParserUBS::accountInMT940(ofx));
        if (!iban.isNull())
            return iban;
    }

    QByteArray bytes;
    if (FileReading::readAtMost(path, downloadedAccountsMaxTextBytes, &bytes) != FileReading::Outcome::Read)
        return QString();
    const std::optional<QString> text = TextEncoding::decode(bytes, TextEncoding::Encoding::UTF8);
    if (!text)
        return QString();
    const QString camt = downloadedAccountsValidIBAN(ZVNCamt053Parser::ibanInCamt053(*text));
    if (!camt.isNull())
        return camt;
    const QString postFinance = MT940SwiftFileParserPF::stringToParseAtPath(path);
    return postFinance.isNull()
               ? QString()
               : downloadedAccountsValidIBAN(MT940SwiftFileParserPF::IBANInMT940(postFinance));
}

QString ibanFromAccountFolderFiles(const QString& folder)
{
    if (folder.isEmpty())
        return QString();
    const bool inEDocuments = !folderNameBelow(folder, eDocumentsFolderName()).isNull();
    const bool inDownloads = !folderNameBelow(folder, downloadsFolderName()).isNull();
    if (!inEDocuments && !inDownloads)
        return QString();
    // A link is no statement or document of the folder: what it points to may lie outside the database.
    QStringList names =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    names.sort();
    for (auto it = names.crbegin(); it != names.crend(); ++it) {
        if (*it == QLatin1String(".DS_Store"))
            continue;
        const QString item = folder + QLatin1Char('/') + *it;
        const QString iban = inEDocuments ? ibanInEDocumentPDF(item) : ibanOfStatementFile(item);
        if (!iban.isNull())
            return iban;
    }
    return QString();
}

QString ibanInEDocumentPDF(const QString& path)
{
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return QString();
    const QString bank = folderNameBelow(path, eDocumentsFolderName());
    if (bank.isNull())
        return QString();
    return bank == QLatin1String("PF") ? ibanInPostFinancePDF(path) : ibanInPDF(path);
}

QString ibanInPDF(const QString& path)
{
    const auto pdf = PdfDocument::open(path);
    return pdf ? downloadedAccountsIBANRightOfLabel(*pdf, -1) : QString();
}

QString ibanInPostFinancePDF(const QString& path)
{
    const auto pdf = PdfDocument::open(path);
    if (!pdf)
        return QString();
    // The text right of "IBAN" is taken only when it is an IBAN: it names a folder.
    const QString iban = downloadedAccountsIBANRightOfLabel(*pdf, downloadedAccountsPostFinanceBandWidth);
    if (!iban.isNull())
        return iban;
    for (const auto& [accountLabel, dateLabel] : postFinanceEDocumentsLabels()) {
        const auto account = pdf->findFirst(accountLabel);
        const auto date = pdf->findFirst(dateLabel);
        if (!account || !date)
            continue;
        const double width = date->bounds.left() - account->bounds.right();
        if (width <= 0)
            continue;
        const QString text =
            downloadedAccountsTrimmedWithoutBlanks(downloadedAccountsBandRightOf(*pdf, *account, width));
        const QString result = downloadedAccountsValidIBAN(ibanForPostalAccount(text));
        if (!result.isNull())
            return result;
    }
    return QString();
}

QString ibanAndBankInPDF(const QString& path, QString* bankCode)
{
    const QString iban = ibanInPDF(path);
    if (!iban.isNull() && bankCode) {
        const QString bank = MyAccountBankTables::bankShortForIBAN(iban);
        if (!bank.isEmpty())
            *bankCode = bank;
    }
    return iban;
}

const QList<std::pair<QString, QString>>& postFinanceEDocumentsLabels()
{
    static const QList<std::pair<QString, QString>> labels = [] {
        QList<std::pair<QString, QString>> pairs;
        const QString table = QStringLiteral("UnlocalizedMiscStrings");
        for (const char* language : {"D", "E", "F", "I"}) {
            const QString accountKey =
                QStringLiteral("postFinanceEDocumentsAccountLabel") + QLatin1String(language);
            const QString dateKey =
                QStringLiteral("postFinanceEDocumentsDateLabel") + QLatin1String(language);
            const QString account = localizedStringFromTable(table, accountKey);
            const QString date = localizedStringFromTable(table, dateKey);
            // A missing text comes back as its key: then no pair is trusted.
            if (account.isEmpty() || date.isEmpty() || account == accountKey || date == dateKey)
                return QList<std::pair<QString, QString>>();
            pairs.append({account, date});
        }
        return pairs;
    }();
    return labels;
}
