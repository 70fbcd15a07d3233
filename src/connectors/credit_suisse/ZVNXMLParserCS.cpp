#include "connectors/credit_suisse/ZVNXMLParserCS.h"

#include "platform/TextEncoding.h"

#include <array>
#include <cctype>

namespace {

// Bytes of a text of hexadecimal digit pairs (white space between them allowed); null when anything else
// stands in it or a digit is left alone: a document cut short must not be filed as a shorter one.
QByteArray csStrictHexBytes(const QString& text)
{
    QByteArray digits;
    digits.reserve(text.size());
    for (const QChar c : text) {
        if (c.isSpace())
            continue;
        if (!isxdigit(c.unicode() < 128 ? c.unicode() : 'x'))
            return QByteArray();
        digits.append(char(c.unicode()));
    }
    if (digits.isEmpty() || digits.size() % 2 != 0)
        return QByteArray();
    return QByteArray::fromHex(digits);
}

// Windows-1252 text of single bytes; the five bytes the code page leaves undefined keep their value.
QString csWindows1252Text(const QByteArray& bytes)
{
    if (const std::optional<QString> text = TextEncoding::decode(bytes, TextEncoding::Encoding::Windows1252))
        return *text;
    QString text;
    text.reserve(bytes.size());
    for (const char byte : bytes) {
        const std::optional<QString> one =
            TextEncoding::decode(QByteArray(1, byte), TextEncoding::Encoding::Windows1252);
        text += one && one->size() == 1 ? one->at(0) : QChar(uchar(byte));
    }
    return text;
}

// The text of the last child of that name, null when there is none.
QString csChildText(const XmlNode& node, const QString& name)
{
    const QList<XmlNode> children = node.children(name);
    return children.isEmpty() ? QString() : children.last().text();
}

} // namespace

bool ZVNXMLParserCS::parse()
{
    if (rawData_.size() > maximumAnswerSize) {
        sizeRefusal_ = QStringLiteral("answer of %1 bytes exceeds the limit of %2 bytes")
                           .arg(rawData_.size())
                           .arg(maximumAnswerSize);
        return false;
    }
    sizeRefusal_.clear();
    readable_ = ZVNXMLParser::parse();
    // The XML reader mends what it can; a mended answer (cut short, an HTML page) could carry a code that
    // leads on from a half answer: only a well-formed one is read.
    if (readable_ && xmlDocument()->wasRepaired()) {
        readable_ = false;
        QStringList issues;
        for (const XmlIssue& issue : xmlDocument()->issues())
            issues << issue.message;
        sizeRefusal_ =
            QStringLiteral("answer not well-formed: %1").arg(issues.join(QStringLiteral("; ")).left(300));
    }
    return readable_;
}

QString ZVNXMLParserCS::parseFailureReason() const
{
    return sizeRefusal_.isEmpty() ? xmlParserError() : sizeRefusal_;
}

QString ZVNXMLParserCS::text(const QString& tag) const
{
    return readable_ ? firstStringValueForTag(tag) : QString();
}

QStringList ZVNXMLParserCS::texts(const QString& tag) const
{
    return readable_ ? stringValuesForTag(tag) : QStringList();
}

QList<XmlNode> ZVNXMLParserCS::nodes(const QString& tag) const
{
    return readable_ ? nodesForTag(tag) : QList<XmlNode>();
}

QString ZVNXMLParserCS::resultCode() const
{
    return text(QStringLiteral("ResultCode"));
}

QString ZVNXMLParserCS::resultDescription() const
{
    return text(QStringLiteral("ResultDescription"));
}

QString ZVNXMLParserCS::fileName() const
{
    return text(QStringLiteral("Filename"));
}

QString ZVNXMLParserCS::mt940FileString() const
{
    if (rawData_.size() > maximumAnswerSize)
        return QString();
    // Windows-1252 has one byte per character and writes the markers in ASCII: cutting the bytes first
    // gives the same text as cutting the decoded answer.
    static const QByteArray open = QByteArrayLiteral("<FileContent>");
    static const QByteArray close = QByteArrayLiteral("</FileContent>");
    const qsizetype start = rawData_.indexOf(open);
    if (start < 0)
        return QString();
    const qsizetype from = start + open.size();
    const qsizetype end = rawData_.indexOf(close, from);
    // An answer cut short inside the statement gives none: a part would be stored as the whole.
    if (end < 0)
        return QString();
    QString text = csWindows1252Text(rawData_.mid(from, end - from));
    text.remove(QStringLiteral("&#xd;"));
    return text;
}

QVariantList ZVNXMLParserCS::fileInfos() const
{
    static const std::array<std::pair<const char*, const char*>, 6> fields{{
        {"AccountNumber", "accountNumber"},
        {"Filename", "fileName"},
        {"FileStatus", "fileStatus"},
        {"Date", "date"},
        {"Size", "size"},
        {"FileID", "fileId"},
    }};
    std::array<QStringList, 6> columns;
    for (size_t i = 0; i < fields.size(); ++i)
        columns[i] = texts(QString::fromLatin1(fields[i].first));
    for (const QStringList& column : columns) {
        // Lists of different lengths cannot be paired row by row: none is trusted.
        if (column.size() != columns[0].size())
            return {};
    }
    QVariantList infos;
    for (qsizetype row = 0; row < columns[0].size(); ++row) {
        QVariantMap info;
        for (size_t i = 0; i < fields.size(); ++i)
            info.insert(QString::fromLatin1(fields[i].second), columns[i].at(row));
        infos.append(info);
    }
    return infos;
}

QStringList ZVNXMLParserCS::fileNames() const
{
    return texts(QStringLiteral("Filename"));
}

QVariantMap ZVNXMLParserCS::fileInfoForFileName(const QString& fileName) const
{
    for (const QVariant& info : fileInfos()) {
        const QVariantMap record = info.toMap();
        if (record.value(QStringLiteral("fileName")).toString() == fileName)
            return record;
    }
    return {};
}

QString ZVNXMLParserCS::accountNumberForFileName(const QString& fileName) const
{
    return fileInfoForFileName(fileName).value(QStringLiteral("accountNumber")).toString();
}

QString ZVNXMLParserCS::dateForFileName(const QString& fileName) const
{
    return fileInfoForFileName(fileName).value(QStringLiteral("date")).toString();
}

QString ZVNXMLParserCS::fileStatusForFileName(const QString& fileName) const
{
    return fileInfoForFileName(fileName).value(QStringLiteral("fileStatus")).toString();
}

QString ZVNXMLParserCS::sizeForFileName(const QString& fileName) const
{
    return fileInfoForFileName(fileName).value(QStringLiteral("size")).toString();
}

QString ZVNXMLParserCS::serverTimestamp() const
{
    return text(QStringLiteral("ServerTimestamp"));
}

QString ZVNXMLParserCS::transactionID() const
{
    return text(QStringLiteral("TransactionID"));
}

QString ZVNXMLParserCS::language() const
{
    return text(QStringLiteral("Language"));
}

QString ZVNXMLParserCS::transaction() const
{
    return text(QStringLiteral("Transaction"));
}

QString ZVNXMLParserCS::vendorApp() const
{
    return text(QStringLiteral("VendorApp"));
}

QString ZVNXMLParserCS::vendorAppVersion() const
{
    return text(QStringLiteral("VendorAppVersion"));
}

QVariantList ZVNXMLParserCS::dxiLoginResponse() const
{
    QVariantList tokens;
    for (const XmlNode& node : nodes(QStringLiteral("Token"))) {
        const QString index = node.attribute(QStringLiteral("index"));
        const QString type = node.attribute(QStringLiteral("type"));
        const QString value = node.text();
        if (index.isNull() || type.isNull() || value.isEmpty())
            continue;
        tokens.append(QVariantMap{{QStringLiteral("index"), index},
                                  {QStringLiteral("type"), type},
                                  {QStringLiteral("value"), value}});
    }
    return tokens;
}

QVariantList ZVNXMLParserCS::dxiLoginChallengeResponse() const
{
    QVariantList collections;
    for (const XmlNode& node : nodes(QStringLiteral("ContractCollection"))) {
        const QString index = node.attribute(QStringLiteral("index"));
        const QString alias = node.attribute(QStringLiteral("alias"));
        const QString value = node.text();
        if (index.isNull() || value.isEmpty())
            continue;
        collections.append(QVariantMap{{QStringLiteral("index"), index},
                                       {QStringLiteral("alias"), alias.isNull() ? QStringLiteral("") : alias},
                                       {QStringLiteral("value"), value}});
    }
    return collections;
}

QString ZVNXMLParserCS::tokenChallenge() const
{
    return text(QStringLiteral("TokenChallenge"));
}

QString ZVNXMLParserCS::tokenType() const
{
    return text(QStringLiteral("TokenType"));
}

QString ZVNXMLParserCS::tokenDesc() const
{
    return text(QStringLiteral("TokenDesc"));
}

QVariantList ZVNXMLParserCS::eDocumentsInfos() const
{
    QVariantList files;
    for (const XmlNode& node : nodes(QStringLiteral("EDocsFile"))) {
        QVariantMap file;
        const QString name = csChildText(node, QStringLiteral("Filename"));
        if (!name.isEmpty())
            file.insert(QStringLiteral("Filename"), name);
        const QByteArray data = csStrictHexBytes(csChildText(node, QStringLiteral("FileContent")));
        if (!data.isEmpty())
            file.insert(QStringLiteral("pdfData"), data);
        files.append(file);
    }
    return files;
}

QVariantList ZVNXMLParserCS::eDocumentsFileListInfos() const
{
    static const std::array<std::pair<const char*, const char*>, 12> fields{{
        {"AccountNumber", "accountNumber"},
        {"RecipientCif", "recipientCif"},
        {"DocumentID", "documentID"},
        {"OwnerCif", "ownerCif"},
        {"Importance", "importance"},
        {"DocumentType", "documentType"},
        {"DocumentStatus", "documentStatus"},
        {"Filename", "fileName"},
        {"DateofIssue", "dateOfIssue"},
        {"Currency", "currency"},
        {"DocIdChar", "docIdChar"},
        {"ModifyTicket", "modifyTicket"},
    }};
    QVariantList entries;
    for (const XmlNode& node : nodes(QStringLiteral("EDocsFileListEntry"))) {
        QVariantMap entry;
        for (const auto& [element, key] : fields) {
            const QString text = csChildText(node, QString::fromLatin1(element));
            if (!text.isEmpty())
                entry.insert(QString::fromLatin1(key), text);
        }
        entries.append(entry);
    }
    return entries;
}
