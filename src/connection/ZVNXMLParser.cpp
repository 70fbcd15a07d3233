#include "connection/ZVNXMLParser.h"

#include "foundation/ZVNErrorsReporting.h"

#include <QRegularExpression>

bool ZVNXMLParser::parse()
{
    if (dataToParse_.isEmpty())
        return false;
    QString error;
    xmlDocument_ = XmlDocument::parse(dataToParse_, &error);
    xmlParserError_ = xmlDocument_ ? QString() : (error.isEmpty() ? QStringLiteral("unreadable XML") : error);
    return xmlDocument_.has_value();
}

QList<XmlNode> ZVNXMLParser::nodesForTag(const QString& tag) const
{
    if (tag.isNull() || !xmlDocument_)
        return {};
    // A name is one XML name: anything else would change the query's meaning.
    static const QRegularExpression name(
        QStringLiteral("^[A-Za-z_][A-Za-z0-9_.\\-]*(:[A-Za-z_][A-Za-z0-9_.\\-]*)?$"));
    if (!name.match(tag).hasMatch()) {
        logError(QStringLiteral("not an element name: %1").arg(tag.left(80)));
        return {};
    }
    QString error;
    const QList<XmlNode> nodes = xmlDocument_->nodes(QStringLiteral("//%1").arg(tag), &error);
    if (!error.isEmpty())
        logError(error);
    return nodes;
}

QString ZVNXMLParser::firstStringValueForTag(const QString& tag) const
{
    const QList<XmlNode> nodes = nodesForTag(tag);
    return nodes.isEmpty() ? QString() : nodes.first().text();
}

QStringList ZVNXMLParser::stringValuesForTag(const QString& tag) const
{
    QStringList values;
    for (const XmlNode& node : nodesForTag(tag)) {
        const QString value = node.text();
        values << (value.isNull() ? QStringLiteral("") : value);
    }
    return values;
}

void ZVNXMLParser::logError(const QString& error)
{
    ZVNErrorsReporting::sharedErrorsReporting().reportErrorDescriptionContext(
        QStringLiteral("\nZVNXMLParserCS error: %1").arg(error), "-[ZVNXMLParser logError:]");
}
