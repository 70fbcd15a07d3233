// Small text helpers shared by the check-digit and account-rule code. Kept private to the rules folder
// until the string extensions of the foundation offer the same; all work on views and keep nulls null.
#pragma once

#include <QString>
#include <QStringView>

namespace rulestext {

inline bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}
inline bool isAsciiLetter(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}
inline QChar asciiUpper(QChar c)
{
    return (c >= u'a' && c <= u'z') ? QChar(c.unicode() - 32) : c;
}

// The text without the characters for which `drop` answers true; a null text stays null.
template <typename Drop> QString without(const QString& text, Drop drop)
{
    if (text.isNull())
        return QString();
    QString result = QStringLiteral("");
    result.reserve(text.size());
    for (QChar c : text)
        if (!drop(c))
            result.append(c);
    return result;
}

inline QString withoutSpaces(const QString& text)
{
    return without(text, [](QChar c) { return c == u' '; });
}
inline QString withoutSpacesAndLineBreaks(const QString& text)
{
    return without(text, [](QChar c) { return c == u' ' || c == u'\n' || c == u'\r'; });
}
// Only the ten ASCII digits kept.
inline QString justInts(const QString& text)
{
    return without(text, [](QChar c) { return !isAsciiDigit(c); });
}
// Only ASCII letters and digits kept, letters in upper case.
inline QString ibanSavy(const QString& text)
{
    QString kept = without(text, [](QChar c) { return !isAsciiDigit(c) && !isAsciiLetter(c); });
    for (QChar& c : kept)
        c = asciiUpper(c);
    return kept;
}
inline QString asciiUpperCased(const QString& text)
{
    QString result = text;
    for (QChar& c : result)
        c = asciiUpper(c);
    return result;
}
inline QString withoutLeadingZeros(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i) == u'0')
        ++i;
    return text.mid(i);
}
// A fixed-width field: cut to its first `length` characters, or filled with `fill` at the front.
inline QString stuffedAtBeginning(const QString& text, qsizetype length, QChar fill = u'0')
{
    if (length < 1)
        return QStringLiteral("");
    if (text.size() >= length)
        return text.left(length);
    return QString(length - text.size(), fill) + text;
}
// True when the text's leading integer (after white space and an optional sign) is 0 or absent, as a
// platform integer reading of the whole text would answer.
inline bool integerValueIsZero(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t' || text[i] == u'\n' || text[i] == u'\r'))
        ++i;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    for (; i < text.size() && isAsciiDigit(text[i]); ++i)
        if (text[i] != u'0')
            return false;
    return true;
}

} // namespace rulestext
