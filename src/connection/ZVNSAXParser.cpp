#include "connection/ZVNSAXParser.h"

#include "foundation/ZVNErrorsReporting.h"
#include "platform/XmlDocument.h"

#include <QXmlStreamReader>

ZVNSAXParser::ZVNSAXParser(const QByteArray& data, const QString& rootTag, const QStringList& childrenTags)
    : xmlData_(data), rootTag_(rootTag), childrenTags_(childrenTags)
{}

void ZVNSAXParser::didStartElement(const QString& name)
{
    if (name == rootTag_) {
        currentDictionary_.clear();
        return;
    }
    currentElement_ = childrenTags_.contains(name) ? name : QString();
}

void ZVNSAXParser::didEndElement(const QString& name)
{
    if (name == rootTag_)
        result_.append(currentDictionary_);
}

void ZVNSAXParser::foundCharacters(const QString& text)
{
    if (currentElement_.isNull())
        return;
    currentDictionary_[currentElement_] = currentDictionary_.value(currentElement_).toString() + text;
}

QString ZVNSAXParser::read(const QByteArray& data)
{
    QXmlStreamReader reader(data);
    reader.setNamespaceProcessing(false);
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            didStartElement(reader.qualifiedName().toString());
            break;
        case QXmlStreamReader::EndElement:
            didEndElement(reader.qualifiedName().toString());
            break;
        case QXmlStreamReader::Characters:
            foundCharacters(reader.text().toString());
            break;
        default:
            break;
        }
    }
    if (reader.hasError())
        return QStringLiteral("%1 (line %2, column %3)")
            .arg(reader.errorString())
            .arg(reader.lineNumber())
            .arg(reader.columnNumber());
    return QString();
}

bool ZVNSAXParser::parse()
{
    const QString firstError = read(xmlData_);
    if (firstError.isNull()) {
        parserError_.clear();
        return true;
    }
    QString documentError;
    const std::optional<XmlDocument> tidied = XmlDocument::parse(xmlData_, &documentError);
    if (!tidied) {
        parserError_ = firstError;
        ZVNErrorsReporting::sharedErrorsReporting().reportErrorDescriptionContext(
            QStringLiteral("XMLParser error:\n%1\nXMLDocumentError:\n%2").arg(firstError, documentError),
            "-[ZVNSAXParser parse]");
        return false;
    }
    xmlData_ = tidied->toXml();
    // The records of the failed reading are read again from the mended bytes: start from nothing.
    result_.clear();
    currentDictionary_.clear();
    currentElement_ = QString();
    const QString secondError = read(xmlData_);
    if (secondError.isNull()) {
        parserError_.clear();
        return true;
    }
    parserError_ = secondError;
    ZVNErrorsReporting::sharedErrorsReporting().reportErrorDescriptionContext(
        QStringLiteral("XMLParser error:\n%1").arg(secondError), "-[ZVNSAXParser parse]");
    return false;
}
