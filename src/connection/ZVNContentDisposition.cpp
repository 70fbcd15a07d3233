#include "connection/ZVNContentDisposition.h"

#include <QList>
#include <QPair>

namespace {

constexpr qsizetype dispositionMaximumLength = 8192;

bool dispositionIsTokenChar(char c)
{
    if (c <= 32 || c >= 127)
        return false;
    return !QByteArray("()<>@,;:\\\"/[]?={}").contains(c);
}

struct DispositionParsed
{
    QByteArray type;
    QList<QPair<QByteArray, QByteArray>> parameters; // name in lower case, value unquoted
    bool ok = false;
};

void dispositionSkipSpace(const QByteArray& text, qsizetype& at)
{
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
        ++at;
}

QByteArray dispositionToken(const QByteArray& text, qsizetype& at)
{
    const qsizetype start = at;
    while (at < text.size() && dispositionIsTokenChar(text[at]))
        ++at;
    return text.mid(start, at - start);
}

DispositionParsed dispositionParse(const QByteArray& header)
{
    DispositionParsed parsed;
    if (header.size() > dispositionMaximumLength)
        return parsed;
    qsizetype at = 0;
    dispositionSkipSpace(header, at);
    parsed.type = dispositionToken(header, at).toLower();
    if (parsed.type.isEmpty())
        return parsed;
    dispositionSkipSpace(header, at);
    while (at < header.size()) {
        if (header[at] != ';')
            return parsed;
        ++at;
        dispositionSkipSpace(header, at);
        if (at >= header.size())
            break; // a trailing ";" is forgiven
        const QByteArray name = dispositionToken(header, at).toLower();
        dispositionSkipSpace(header, at);
        if (name.isEmpty() || at >= header.size() || header[at] != '=')
            return parsed;
        ++at;
        dispositionSkipSpace(header, at);
        QByteArray value;
        if (at < header.size() && header[at] == '"') {
            ++at;
            bool closed = false;
            while (at < header.size()) {
                const char c = header[at++];
                if (c == '\\' && at < header.size()) {
                    value += header[at++];
                } else if (c == '"') {
                    closed = true;
                    break;
                } else {
                    value += c;
                }
            }
            if (!closed)
                return parsed;
        } else {
            value = dispositionToken(header, at);
            if (value.isEmpty())
                return parsed;
        }
        dispositionSkipSpace(header, at);
        parsed.parameters.append({name, value});
    }
    parsed.ok = true;
    return parsed;
}

// charset'language'percent-encoded (RFC 5987); a null text when the value is not in that form.
QString dispositionExtendedValue(const QByteArray& value)
{
    const qsizetype first = value.indexOf('\'');
    const qsizetype second = first < 0 ? -1 : value.indexOf('\'', first + 1);
    if (second < 0)
        return QString();
    const QByteArray charset = value.left(first).toLower();
    const QByteArray encoded = value.mid(second + 1);
    for (qsizetype i = 0; i < encoded.size(); ++i) {
        const char c = encoded[i];
        if (c == '%') {
            if (i + 2 >= encoded.size() || !isxdigit(uchar(encoded[i + 1])) ||
                !isxdigit(uchar(encoded[i + 2])))
                return QString();
            i += 2;
        } else if (!dispositionIsTokenChar(c) || c == '*' || c == '\'') {
            return QString();
        }
    }
    const QByteArray bytes = QByteArray::fromPercentEncoding(encoded);
    if (charset == "utf-8") {
        const QString text = QString::fromUtf8(bytes);
        return text.toUtf8() == bytes ? text : QString(); // refuse broken UTF-8
    }
    if (charset == "iso-8859-1")
        return QString::fromLatin1(bytes);
    return QString();
}

} // namespace

namespace ZVNContentDisposition {

QString dispositionType(const QByteArray& header)
{
    const DispositionParsed parsed = dispositionParse(header);
    return parsed.ok ? QString::fromLatin1(parsed.type) : QString();
}

QString fileName(const QByteArray& header)
{
    const DispositionParsed parsed = dispositionParse(header);
    if (!parsed.ok)
        return QString();
    QString plain;
    QString extended;
    for (const auto& [name, value] : parsed.parameters) {
        if (name == "filename*" && extended.isNull())
            extended = dispositionExtendedValue(value);
        else if (name == "filename" && plain.isNull())
            plain = QString::fromUtf8(value);
    }
    if (!extended.isEmpty())
        return extended;
    return plain.isEmpty() ? QString() : plain;
}

} // namespace ZVNContentDisposition
