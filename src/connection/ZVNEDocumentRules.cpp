/*
 * Answers what a bank document's file name or PDF tells about its kind, date, title, identifier
 * and IBAN. The base supplies generic answers; where it has none it logs a note and returns a null
 * or empty value. Its non-virtual methods, such as the kind lookup and the search that tries the
 * name before the PDF, call the virtual ones, so a bank changes their outcome by overriding just
 * the piece that differs. BCV's rules all rest on splitting the name at underscores, and each
 * class hands out one shared rules object that holds no state.
 */
#include "connection/ZVNEDocumentRules.h"

#include "foundation/DatabaseServicesProvider.h"
#include "foundation/DateHelpers.h"
#include "foundation/ZVNDebugLogManager.h"
#include "foundation/ZVNErrorsReporting.h"
#include "platform/PdfDocument.h"
#include "rules/AccountRules.h"
#include "statements/DownloadedFileAccounts.h"

#include <QFileInfo>
#include <QTemporaryFile>

namespace {

// The parts of a BCV name without its extension; empty unless there are exactly four.
QStringList bcvNameParts(const QString& fileName)
{
    // Empty parts count and just the last extension is cut: "12_2024-01-31_E100_77.pdf" gives 12,
    // 2024-01-31, E100 and 77, while one more underscore in the title makes five parts and is
    // refused.
    const QStringList parts = QFileInfo(fileName).completeBaseName().split(QLatin1Char('_'));
    return parts.size() == 4 ? parts : QStringList();
}

} // namespace

const ZVNEDocumentRules& ZVNEDocumentRules::connectorBase()
{
    // Built on the first call, once even when threads race to it, so the order in which source
    // files are initialised does not matter.
    static const ZVNEDocumentRules rules;
    return rules;
}

void ZVNEDocumentRules::noteMissing(const char* operation) const
{
    // The class name is virtual, so the note names the bank class that lacks the answer although
    // the base method runs.
    logEmptyImplementation(operation, connectorClassName());
}

QDateTime ZVNEDocumentRules::calendarDateInName(int year, int month, int day)
{
    // The calendar helpers roll an impossible day over into the next month; such a day is refused here.
    const QDateTime date = dateWithYearMonthDay(year, month, day);
    // 31 February 2023 comes back as 3 March, and month 3 is not 2. The year is not compared,
    // because the helpers may complete a short one.
    if (!date.isValid() || date.date().month() != month || date.date().day() != day)
        return QDateTime();
    return date;
}

std::optional<ZVNEDocumentRules::Keywords> ZVNEDocumentRules::eDocumentsKeywords() const
{
    noteMissing("eDocumentsKeywords");
    return std::nullopt;
}

int ZVNEDocumentRules::eDocumentsTypeInFileName(const QString& fileName) const
{
    const auto keywords = eDocumentsKeywords();
    if (!keywords)
        return Other;
    // The match is case-sensitive and may lie anywhere in the name; the list's order decides when
    // several keywords occur.
    for (const auto& [keyword, kind] : *keywords)
        if (fileName.contains(keyword))
            return kind;
    return Other;
}

QDateTime ZVNEDocumentRules::dateInEDocumentsFileName(const QString&) const
{
    noteMissing("dateInEDocumentsFileName:");
    return QDateTime();
}

QString ZVNEDocumentRules::uniqueIDFromBankInEDocumentsFileName(const QString&) const
{
    noteMissing("uniqueIDFromBankInEDocumentsFileName:");
    return QString();
}

QString ZVNEDocumentRules::eDocumentsTitleInEDocumentsFileName(const QString&) const
{
    noteMissing("eDocumentsTitleInEDocumentsFileName:");
    return QString();
}

QString ZVNEDocumentRules::edocumentsUniqueIDInPdfData(const QByteArray&) const
{
    noteMissing("edocumentsUniqueIDInPdfData:");
    return QString();
}

QString ZVNEDocumentRules::ibanInEDocumentsFileName(const QString& fileName) const
{
    const QStringList found = swissIBANsInString(fileName);
    return found.isEmpty() ? QString() : found.first();
}

QList<std::pair<QString, QString>> ZVNEDocumentRules::accountsLabelsInEDocumentsPdf() const
{
    noteMissing("accountsLabelsInEDocumentsPdf");
    return {};
}

QString ZVNEDocumentRules::ibanInEDocumentsPdfAtPath(const QString& path, const char* context) const
{
    QString error;
    // Opened just to report an unreadable file under the caller's context; the readers below get
    // the path, not this document.
    if (!PdfDocument::open(path, &error)) {
        ZVNErrorsReporting::sharedErrorsReporting().reportErrorDescriptionContext(
            QStringLiteral("The PDFDocument could not be created"), context);
        return QString();
    }
    // One reading of the PDF for the whole program: the label rules of the downloaded-files repair.
    if (ibanLabelInEDocumentsPdf() == QLatin1String("IBAN") && accountsLabelsInEDocumentsPdf().isEmpty())
        return ibanInPDF(path);
    // Reached when a class changes the label or supplies pairs of account labels.
    return ibanInPostFinancePDF(path);
}

QString ZVNEDocumentRules::ibanInEDocumentsPdfData(const QByteArray& data) const
{
    QTemporaryFile file;
    // Tested left to right, so empty data creates no file. Without the flush, buffered bytes could
    // be missing when the PDF is opened again by its name.
    if (data.isEmpty() || !file.open() || file.write(data) != data.size() || !file.flush()) {
        ZVNErrorsReporting::sharedErrorsReporting().reportErrorDescriptionContext(
            QStringLiteral("The PDFDocument could not be created"),
            "+[ZVNConnector ibanInEDocumentsPdfData:]");
        return QString();
    }
    // The temporary file is deleted when `file` goes out of scope, so it must outlive this call.
    return ibanInEDocumentsPdfAtPath(file.fileName(), "+[ZVNConnector ibanInEDocumentsPdfData:]");
}

QString ZVNEDocumentRules::ibanInEDocumentFileNameOrFileAtPath(const QString& path) const
{
    const QString inName = ibanInEDocumentsFileName(QFileInfo(path).fileName());
    // A null answer sends the search on to the PDF; an override returning an empty but non-null
    // text would end it here.
    if (!inName.isNull())
        return inName;
    return ibanInEDocumentsPdfAtPath(path, "+[ZVNConnector ibanInEDocumentFileNameOrFileAtPath:]");
}

const ZVNConnectorBCV& ZVNConnectorBCV::rules()
{
    static const ZVNConnectorBCV rules;
    return rules;
}

std::optional<ZVNEDocumentRules::Keywords> ZVNConnectorBCV::eDocumentsKeywords() const
{
    // The statement codes stand first, so a name holding both "370" and "E310" is a statement.
    return Keywords{{QStringLiteral("370"), Statement},     {QStringLiteral("E101"), Statement},
                    {QStringLiteral("E100"), Statement},    {QStringLiteral("E296"), Statement},
                    {QStringLiteral("E310"), DebitAdvice},  {QStringLiteral("E373"), DebitAdvice},
                    {QStringLiteral("E311"), CreditAdvice}, {QStringLiteral("E313"), CreditAdvice}};
}

QDateTime ZVNConnectorBCV::dateInEDocumentsFileName(const QString& fileName) const
{
    const QStringList parts = bcvNameParts(fileName);
    if (parts.isEmpty())
        return QDateTime();
    const QStringList pieces = parts.at(1).split(QLatin1Char('-'));
    if (pieces.size() != 3)
        return QDateTime();
    bool okYear = false, okMonth = false, okDay = false;
    const int year = pieces.at(0).toInt(&okYear);
    const int month = pieces.at(1).toInt(&okMonth);
    const int day = pieces.at(2).toInt(&okDay);
    // A failed toInt yields 0, so the flags are checked before a number is used.
    if (!okYear || !okMonth || !okDay)
        return QDateTime();
    return calendarDateInName(year, month, day);
}

QString ZVNConnectorBCV::uniqueIDFromBankInEDocumentsFileName(const QString& fileName) const
{
    const QStringList parts = bcvNameParts(fileName);
    return parts.isEmpty() ? QString() : parts.at(3);
}

QString ZVNConnectorBCV::ibanInEDocumentsFileName(const QString& fileName) const
{
    const QStringList parts = bcvNameParts(fileName);
    if (parts.isEmpty())
        return QString();
    return DatabaseServicesProvider::current().myIBANForAccountInCurrentBinder(parts.at(0));
}

QString ZVNConnectorBCV::eDocumentsTitleInEDocumentsFileName(const QString& fileName) const
{
    QStringList parts = fileName.split(QLatin1Char('_'));
    if (parts.size() <= 2)
        return QString();
    parts.removeLast();
    QStringList title;
    for (const QString& part : parts) {
        // Account and date are skipped until the first title word; later numbers stay.
        // "12_2024-01-31_E100_2023_77.pdf" loses its last part and becomes "E100 2023".
        if (title.isEmpty() && (part.isEmpty() || part.at(0).isDigit()))
            continue;
        title << part;
    }
    const QString joined = title.join(QLatin1Char(' '));
    return joined.isEmpty() ? QString() : joined;
}

const ZVNEDocumentRulesPF& ZVNEDocumentRulesPF::rules()
{
    static const ZVNEDocumentRulesPF rules;
    return rules;
}

QList<std::pair<QString, QString>> ZVNEDocumentRulesPF::accountsLabelsInEDocumentsPdf() const
{
    return postFinanceEDocumentsLabels();
}
