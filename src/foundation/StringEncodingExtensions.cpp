#include "foundation/StringEncodingExtensions.h"

#include "foundation/DataExtensions.h"
#include "foundation/Localization.h"

#include <QUrl>
#include <array>

namespace {

bool isUnreserved(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

// The HTML 4 names of the Latin-1 characters 160 to 255, in code order.
constexpr std::array<const char*, 96> latin1EntityNames{
    "nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",    "copy",
    "ordf",   "laquo",  "not",    "shy",    "reg",    "macr",   "deg",    "plusmn", "sup2",   "sup3",
    "acute",  "micro",  "para",   "middot", "cedil",  "sup1",   "ordm",   "raquo",  "frac14", "frac12",
    "frac34", "iquest", "Agrave", "Aacute", "Acirc",  "Atilde", "Auml",   "Aring",  "AElig",  "Ccedil",
    "Egrave", "Eacute", "Ecirc",  "Euml",   "Igrave", "Iacute", "Icirc",  "Iuml",   "ETH",    "Ntilde",
    "Ograve", "Oacute", "Ocirc",  "Otilde", "Ouml",   "times",  "Oslash", "Ugrave", "Uacute", "Ucirc",
    "Uuml",   "Yacute", "THORN",  "szlig",  "agrave", "aacute", "acirc",  "atilde", "auml",   "aring",
    "aelig",  "ccedil", "egrave", "eacute", "ecirc",  "euml",   "igrave", "iacute", "icirc",  "iuml",
    "eth",    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide", "oslash", "ugrave",
    "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml"};

// Entity text -> key of its character in "HTMLEncodings", in the order they are replaced.
constexpr std::array<std::pair<const char*, const char*>, 42> swissEntities{{
    {"&Agrave;", "Agrave"}, {"&agrave;", "agrave"}, {"&Acirc;", "Acirc"},   {"&acirc;", "acirc"},
    {"&Ccedil;", "Ccedil"}, {"&ccedil;", "ccedil"}, {"&Egrave;", "Egrave"}, {"&egrave;", "egrave"},
    {"&Eacute;", "Eacute"}, {"&eacute;", "eacute"}, {"&Ecirc;", "Ecirc"},   {"&ecirc;", "ecirc"},
    {"&Euml;", "Euml"},     {"&euml;", "euml"},     {"&Icirc;", "Icirc"},   {"&icirc;", "icirc"},
    {"&Iuml;", "Iuml"},     {"&iuml;", "iuml"},     {"&Ocirc;", "Ocirc"},   {"&ocirc;", "ocirc"},
    {"&OElig;", "OElig"},   {"&oelig;", "oelig"},   {"&Ugrave;", "Ugrave"}, {"&ugrave;", "ugrave"},
    {"&Ucirc;", "Ucirc"},   {"&ucirc;", "ucirc"},   {"&Uuml;", "Uuml"},     {"&uuml;", "uuml"},
    {"&#376;", "Y376"},     {"&yuml;", "yuml"},     {"&Auml;", "Auml"},     {"&auml;", "auml"},
    {"&Ouml;", "Ouml"},     {"&ouml;", "ouml"},     {"&Uuml,", "Uuml2"},    {"&szlig;", "szlig"},
    {"&Igrave;", "Igrave"}, {"&igrave;", "igrave"}, {"&Iacute;", "Iacute"}, {"&iacute;", "iacute"},
    {"&Ograve;", "Ograve"}, {"&ograve;", "ograve"},
}};

int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

} // namespace

QString urlEncodedString(const QString& text)
{
    if (text.isNull())
        return QString();
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

QString urlEncodedStringPF(const QString& text)
{
    return urlEncodedString(text);
}

const QHash<QChar, QString>& toEscape()
{
    static const QHash<QChar, QString> table{
        {QLatin1Char('!'), QStringLiteral("%21")},  {QLatin1Char('*'), QStringLiteral("%2A")},
        {QLatin1Char('\''), QStringLiteral("%27")}, {QLatin1Char('('), QStringLiteral("%28")},
        {QLatin1Char(')'), QStringLiteral("%29")},  {QLatin1Char(';'), QStringLiteral("%3B")},
        {QLatin1Char(':'), QStringLiteral("%3A")},  {QLatin1Char('@'), QStringLiteral("%40")},
        {QLatin1Char('&'), QStringLiteral("%26")},  {QLatin1Char('='), QStringLiteral("%3D")},
        {QLatin1Char('+'), QStringLiteral("%2B")},  {QLatin1Char('$'), QStringLiteral("%24")},
        {QLatin1Char(','), QStringLiteral("%2C")},  {QLatin1Char('/'), QStringLiteral("%2F")},
        {QLatin1Char('?'), QStringLiteral("%3F")},  {QLatin1Char('#'), QStringLiteral("%23")},
        {QLatin1Char('['), QStringLiteral("%5B")},  {QLatin1Char(']'), QStringLiteral("%5D")},
        {QLatin1Char(' '), QStringLiteral("+")},    {QLatin1Char('%'), QStringLiteral("%25")},
    };
    return table;
}

QString zvnPostPasswordSavyString(const QString& text)
{
    if (text.isNull())
        return QString();
    QString result;
    const QByteArray utf8 = text.toUtf8();
    result.reserve(utf8.size());
    for (char c : utf8) {
        if (c == ' ')
            result += QLatin1Char('+');
        else if (isUnreserved(c))
            result += QLatin1Char(c);
        else
            result += QStringLiteral("%%1").arg(uchar(c), 2, 16, QLatin1Char('0')).toUpper();
    }
    return result;
}

QString stringWithHTMLString(const QString& text)
{
    if (text.isNull())
        return QString();
    QString result = text;
    if (!result.contains(QLatin1Char('&')))
        return result;
    for (int code = 160; code <= 255; ++code) {
        const QString entity =
            QLatin1Char('&') + QLatin1String(latin1EntityNames[size_t(code - 160)]) + QLatin1Char(';');
        const bool removed = code == 160 || code == 173;
        result.replace(entity, removed ? QString() : QString(QChar(code)));
    }
    return result;
}

QString decodedSwissHTMLString(const QString& text)
{
    if (text.isNull())
        return QString();
    QString result = text;
    if (!result.contains(QLatin1Char('&')))
        return result;
    for (const auto& [entity, key] : swissEntities) {
        const QString entityText = QLatin1String(entity);
        if (!result.contains(entityText))
            continue;
        const QString character =
            localizedStringFromTable(QStringLiteral("HTMLEncodings"), QLatin1String(key));
        result.replace(entityText, character == QLatin1String(key) ? QString() : character);
    }
    return result;
}

const QList<TextEncoding::Encoding>& stringEncodingsToTry()
{
    using TextEncoding::Encoding;
    // Windows-1252 before Windows-1250: Swiss data is Latin-1-like, and the other order reads "è" as "č".
    static const QList<Encoding> encodings{Encoding::UTF8,      Encoding::Windows1252, Encoding::Windows1250,
                                           Encoding::ISOLatin1, Encoding::ISOLatin2,   Encoding::MacRoman,
                                           Encoding::ASCII,     Encoding::UTF16,       Encoding::UTF16LE,
                                           Encoding::UTF16BE};
    return encodings;
}

QString stringTryingEncodingsWithData(const QByteArray& data)
{
    for (TextEncoding::Encoding encoding : stringEncodingsToTry()) {
        if (auto text = TextEncoding::decode(data, encoding))
            return text->isNull() ? QStringLiteral("") : *text;
    }
    return QString();
}

QByteArray dataWithHexString(const QString& text)
{
    QByteArray bytes;
    for (qsizetype i = 0; i + 1 < text.size(); i += 2) {
        const int high = hexValue(text.at(i));
        const int low = hexValue(text.at(i + 1));
        if (high < 0 || low < 0)
            break;
        bytes += char(high * 16 + low);
    }
    return bytes;
}

QByteArray dataWithBase64String(const QString& text)
{
    if (text.isNull())
        return QByteArray();
    return dataWithBase64Data(text.trimmed().toUtf8());
}
