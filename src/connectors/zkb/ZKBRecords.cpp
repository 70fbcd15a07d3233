/*
 * Reads the records of a ZKB answer from their XML nodes and turns status texts, dates, amounts
 * and booleans into typed values. A record's parse() asks for its fields by name through
 * fieldNode(), which leaves out the fields of records nested in it and takes the last one that
 * remains. A failed query is kept with setError() and makes parse() return false; whether a
 * missing field is also a failure is decided by each record. The status tables serve both
 * directions, from text to number and back, by position alone.
 */
#include "connectors/zkb/ZKBRecords.h"

#include "connection/ZVNChallengeImage.h"
#include "foundation/DateHelpers.h"
#include "foundation/LeadingInteger.h"
#include "foundation/StringExtensions.h"
#include "foundation/ZVNColors.h"
#include "foundation/ZVNErrorsReporting.h"

#include <QSet>
#include <iterator>

namespace {

// The elements of the records nested in a record: their fields are not the enclosing record's.
const QSet<QString>& zkbrec_nestedRecordNames()
{
    // Built once, at the first call. The names are compared with localName(), so a namespace
    // prefix in the answer does not matter. A new kind of nested record needs its name here, or
    // its fields are taken for those of the enclosing record.
    static const QSet<QString> names{QStringLiteral("zahlungsgruppen"), QStringLiteral("zahlungen"),
                                     QStringLiteral("totalrekordInfo"), QStringLiteral("fehlermeldung"),
                                     QStringLiteral("fehler"),          QStringLiteral("warnungen"),
                                     QStringLiteral("korrekturen")};
    return names;
}

// The file-status texts of the answers, for the values 1 to 5.
constexpr const char* dateiStatusTexts[] = {"EINGELIEFERT", "AKZEPTIERT", "ABGEWIESEN", "NICHT_VORHANDEN",
                                            "GELOESCHT"};

// The item-status texts of the answers and the fixed German texts shown for them, for the values 1 to 12.
struct PostenStatusTexts
{
    // Compared exactly with the text in the answer, so it must keep the bank's spelling.
    const char* answerText;
    const char* displayText;
};
// The position is the status value: "PENDENT" at index 7 is status 8. An entry put in the middle
// or moved changes the value of those after it, so the order must agree with the status constants.
constexpr PostenStatusTexts postenStatusTable[] = {
    {"VERARBEITET", "Verarbeitet"},
    {"FEHLERHAFT", "Fehlerhaft"},
    {"ERFASST", "Erfasst"},
    {"ERSTE_UNTERSCHRIFT_EIGEN", "Erste Unterschrift eigen"},
    {"ERSTE_UNTERSCHRIFT_FREMD", "Erste Unterschrift fremd"},
    {"ERSTE_LOESCHUNG_EIGEN", "Erste Loeschung eigen"},
    {"ERSTE_LOESCHUNG_FREMD", "Erste Loeschung fremd"},
    {"PENDENT", "Pendent"},
    {"NOTEINGELIEFERT", "Noteingeliefert"},
    {"WARTET_AUF_PAPIERFREIGABE", "Wartet auf Papierfreigabe"},
    // The bank's own wording, kept apart from the file status "GELOESCHT".
    {"GELOESCHT", "Geloescht Postenstatus"},
    {"BLOCKIERT", "Blockiert"},
};

} // namespace

ZKBDatatype::ZKBDatatype(const XmlNode& node) : node_(node) {}

QString ZKBDatatype::stringWithDateiStatus(qint32 status)
{
    // Values start at 1 and indexes at 0: status 3 reads index 2, "ABGEWIESEN". 0, negative values
    // and 6 fall outside and get the text below with their number.
    if (status >= 1 && status <= qint32(std::size(dateiStatusTexts)))
        return QString::fromLatin1(dateiStatusTexts[status - 1]);
    return QStringLiteral("unbekannter Status (%1)").arg(status);
}

QString ZKBDatatype::stringWithPostenStatus(qint32 status)
{
    if (status >= 1 && status <= qint32(std::size(postenStatusTable)))
        return QString::fromLatin1(postenStatusTable[status - 1].answerText);
    // Empty but not null, unlike displayStringWithPostenStatus(), which has a readable text for an
    // unknown status.
    return QStringLiteral("");
}

QString ZKBDatatype::displayStringWithPostenStatus(qint32 status)
{
    if (status >= 1 && status <= qint32(std::size(postenStatusTable)))
        return QString::fromLatin1(postenStatusTable[status - 1].displayText);
    return QStringLiteral("Unbekannter Status");
}

QString ZKBDatatype::description() const
{
    return node_.text();
}

qint32 ZKBDatatype::dateiStatusWithString(const QString& text) const
{
    // The comparison is exact: other capitals or a space around the text make the status unknown.
    for (qint32 index = 0; index < qint32(std::size(dateiStatusTexts)); ++index) {
        if (text == QLatin1String(dateiStatusTexts[index]))
            return index + 1;
    }
    // An unknown file status is reported as an error before it is returned; an unknown item
    // status, in postenStatusWithString(), is returned without a report.
    ZVNErrorsReporting::sharedErrorsReporting().reportErrorDescriptionContext(
        QStringLiteral("Zolvan: ZKB error, wrong status (%1)").arg(text),
        "-[ZKBDatatype dateiStatusWithString:]");
    return DateiStatusUnknown;
}

qint32 ZKBDatatype::postenStatusWithString(const QString& text) const
{
    for (qint32 index = 0; index < qint32(std::size(postenStatusTable)); ++index) {
        if (text == QLatin1String(postenStatusTable[index].answerText))
            return index + 1;
    }
    return PostenStatusUnknown;
}

bool ZKBDatatype::parse()
{
    // The plain record has no fields to read, so it reports that nothing was parsed; the derived
    // records bring their own parse().
    return false;
}

QDateTime ZKBDatatype::dateWithSoapString(const QString& text)
{
    if (text.size() < 10)
        return QDateTime();
    // Only the date part is taken, by position: "2024-03-15T10:30:00" gives "2024", "03" and "15".
    // The separators are not checked, and the time and zone are dropped.
    return dateFromYearMonthDayStrings(text.mid(0, 4), text.mid(5, 2), text.mid(8, 2));
}

std::optional<Decimal> ZKBDatatype::decimalNumberWithSoapString(const QString& text)
{
    // Decimal reads "." whatever the locale and refuses anything but a whole number text: a malformed
    // amount is no amount rather than its leading digits.
    if (text.isNull())
        return std::nullopt;
    const std::optional<Decimal> amount = Decimal::fromString(text.trimmed());
    // Not-a-number becomes nullopt as well, so callers have a single case to test for a missing or
    // unusable amount.
    if (!amount || amount->isNaN())
        return std::nullopt;
    return amount;
}

bool ZKBDatatype::boolWithSoapString(const QString& text)
{
    // Capitals do not matter, but nothing is trimmed: "TRUE" is true, while "1", an empty text and
    // " true" are false.
    return text.toLower() == QLatin1String("true");
}

QList<XmlNode> ZKBDatatype::fieldNodes(const QString& name, QString* queryError) const
{
    QList<XmlNode> fields;
    if (node_.isNull())
        return fields;
    // Searches at every depth below the node, not just its children, so fields inside wrapper
    // elements are found too. That is also why nested records must be filtered out afterwards.
    const QList<XmlNode> found = node_.nodes(QStringLiteral(".//") + name, queryError);
    for (const XmlNode& candidate : found) {
        bool nested = false;
        // Walks from the candidate's parent up to this record's node, which is not tested itself.
        // A zahlungStatus inside zahlungen is thus skipped for the enclosing group, yet found when
        // that zahlungen element is the record. The candidate's own name is not tested either, so
        // a query for "zahlungen" still returns those records.
        for (XmlNode up = candidate.parent(); !up.isNull() && up != node_; up = up.parent()) {
            if (zkbrec_nestedRecordNames().contains(up.localName())) {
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
    // With several matches the last one wins. A null node means either no match or a failed query;
    // only queryError tells which.
    return fields.isEmpty() ? XmlNode() : fields.last();
}

QString ZKBDatatype::fieldText(const QString& path, QString* queryError) const
{
    const XmlNode field = fieldNode(path, queryError);
    // Null stands for a missing field.
    return field.isNull() ? QString() : field.text();
}

qint64 ZKBDatatype::fieldInteger(const QString& path, QString* queryError) const
{
    return leadingIntegerValue(fieldText(path, queryError));
}

bool ZKBDatatype::readZahlungStatus(qint32* status)
{
    QString queryError;
    // Three outcomes: without the field the result is true and *status keeps the caller's value; a
    // failed query gives false with an error set; an unknown text gives false with *status set to
    // PostenStatusUnknown and no error set here.
    const XmlNode field = fieldNode(QStringLiteral("zahlungStatus"), &queryError);
    if (field.isNull()) {
        if (queryError.isNull())
            return true;
        setError(queryError);
        return false;
    }
    *status = postenStatusWithString(field.text());
    return *status != PostenStatusUnknown;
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
    // Both queries are done before either member changes, so a failed one leaves the record as it
    // was. A missing code counts as 0 and a missing text as null, and neither makes parse() fail.
    code_ = codeNode.isNull() ? 0 : leadingIntegerValue(codeNode.text());
    inhalt_ = inhaltNode.isNull() ? QString() : inhaltNode.text();
    return true;
}

QString ZKBMeldung::zvnMessage() const
{
    // The code line is there even for code 0, the text line only when there is a text.
    QString message = QStringLiteral("ZKB Fehler\nCode: ") + QString::number(code_);
    if (!inhalt_.isEmpty())
        message += QStringLiteral("\nText: ") + inhalt_;
    return message;
}

bool ZKBFault::parse()
{
    // Pairs each element name with the member it fills; a further field needs only another pair
    // here.
    const QList<std::pair<QString, QString*>> fields{{QStringLiteral("faultcode"), &faultcode_},
                                                     {QStringLiteral("faultstring"), &faultstring_},
                                                     {QStringLiteral("detail"), &detail_}};
    for (const auto& [name, target] : fields) {
        // Fresh for each field, so an error can only come from the query just made. Members are
        // filled as the loop goes: if "detail" fails, the two before it keep their new values.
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
    // With all three parts empty the heading would stand alone, so a fixed line says that the
    // error was unexpected.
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
    // fromVariantMap() reads these same three keys; change them in both places, or stored values
    // come back empty.
    return {{QStringLiteral("lm_id"), lmId_},
            {QStringLiteral("bezeichnung"), bezeichnung_},
            {QStringLiteral("art"), art_}};
}

ZKBLegitimationsmittel ZKBLegitimationsmittel::fromVariantMap(const QVariantMap& map)
{
    // A key that is missing from the map gives a null text, not a failure.
    return ZKBLegitimationsmittel(map.value(QStringLiteral("lm_id")).toString(),
                                  map.value(QStringLiteral("bezeichnung")).toString(),
                                  map.value(QStringLiteral("art")).toString());
}

QString ZKBLegitimationsmittel::attributedBezeichnungSelected(bool selected) const
{
    // The name comes from the bank: escaped, so that it shows as the text it is and never as markup.
    const QColor colour = selected ? ZVNColors::white() : ZVNColors::darkGray();
    // name() gives the colour as "#rrggbb", which fits the style attribute as it is.
    return QStringLiteral("<span style=\"color:%1\">").arg(colour.name()) + bezeichnung_.toHtmlEscaped() +
           QStringLiteral("</span>");
}

QImage ZKBPhotoTanImage::imageWithBase64Text(const QString& text)
{
    return ZVNChallengeImage::decode(stringByRemovingCR(text).toUtf8());
}

bool ZKBPhotoTanImage::parse()
{
    QString queryError;
    const XmlNode field = fieldNode(QStringLiteral("imageBase64"), &queryError);
    // Unlike the fields of ZKBMeldung and ZKBFault, the image is required. False with no error set
    // here means that the element is missing; with one, that the query failed.
    if (field.isNull()) {
        if (!queryError.isNull())
            setError(queryError);
        return false;
    }
    // The decoded image is not tested, so true says only that the element was there; a caller has
    // to look at the image itself.
    photoTanImage_ = imageWithBase64Text(field.text());
    return true;
}
