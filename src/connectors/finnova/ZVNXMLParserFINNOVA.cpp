/*
 * Cuts the values of a bank answer out by plain text search and hands them out through small
 * accessors. The constructor turns the bytes into text through a fixed 256-entry table and fills
 * the map parsed_ at once, so an object is ready as soon as it exists. The accessors look up that
 * map; the refused payments, the challenge picture and the pain.002 status are worked out again
 * from the stored texts on each call. A missing value travels through these steps as a null text,
 * an empty list or a null image, never as an error.
 */
#include "connectors/finnova/ZVNXMLParserFINNOVA.h"

#include "connection/ZVNChallengeImage.h"
#include "foundation/Localization.h"
#include "foundation/StringExtensions.h"
#include "platform/TextEncoding.h"
#include "platform/XmlDocument.h"

#include <QImage>
#include <array>

namespace {

// Each byte's character in Windows-1252; the bytes the code page leaves undefined keep their number.
const std::array<QChar, 256>& fincoreWindows1252Table()
{
    // Built on the first call and shared by later ones; the initialisation of a local static is
    // thread-safe in C++.
    static const std::array<QChar, 256> table = [] {
        std::array<QChar, 256> chars{};
        for (int byte = 0; byte < 256; ++byte) {
            // One byte is decoded at a time, so a byte the decoder refuses affects its own entry
            // and not its neighbours.
            const std::optional<QString> text =
                TextEncoding::decode(QByteArray(1, char(byte)), TextEncoding::Encoding::Windows1252);
            // Byte 0x80 becomes the euro sign U+20AC, while a byte such as 0x81, when the decoder
            // gives nothing for it, becomes U+0081.
            chars[size_t(byte)] = text && text->size() == 1 ? text->at(0) : QChar(char16_t(byte));
        }
        return chars;
    }();
    return table;
}

} // namespace

ZVNXMLParserFINNOVA::ZVNXMLParserFINNOVA(const QByteArray& data)
{
    parseString(textOfAnswer(data));
}

QStringList ZVNXMLParserFINNOVA::tags()
{
    // The second STLPOS changes nothing: it finds the same first occurrence, and parseString()
    // keeps the value already stored.
    return {QStringLiteral("STLPOS"),       QStringLiteral("PWD_NEEDED"),     QStringLiteral("BANK"),
            QStringLiteral("FUNCTION"),     QStringLiteral("LANGUAGE"),       QStringLiteral("STATUS"),
            QStringLiteral("ERR_MSG"),      QStringLiteral("INFO_MSG"),       QStringLiteral("SID"),
            QStringLiteral("PRELOGINTEXT"), QStringLiteral("PRELOGINNUMBER"), QStringLiteral("TOKENTYPE"),
            QStringLiteral("FILE"),         QStringLiteral("FILENAME"),       QStringLiteral("BIS_DATUM"),
            QStringLiteral("KONTONUMMER"),  QStringLiteral("VERSION"),        QStringLiteral("INHABER"),
            QStringLiteral("VERTRAG"),      QStringLiteral("LOGIN_DT"),       QStringLiteral("STLLAST"),
            QStringLiteral("STLDATE"),      QStringLiteral("STLPOS"),         QStringLiteral("CHALLENGE"),
            QStringLiteral("ERRZLGLIST"),   QStringLiteral("AUF_LNR")};
}

QString ZVNXMLParserFINNOVA::openingTagForValue(const QString& tag)
{
    return QLatin1Char('<') + tag + QLatin1Char('>');
}

QString ZVNXMLParserFINNOVA::closingTagForValue(const QString& tag)
{
    return QStringLiteral("</") + tag + QLatin1Char('>');
}

QString ZVNXMLParserFINNOVA::textOfAnswer(const QByteArray& data)
{
    const std::array<QChar, 256>& table = fincoreWindows1252Table();
    // The text may start uninitialised because one byte gives exactly one character, so the loop
    // fills every position.
    QString text(data.size(), Qt::Uninitialized);
    QChar* out = text.data();
    // The cast to uchar matters where char is signed: byte 0xE4 would otherwise be a negative
    // index into the table.
    for (const char byte : data)
        *out++ = table[size_t(uchar(byte))];
    return text;
}

void ZVNXMLParserFINNOVA::parseString(const QString& text)
{
    if (text.isEmpty())
        return;
    // The search starts at the beginning of the text for every tag, so the order in which the
    // answer lists its values is of no importance.
    for (const QString& tag : tags()) {
        // The closing bracket is part of the search text, so "<FILE>" does not match "<FILENAME>";
        // an opening tag with attributes is not matched either.
        const QString opening = openingTagForValue(tag);
        const qsizetype found = text.indexOf(opening);
        if (found < 0)
            continue;
        // For "<STATUS>I0000</STATUS>" the tag is found at 0, the value starts at 8 and ends at
        // 13, which gives "I0000".
        const qsizetype start = found + opening.size();
        qsizetype end = text.indexOf(closingTagForValue(tag), start);
        if (end < 0)
            end = text.size();
        const QString value = text.mid(start, end - start);
        // Empty values are left out, so an empty element and an absent one look the same to the
        // accessors.
        if (!value.isEmpty() && !parsed_.contains(tag))
            parsed_.insert(tag, value);
    }
}

QString ZVNXMLParserFINNOVA::value(const char* tag) const
{
    return parsed_.value(QString::fromLatin1(tag));
}

QString ZVNXMLParserFINNOVA::stlPosition() const
{
    return value("STLPOS");
}
QString ZVNXMLParserFINNOVA::positionLastGridCodeUsed() const
{
    return value("STLPOS");
}
QString ZVNXMLParserFINNOVA::bank() const
{
    return value("BANK");
}
QString ZVNXMLParserFINNOVA::function() const
{
    return value("FUNCTION");
}
QString ZVNXMLParserFINNOVA::language() const
{
    return value("LANGUAGE");
}
QString ZVNXMLParserFINNOVA::status() const
{
    return value("STATUS");
}
QString ZVNXMLParserFINNOVA::errorMessage() const
{
    return value("ERR_MSG");
}
QString ZVNXMLParserFINNOVA::infoMessage() const
{
    return value("INFO_MSG");
}
QString ZVNXMLParserFINNOVA::sessionId() const
{
    return value("SID");
}
QString ZVNXMLParserFINNOVA::preloginText() const
{
    return value("PRELOGINTEXT");
}
QString ZVNXMLParserFINNOVA::preloginNumber() const
{
    return value("PRELOGINNUMBER");
}
QString ZVNXMLParserFINNOVA::tokenType() const
{
    return value("TOKENTYPE");
}
QString ZVNXMLParserFINNOVA::file() const
{
    return value("FILE");
}
QString ZVNXMLParserFINNOVA::fileName() const
{
    return value("FILENAME");
}
QString ZVNXMLParserFINNOVA::toDate() const
{
    return value("BIS_DATUM");
}
QString ZVNXMLParserFINNOVA::accountNumber() const
{
    return value("KONTONUMMER");
}
QString ZVNXMLParserFINNOVA::version() const
{
    return value("VERSION");
}
QString ZVNXMLParserFINNOVA::owner() const
{
    return value("INHABER");
}
QString ZVNXMLParserFINNOVA::contract() const
{
    return value("VERTRAG");
}
QString ZVNXMLParserFINNOVA::lastLoginDate() const
{
    return value("LOGIN_DT");
}
QString ZVNXMLParserFINNOVA::lastGridCodeUsed() const
{
    return value("STLLAST");
}
QString ZVNXMLParserFINNOVA::dateLastGridCodeUsed() const
{
    return value("STLDATE");
}
QString ZVNXMLParserFINNOVA::challenge() const
{
    return value("CHALLENGE");
}
QString ZVNXMLParserFINNOVA::errorPaymentsList() const
{
    return value("ERRZLGLIST");
}
QString ZVNXMLParserFINNOVA::contractNumber() const
{
    return value("AUF_LNR");
}

bool ZVNXMLParserFINNOVA::isPasswordNeeded() const
{
    return value("PWD_NEEDED") == QLatin1String("1");
}

QImage ZVNXMLParserFINNOVA::qrCode() const
{
    const QString text = challenge();
    if (text.isEmpty())
        return QImage();
    // The challenge is passed on as text bytes, still in Base64; the image reader does the
    // decoding.
    return ZVNChallengeImage::decode(text.toUtf8());
}

QList<ZVNFINNOVARefusedPayment> ZVNXMLParserFINNOVA::paymentsWithErrors() const
{
    return paymentsInString(errorPaymentsList());
}

QList<ZVNFINNOVARefusedPayment> ZVNXMLParserFINNOVA::paymentsInString(const QString& text)
{
    if (text.isEmpty())
        return {};
    return normalisedLinesInArray(linesInString(text));
}

QList<ZVNFINNOVARefusedPayment> ZVNXMLParserFINNOVA::normalisedLinesInArray(const QStringList& lines)
{
    QList<ZVNFINNOVARefusedPayment> records;
    for (const QString& line : lines) {
        // "17;Konto gesperrt" gives a record, while "17;Konto;gesperrt" has three parts and an
        // empty line has one, so both are dropped.
        const QStringList parts = line.split(QLatin1Char(';'));
        if (parts.size() == 2)
            records.append({parts.at(0), parts.at(1)});
    }
    return records;
}

QString ZVNXMLParserFINNOVA::lastGroupStatusInPAIN002() const
{
    const QString report = file();
    if (report.isEmpty())
        return QString();
    const std::optional<XmlDocument> document = XmlDocument::parseText(report);
    if (!document)
        return QString();
    // The search takes GrpSts elements at any depth, in document order.
    const QList<XmlNode> statuses = document->nodes(QStringLiteral("//GrpSts"));
    if (statuses.isEmpty())
        return QString();
    // Trimming is needed because the status is compared exactly later on: the upload treats "RJCT"
    // as a refusal, and a line end around it would hide that.
    return statuses.last().text().trimmed();
}

QString ZVNXMLParserFINNOVA::pain002SentenceKeyForGroupStatus(const QString& groupStatus)
{
    if (groupStatus == QLatin1String("ACTC") || groupStatus == QLatin1String("ACCP"))
        return QStringLiteral("FINNOVAPain001TechnicallyAcceptedAndBeingProcessed");
    if (groupStatus == QLatin1String("ACWC") || groupStatus == QLatin1String("PART"))
        return QStringLiteral("FINNOVAPain001PartiallyAcceptedAndBeingProcessed");
    if (groupStatus == QLatin1String("RJCT"))
        return QStringLiteral("FINNOVAPain001RejectedAndBeingProcessed");
    // An unknown status gives no key, so displayMessageForPAIN002() stays null and the upload
    // falls back on its general title.
    return QString();
}

QString ZVNXMLParserFINNOVA::displayMessageForPAIN002() const
{
    const QString key = pain002SentenceKeyForGroupStatus(lastGroupStatusInPAIN002());
    return key.isNull() ? QString() : localizedMiscString(key);
}
