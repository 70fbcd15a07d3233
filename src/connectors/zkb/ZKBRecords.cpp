#include "connectors/zkb/ZKBRecords.h"

#include "connection/ZVNChallengeImage.h"
#include "foundation/StringExtensions.h"

#include <QSet>

namespace {

// The elements of the records nested in a record: their fields are not the enclosing record's.
const QSet<QString>& nestedRecordNames()
{
    static const QSet<QString> names{QStringLiteral("zahlungsgruppen"), QStringLiteral("zahlungen"),
                                     QStringLiteral("totalrekordInfo"), QStringLiteral("fehlermeldung"),
                                     QStringLiteral("fehler"),          QStringLiteral("warnungen"),
                                     QStringLiteral("korrekturen")};
    return names;
}

} // namespace

ZKBDatatype::ZKBDatatype(const XmlNode& node) : node_(node) {}

QString ZKBDatatype::stringWithDateiStatus(qint32 status)
{
    (void)status;
    return QString();
}

QString ZKBDatatype::stringWithPostenStatus(qint32 status)
{
    (void)status;
    return QString();
}

QString ZKBDatatype::displayStringWithPostenStatus(qint32 status)
{
    (void)status;
    return QString();
}

QString ZKBDatatype::description() const
{
    return node_.text();
}

qint32 ZKBDatatype::dateiStatusWithString(const QString& text) const
{
    (void)text;
    return DateiStatusUnknown;
}

qint32 ZKBDatatype::postenStatusWithString(const QString& text) const
{
    (void)text;
    return PostenStatusUnknown;
}

bool ZKBDatatype::parse()
{
    return false;
}

QDateTime ZKBDatatype::dateWithSoapString(const QString& text)
{
    (void)text;
    return QDateTime();
}

std::optional<Decimal> ZKBDatatype::decimalNumberWithSoapString(const QString& text)
{
    (void)text;
    return std::nullopt;
}

bool ZKBDatatype::boolWithSoapString(const QString& text)
{
    return text.toLower() == QLatin1String("true");
}

QList<XmlNode> ZKBDatatype::fieldNodes(const QString& name, QString* queryError) const
{
    QList<XmlNode> fields;
    if (node_.isNull())
        return fields;
    const QList<XmlNode> found = node_.nodes(QStringLiteral(".//") + name, queryError);
    for (const XmlNode& candidate : found) {
        bool nested = false;
        for (XmlNode up = candidate.parent(); !up.isNull() && up != node_; up = up.parent()) {
            if (nestedRecordNames().contains(up.localName())) {
                nested = true;
                break;
            }
        }
        if (!nested)
            fields.append(candidate);
    }
    return fields;
}

XmlNode ZKBDatatype::fieldNode(const QString& path, QString* queryError) const
{
    const QList<XmlNode> fields = fieldNodes(path, queryError);
    return fields.isEmpty() ? XmlNode() : fields.last();
}

QString ZKBDatatype::fieldText(const QString& path, QString* queryError) const
{
    const XmlNode field = fieldNode(path, queryError);
    return field.isNull() ? QString() : field.text();
}

qint64 ZKBDatatype::fieldInteger(const QString& path, QString* queryError) const
{
    return fieldText(path, queryError).trimmed().toLongLong();
}

bool ZKBMeldung::parse()
{
    QString queryError;
    const XmlNode codeNode = fieldNode(QStringLiteral("code"), &queryError);
    if (codeNode.isNull() && !queryError.isNull()) {
        setError(queryError);
        return false;
    }
    const XmlNode inhaltNode = fieldNode(QStringLiteral("inhalt"), &queryError);
    if (inhaltNode.isNull() && !queryError.isNull()) {
        setError(queryError);
        return false;
    }
    code_ = codeNode.isNull() ? 0 : codeNode.text().trimmed().toLongLong();
    inhalt_ = inhaltNode.isNull() ? QString() : inhaltNode.text();
    return true;
}

QString ZKBMeldung::zvnMessage() const
{
    QString message = QStringLiteral("ZKB Fehler\nCode: ") + QString::number(code_);
    if (!inhalt_.isEmpty())
        message += QStringLiteral("\nText: ") + inhalt_;
    return message;
}

bool ZKBFault::parse()
{
    const QList<std::pair<QString, QString*>> fields{{QStringLiteral("faultcode"), &faultcode_},
                                                     {QStringLiteral("faultstring"), &faultstring_},
                                                     {QStringLiteral("detail"), &detail_}};
    for (const auto& [name, target] : fields) {
        QString queryError;
        const XmlNode field = fieldNode(name, &queryError);
        if (!field.isNull()) {
            *target = field.text();
        } else if (!queryError.isNull()) {
            setError(queryError);
            return false;
        }
    }
    return true;
}

QString ZKBFault::zvnFaultMessage() const
{
    QString message = QStringLiteral("SOAP Fehler");
    if (!faultcode_.isEmpty())
        message += QStringLiteral("\nCode: ") + faultcode_;
    if (!faultstring_.isEmpty())
        message += QStringLiteral("\nText: ") + faultstring_;
    if (!detail_.isEmpty())
        message += QStringLiteral("\nDetail: ") + detail_;
    if (faultcode_.isEmpty() && faultstring_.isEmpty() && detail_.isEmpty())
        message += QStringLiteral("\nUnerwarteter Fehler");
    return message;
}

ZKBLegitimationsmittel::ZKBLegitimationsmittel(const QString& lmId, const QString& bezeichnung,
                                               const QString& art)
    : lmId_(lmId), bezeichnung_(bezeichnung), art_(art)
{}

QVariantMap ZKBLegitimationsmittel::toVariantMap() const
{
    return {{QStringLiteral("lm_id"), lmId_},
            {QStringLiteral("bezeichnung"), bezeichnung_},
            {QStringLiteral("art"), art_}};
}

ZKBLegitimationsmittel ZKBLegitimationsmittel::fromVariantMap(const QVariantMap& map)
{
    return ZKBLegitimationsmittel(map.value(QStringLiteral("lm_id")).toString(),
                                  map.value(QStringLiteral("bezeichnung")).toString(),
                                  map.value(QStringLiteral("art")).toString());
}

QImage ZKBPhotoTanImage::imageWithBase64Text(const QString& text)
{
    return ZVNChallengeImage::decode(stringByRemovingCR(text).toUtf8());
}

bool ZKBPhotoTanImage::parse()
{
    QString queryError;
    const XmlNode field = fieldNode(QStringLiteral("imageBase64"), &queryError);
    if (field.isNull()) {
        if (!queryError.isNull())
            setError(queryError);
        return false;
    }
    photoTanImage_ = imageWithBase64Text(field.text());
    return true;
}
