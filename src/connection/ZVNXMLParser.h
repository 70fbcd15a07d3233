// A bank's XML answer read whole and asked for elements by name anywhere in it ("//<tag>"). Badly formed
// answers are mended where the XML reader can; one that cannot be read leaves no document and the error.
// The base of the answer readers of the platform connectors.
#pragma once

#include "platform/XmlDocument.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class ZVNXMLParser
{
public:
    explicit ZVNXMLParser(const QByteArray& data) : dataToParse_(data) {}
    virtual ~ZVNXMLParser() = default;

    // True when a document was made; false without touching anything for empty data.
    bool parse();
    // Every element of that name, in document order; empty for a null tag, before a parse or after a
    // failed query (reported).
    QList<XmlNode> nodesForTag(const QString& tag) const;
    // The text of the first element of that name, or a null text when there is none.
    QString firstStringValueForTag(const QString& tag) const;
    // The texts of every element of that name in document order (empty elements give empty texts).
    QStringList stringValuesForTag(const QString& tag) const;
    static void logError(const QString& error);

    const std::optional<XmlDocument>& xmlDocument() const { return xmlDocument_; }
    QString xmlParserError() const { return xmlParserError_; }

private:
    QByteArray dataToParse_;
    std::optional<XmlDocument> xmlDocument_;
    QString xmlParserError_;
};
