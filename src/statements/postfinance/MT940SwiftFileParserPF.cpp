#include "statements/postfinance/MT940SwiftFileParserPF.h"

#include "foundation/DataTreePaths.h"
#include "foundation/DatabaseServicesProvider.h"
#include "platform/FileReading.h"
#include "platform/MainThread.h"
#include "platform/XmlDocument.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

constexpr char pfReaderContext[] = "-[MT940SwiftFileParserPF bankEntries]";

// The same limit as the XML layer's: a larger file is refused before it is read.
constexpr qsizetype pfMaxFileBytes = XmlParseLimits().maxBytes;

// Queries of the reader over one node: the text of the last match (trimmed; null when nothing matches),
// all texts, the node itself. The first query that cannot be evaluated is kept; the reader then gives up
// the whole file.
class PFQueries
{
public:
    QString last(const XmlNode& node, const char* xpath)
    {
        const XmlNode found = node.lastNode(QLatin1String(xpath), error());
        return found.isNull() ? QString() : found.text().trimmed();
    }
    XmlNode lastNode(const XmlNode& node, const char* xpath)
    {
        return node.lastNode(QLatin1String(xpath), error());
    }
    QList<XmlNode> all(const XmlNode& node, const char* xpath)
    {
        return node.nodes(QLatin1String(xpath), error());
    }
    QStringList lines(const XmlNode& node, const char* xpath)
    {
        QStringList result;
        for (const XmlNode& line : all(node, xpath))
            result << line.text().trimmed();
        return result;
    }
    const QString& firstError() const { return firstError_; }

private:
    QString* error()
    {
        if (!firstError_.isNull())
            return &ignored_;
        return &firstError_;
    }
    QString firstError_;
    QString ignored_;
};

// A date of the file: absent or empty is no date; anything else must be a day written "yyyyMMdd".
bool pfDate(const QString& text, QDateTime& date)
{
    date = QDateTime();
    if (text.isEmpty())
        return true;
    if (text.size() != 8)
        return false;
    date = statementDateFromLeadingDigits(text);
    return date.isValid();
}

// The own account's IBAN for an account number. The current binder is asked on the main thread only;
// a reader on a worker (re-reading of statements) asks the registry of own accounts, which may be read
// from any thread.
QString pfIbanForAccountNumber(const QString& number)
{
    const DatabaseServicesProvider& services = DatabaseServicesProvider::current();
    return MainThread::isMainThread() ? services.myIBANForAccountInCurrentBinder(number)
                                      : services.myIBANForAccountWithAnyRepresentation(number, QString());
}

QString pfWithoutBlanks(QString text)
{
    return text.remove(QLatin1Char(' '));
}

std::optional<XmlDocument> pfDocumentOfText(const QString& text)
{
    return text.isNull() ? std::nullopt : XmlDocument::parseText(text);
}

QString pfFirstText(const std::optional<XmlDocument>& document, const char* xpath)
{
    if (!document)
        return QString();
    const XmlNode node = document->firstNode(QLatin1String(xpath));
    return node.isNull() ? QString() : node.text().trimmed();
}

} // namespace

struct MT940SwiftFileParserPF::Document
{
    XmlDocument xml;
};

MT940SwiftFileParserPF::MT940SwiftFileParserPF(const QString& path)
{
    xmlFilePath_ = QFileInfo(path).suffix().compare(QLatin1String("xml"), Qt::CaseInsensitive) == 0
                       ? path
                       : statementFileForDownloadPath(path);
    QByteArray bytes;
    if (FileReading::readAtMost(stringByExpandingTildeInPath(xmlFilePath_), pfMaxFileBytes, &bytes) ==
        FileReading::Outcome::Read)
        dataToParse_ = std::move(bytes);
}

MT940SwiftFileParserPF::~MT940SwiftFileParserPF() = default;

QString MT940SwiftFileParserPF::fileName() const
{
    return QFileInfo(xmlFilePath_).fileName();
}

QString MT940SwiftFileParserPF::localXMLFilePath() const
{
    const QFileInfo info(xmlFilePath_);
    return info.dir().dirName() + QLatin1Char('/') + info.fileName();
}

QString MT940SwiftFileParserPF::stringToParseAtPath(const QString& path)
{
    const auto document = XmlDocument::parseFile(stringByExpandingTildeInPath(path));
    return document ? QString::fromUtf8(document->toXml()) : QString();
}

QString MT940SwiftFileParserPF::IBANInMT940(const QByteArray& bytes)
{
    return pfFirstText(XmlDocument::parse(bytes), "//D_3192");
}

QString MT940SwiftFileParserPF::IBANInMT940(const QString& text)
{
    return pfFirstText(pfDocumentOfText(text), "//D_3192");
}

QString MT940SwiftFileParserPF::accountInMT940(const QByteArray& bytes)
{
    return pfFirstText(XmlDocument::parse(bytes), "//D_3194");
}

QString MT940SwiftFileParserPF::accountInMT940(const QString& text)
{
    return pfFirstText(pfDocumentOfText(text), "//D_3194");
}

QString MT940SwiftFileParserPF::dateOfExtractAtPath(const QString& path)
{
    return pfFirstText(XmlDocument::parseFile(stringByExpandingTildeInPath(path)), "//D_2380");
}

std::optional<Decimal> MT940SwiftFileParserPF::amountInString(const QString& text, bool negative)
{
    const std::optional<Decimal> value = statementAmountFromText(text);
    if (!value || !negative || value->isZero())
        return value;
    return value->negated();
}

QDateTime MT940SwiftFileParserPF::dateOfExtract() const
{
    if (!document_)
        return QDateTime();
    QDateTime date;
    return pfDate(pfFirstText(document_->xml, "//D_2380"), date) ? date : QDateTime();
}

bool MT940SwiftFileParserPF::parse()
{
    if (!dataToParse_) {
        report(QStringLiteral("The statement file %1 cannot be read or is too large").arg(fileName()),
               pfReaderContext);
        return false;
    }
    return parseData(*dataToParse_);
}

bool MT940SwiftFileParserPF::parseData(const QByteArray& bytes)
{
    bankEntries_.clear();
    statements_.clear();
    reports_.clear();
    xmlParserError_.clear();
    document_.reset();
    QString error;
    auto xml = XmlDocument::parse(bytes, &error);
    if (!xml) {
        xmlParserError_ = error.isNull() ? QStringLiteral("no XML document") : error;
        return false;
    }
    document_ = std::make_unique<Document>(Document{std::move(*xml)});
    return makeEntries();
}

bool MT940SwiftFileParserPF::makeEntries()
{
    QString error;
    const QList<XmlNode> statements = document_->xml.nodes(QStringLiteral("//KONAUS"), &error);
    if (!error.isNull()) {
        xmlParserError_ = error;
        return false;
    }
    for (const XmlNode& statement : statements) {
        readStatement(statement);
        if (!xmlParserError_.isNull()) {
            bankEntries_.clear();
            statements_.clear();
            return false;
        }
    }
    // Marking leaves a file without repeated entries as it is; with them, equal entries end up together.
    fixDuplicatedBankEntriesInFile();
    return true;
}

namespace {

// One booking as read, before it becomes an entry; no amount when it was refused.
struct PFBooking
{
    std::optional<Decimal> amount;
    QDateTime valueDate;
    QString attachment;
    QStringList lines;
};

// Amount, value date, attachment and text lines of a booking; the element paths are relative to `at`
// (the booking line for a single booking, the sub-booking for a collective one). A refusal names the
// reason in `refusal`.
PFBooking pfReadBooking(PFQueries& q, const XmlNode& at, bool single, QString& refusal)
{
    PFBooking booking;
    const char* amountPath = single ? "./SG6/MOA/C516/D_5004" : "./MOA/C516/D_5004";
    const char* codePath = single ? "./SG6/MOA/C516/D_5025" : "./MOA/C516/D_5025";
    const char* signPath = single ? "./SG6/MOA/PF:D_5003" : "./MOA/PF:D_5003";
    const char* valueDatePath =
        single ? "./SG6/DTM/C507[D_2005[@Value='209']]/D_2380" : "./DTM/C507/D_2005[@Value='209']/../D_2380";
    const char* attachmentPath = single ? "./SG6/RFF[C506/D_1153[@Value='ZZZ']]/C506/D_1154"
                                        : "./RFF[C506/D_1153[@Value='ZZZ']]/C506/D_1154";
    const char* linesPath = single ? "./SG6/FTX[1]/C108/D_4440" : "./FTX[1]/C108/D_4440";

    const QString amountText = q.last(at, amountPath);
    // A debit is written as a positive amount with the code "211" and the sign "+"; the sign flips it.
    const bool plus = q.last(at, signPath) == QLatin1String("+");
    const bool debit = q.lastNode(at, codePath).attribute(QStringLiteral("Value")) == QLatin1String("211");
    booking.amount = MT940SwiftFileParserPF::amountInString(amountText, plus == debit);
    if (!booking.amount) {
        refusal = amountText.isEmpty() ? QStringLiteral("missing amount")
                                       : QStringLiteral("unreadable amount \"%1\"").arg(amountText);
        return booking;
    }
    const QString valueDateText = q.last(at, valueDatePath);
    if (!pfDate(valueDateText, booking.valueDate)) {
        refusal = QStringLiteral("unreadable value date \"%1\"").arg(valueDateText);
        booking.amount.reset();
        return booking;
    }
    booking.attachment = q.last(at, attachmentPath);
    booking.lines = q.lines(at, linesPath);
    return booking;
}

} // namespace

void MT940SwiftFileParserPF::readStatement(const XmlNode& statement)
{
    PFQueries q;
    const QString number = q.last(statement, "SG2/FII/C078/D_3194");
    const XmlNode ibanNode = q.lastNode(statement, "SG2/FII/C078/D_3192");
    // The file's DTD writes the currency code as the element's Value attribute; a text is taken first.
    const XmlNode currencyNode = q.lastNode(statement, "SG2/FII/C078/D_6345");
    QString currency = currencyNode.text().trimmed();
    if (currency.isEmpty())
        currency = currencyNode.attribute(QStringLiteral("Value"));
    const QString dateText = q.last(statement, "DTM/C507[D_2005 [@Value='202']]/D_2380");
    QDateTime statementDate;
    if (!pfDate(dateText, statementDate))
        report(QStringLiteral("Unreadable statement date \"%1\" in %2, line %3")
                   .arg(dateText, fileName())
                   .arg(statement.line()),
               pfReaderContext);
    QString iban = ibanNode.isNull() ? QString() : ibanNode.text().trimmed();
    if (ibanNode.isNull()) {
        iban = pfIbanForAccountNumber(number);
        if (iban.isNull())
            iban = number;
    }
    const QString account = pfWithoutBlanks(iban);
    const QString file = localXMLFilePath();
    const QDateTime now = QDateTime::currentDateTime();

    StatementSummary summary{account, currency, std::nullopt, std::nullopt, 0};
    bool firstLine = true;

    const auto makeEntry = [&](const PFBooking& booking, const QDateTime& date, const QStringList& shortLines,
                               const QStringList& detailedLines) {
        BankEntryRecord entry;
        entry.creationDate = now;
        entry.preserveLineBreaks = true;
        entry.amount = booking.amount;
        entry.currency = currency;
        entry.date = date;
        entry.dateValue = booking.valueDate;
        entry.dateOfExtract = statementDate;
        if (!booking.attachment.isEmpty())
            entry.attachementName = booking.attachment;
        entry.text = shortLines.join(QLatin1Char('\n'));
        entry.detailedText = detailedLines.join(QLatin1Char('\n'));
        entry.dateOfUpdate = now;
        entry.fileName = file;
        entry.account = account;
        entry.bank = QStringLiteral("PF");
        return entry;
    };
    const auto append = [&](BankEntryRecord entry) {
        bankEntries_.append(std::move(entry));
        ++summary.entries;
    };
    const auto refuse = [&](const XmlNode& at, const QString& reason) {
        report(QStringLiteral("Entry refused in %1, line %2: %3").arg(fileName()).arg(at.line()).arg(reason),
               pfReaderContext);
    };

    for (const XmlNode& line : q.all(statement, "SG4")) {
        const QString type = q.lastNode(line, "./LIN/PF:D_0805").attribute(QStringLiteral("Value"));
        const bool single = type == QLatin1String("LNE");
        if (!single && type != QLatin1String("LNS"))
            continue;
        const QString bookingDateText = q.last(line, "./SG5/DTM/C507[D_2005[@Value='202']]/D_2380");
        QDateTime bookingDate;
        const bool dateRead = pfDate(bookingDateText, bookingDate);
        const QString balanceText = q.last(line, "./SG5/MOA/C516/D_5004");
        const bool balancePlus = q.last(line, "./SG5/MOA/PF:D_5003") == QLatin1String("+");
        std::optional<Decimal> balance;
        if (!balanceText.isEmpty()) {
            balance = amountInString(balanceText, !balancePlus);
            if (!balance)
                report(QStringLiteral("Unreadable balance \"%1\" in %2, line %3: no balance for its entries")
                           .arg(balanceText, fileName())
                           .arg(line.line()),
                       pfReaderContext);
        }

        // The bookings of the line: one for a single booking, each sub-booking of a collective one.
        QList<PFBooking> bookings;
        QList<XmlNode> places;
        QStringList head;
        QStringList tail;
        if (single) {
            places << line;
        } else {
            head = q.lines(line, "./FTX/D_4453[@Value='5']/../C108/D_4440");
            tail = q.lines(line, "./FTX/D_4453[@Value='8']/../C108/D_4440");
            places = q.all(line, "./SG6");
        }
        for (const XmlNode& place : places) {
            QString refusal;
            PFBooking booking = pfReadBooking(q, place, single, refusal);
            if (!dateRead && booking.amount) {
                refusal = QStringLiteral("unreadable booking date \"%1\"").arg(bookingDateText);
                booking.amount.reset();
            }
            if (!booking.amount)
                refuse(place, refusal);
            bookings << booking;
        }

        // Balances: the line's balance stands after its last booking; earlier sub-bookings carry it less
        // the later amounts. A refused booking ends what can be counted back.
        std::optional<Decimal> running = balance;
        QList<BankEntryRecord> made;
        for (qsizetype i = bookings.size() - 1; i >= 0; --i) {
            const PFBooking& booking = bookings[i];
            if (!booking.amount) {
                running.reset();
                continue;
            }
            QStringList shortLines = head.mid(0, 2);
            for (const QString& text : booking.lines)
                if (shortLines.size() < 2)
                    shortLines << text;
            BankEntryRecord entry = makeEntry(booking, bookingDate, shortLines, head + booking.lines + tail);
            entry.balance = running;
            if (running)
                running = running->minus(*booking.amount);
            made << std::move(entry);
        }
        // The opening balance is the first line's balance before its bookings.
        if (firstLine && !bookings.isEmpty()) {
            summary.openingBalance = made.size() == bookings.size() ? running : std::nullopt;
            firstLine = false;
        }
        if (!bookings.isEmpty())
            summary.closingBalance = balance;
        for (BankEntryRecord& entry : made)
            append(std::move(entry));
    }
    if (!q.firstError().isNull())
        xmlParserError_ = q.firstError();
    statements_.append(summary);
}

// --- Notices

QString MT940SwiftFileParserPF::noticeText(const QString& xpath, bool blanksForCarets) const
{
    if (!document_)
        return QString();
    QString error;
    const XmlNode node = document_->xml.lastNode(xpath, &error);
    if (node.isNull()) {
        if (!error.isNull())
            xmlParserError_ = error;
        return QString();
    }
    QString text = node.text().trimmed();
    if (blanksForCarets)
        text.replace(QLatin1Char('^'), QLatin1Char(' '));
    return text;
}

bool MT940SwiftFileParserPF::isAVIS() const
{
    return !noticeText(QStringLiteral("//AVIS"), false).isEmpty();
}

QString MT940SwiftFileParserPF::dateInAVIS() const
{
    return noticeText(QStringLiteral("//AVIS//D_2005[@Value='193']//../D_2380[1]"), false);
}

QString MT940SwiftFileParserPF::titleInAVIS() const
{
    return noticeText(QStringLiteral("//AVIS/SG1//RFF//D_1153[@Value='DM']//../D_1154[1]/@Desc"), true);
}

QString MT940SwiftFileParserPF::identifierInAVIS() const
{
    return noticeText(QStringLiteral("//AVIS/SG1//RFF//D_1153[@Value='AAA']//../D_1154[1]"), true);
}

QString MT940SwiftFileParserPF::ibanInAVIS() const
{
    return noticeText(QStringLiteral("//AVIS/SG1//RFF//D_1153[@Value='IBN']//../D_1154[1]"), true);
}
