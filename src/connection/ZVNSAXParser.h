// A bank's XML list read event by event into flat records: one record per element named `rootTag`,
// holding the text of each listed child element met inside it (texts of a child joined; the white space
// after a child stays with it, callers trim). An answer the stream reader refuses is mended by the
// tolerant XML reader and read once more, from an empty list, so no record appears twice.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class QXmlStreamReader;

class ZVNSAXParser
{
public:
    ZVNSAXParser(const QByteArray& data, const QString& rootTag, const QStringList& childrenTags);

    bool parse();
    const QList<QVariantMap>& result() const { return result_; }
    QString parserError() const { return parserError_; }
    QString currentElement() const { return currentElement_; }
    void setCurrentElement(const QString& name) { currentElement_ = name; }

private:
    // One reading of the bytes; the error text, or a null text when it succeeded.
    QString read(const QByteArray& data);
    void didStartElement(const QString& name);
    void didEndElement(const QString& name);
    void foundCharacters(const QString& text);

    QByteArray xmlData_;
    QList<QVariantMap> result_;
    QString parserError_;
    QVariantMap currentDictionary_;
    QString currentElement_;
    QString rootTag_;
    QStringList childrenTags_;
};
