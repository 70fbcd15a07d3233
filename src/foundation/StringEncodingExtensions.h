// Texts to and from the forms the outside world uses: percent-encoding for URLs and form bodies, the HTML
// entities banks put into their answers, bytes in unknown encodings, and hexadecimal or Base64 texts.
// As in StringExtensions.h, a null text gives the absent result.
#pragma once

#include "platform/TextEncoding.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

// Every character outside the RFC 3986 unreserved set (A-Z a-z 0-9 - . _ ~) percent-encoded as UTF-8, so a
// value can never change the structure of the URL it is put in ("&", "=", "+", "?", "/" included).
QString urlEncodedString(const QString& text);
// The same full encoding; kept as the name the login forms of one bank use.
QString urlEncodedStringPF(const QString& text);
// The classic form-post replacements (20 characters, space as "+").
const QHash<QChar, QString>& toEscape();
// A form-body value: space as "+", every other character outside the unreserved set percent-encoded as
// UTF-8.
QString zvnPostPasswordSavyString(const QString& text);

// The named Latin-1 entities ("&nbsp;" to "&yuml;") replaced by their characters; "&nbsp;" and "&shy;" are
// removed. Other entities ("&amp;", numeric ones) stay as they are.
QString stringWithHTMLString(const QString& text);
// The entities of the accented letters of French, German and Italian replaced through "HTMLEncodings".
QString decodedSwissHTMLString(const QString& text);

// The encodings tried on downloaded bytes, in order: UTF-8, Windows-1252, Windows-1250, ISO 8859-1,
// ISO 8859-2, Mac Roman, ASCII, UTF-16 (mark), UTF-16 LE, UTF-16 BE.
const QList<TextEncoding::Encoding>& stringEncodingsToTry();
// The text of the first encoding that decodes all the bytes; a null text when none does.
QString stringTryingEncodingsWithData(const QByteArray& data);

// Bytes from pairs of hexadecimal digits; a last single digit is ignored, and a pair that is not hexadecimal
// ends the bytes there.
QByteArray dataWithHexString(const QString& text);
// Bytes from Base64 text, trimmed of white space at both ends.
QByteArray dataWithBase64String(const QString& text);
