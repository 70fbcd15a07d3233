#include "rules/ClearingsConverter.h"

#include "platform/TextEncoding.h"
#include "rules/ClearingsPropertyLists.h"

#include <QDir>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <algorithm>
#include <array>

namespace {

struct FieldRange
{
    int start;
    int length;
};

// Start and width of each field of a master-file line.
constexpr std::array<FieldRange, 23> fieldRanges{
    {{0, 2},    {2, 5},    {7, 4},    {11, 5},  {16, 6},  {22, 5},   {27, 1},   {28, 8},
     {36, 1},   {37, 1},   {38, 1},   {39, 15}, {54, 60}, {114, 35}, {149, 35}, {184, 10},
     {194, 35}, {229, 18}, {247, 18}, {265, 5}, {270, 2}, {272, 12}, {284, 14}}};

enum Field {
    bankGroupField = 0,
    clearingField = 1,
    newClearingField = 3,
    headField = 5,
    shortNameField = 11,
    nameField = 12,
    addressField = 13,
    zipField = 15,
    cityField = 16,
    postAccountField = 21,
    bicField = 22,
};

// Institution ids are kept as digits without leading zeros ("00762" and "762" are one bank).
QString withoutLeadingZerosKeepingOne(const QString& digits)
{
    qsizetype first = 0;
    while (first < digits.size() - 1 && digits.at(first) == QLatin1Char('0'))
        ++first;
    return digits.mid(first);
}

bool sameName(const QString& a, const QString& b)
{
    return a.simplified().compare(b.simplified(), Qt::CaseInsensitive) == 0;
}

struct Institution
{
    QString name;
    QString shortName;
    QString bic;
    QStringList clearings;
};

std::optional<QList<Institution>> institutionsFromJson(const QByteArray& json, QString* error)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    QJsonArray items;
    if (document.isArray())
        items = document.array();
    else if (document.isObject() && document.object().value(QStringLiteral("entries")).isArray())
        items = document.object().value(QStringLiteral("entries")).toArray();
    else {
        if (error)
            *error = QStringLiteral("current directory is neither a list nor an object with \"entries\": %1")
                         .arg(parseError.error == QJsonParseError::NoError ? QStringLiteral("wrong shape")
                                                                           : parseError.errorString());
        return std::nullopt;
    }
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,5}$"));
    QList<Institution> institutions;
    for (const QJsonValue& value : items) {
        const QJsonObject item = value.toObject();
        Institution institution;
        institution.name = item.value(QStringLiteral("name")).toString().trimmed();
        institution.shortName = item.value(QStringLiteral("short_name")).toString().trimmed();
        institution.bic = item.value(QStringLiteral("bic")).toString().trimmed();
        QJsonArray codes = item.value(QStringLiteral("bank_codes")).toArray();
        if (item.contains(QStringLiteral("bank_code")))
            codes.append(item.value(QStringLiteral("bank_code")));
        for (const QJsonValue& code : codes) {
            const QString text = code.toString().trimmed();
            if (digits.match(text).hasMatch())
                institution.clearings.append(withoutLeadingZerosKeepingOne(text));
        }
        if (institution.clearings.isEmpty() || institution.name.isEmpty())
            continue;
        if (institution.shortName.isEmpty())
            institution.shortName = institution.name;
        institutions.append(institution);
    }
    return institutions;
}

} // namespace

QStringList ClearingsConverter::rangesArray()
{
    QStringList ranges;
    for (const FieldRange& range : fieldRanges)
        ranges.append(QStringLiteral("%1 %2").arg(range.start).arg(range.length));
    return ranges;
}

QStringList ClearingsConverter::arrayWithLineString(const QString& line)
{
    if (line.size() != masterLineLength)
        return {};
    QStringList fields;
    fields.reserve(static_cast<qsizetype>(fieldRanges.size()));
    for (const FieldRange& range : fieldRanges)
        fields.append(line.mid(range.start, range.length).trimmed());
    return fields;
}

bool ClearingsConverter::readMasterFile(const QByteArray& windows1252Data, QString* error)
{
    QString problem;
    const std::optional<QString> text =
        TextEncoding::decode(windows1252Data, TextEncoding::Encoding::Windows1252, &problem);
    if (!text) {
        if (error)
            *error = QStringLiteral("the bank master file is not Windows-1252 text: %1").arg(problem);
        return false;
    }
    const bool read = readMasterText(*text);
    if (!read && error)
        *error = QStringLiteral("the bank master file holds no line of %1 characters").arg(masterLineLength);
    return read;
}

bool ClearingsConverter::readMasterText(const QString& text)
{
    const qsizetype before = m_records.size();
    // Lines end in LF or CRLF (the published file), or a lone CR.
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    m_endsInsideLine = !lines.isEmpty() && !lines.last().isEmpty();
    for (qsizetype index = 0; index < lines.size(); ++index) {
        const QString& line = lines.at(index);
        if (line.isEmpty())
            continue;
        const QStringList fields = arrayWithLineString(line);
        if (fields.isEmpty()) {
            m_skippedLines.append(static_cast<int>(index + 1));
            continue;
        }
        Record record;
        const QString newClearing = withoutLeadingZerosKeepingOne(fields.at(newClearingField));
        record.renumbered = !newClearing.isEmpty();
        ClearingEntry& entry = record.entry;
        entry.insert(ClearingKeys::bankGroup, fields.at(bankGroupField));
        entry.insert(ClearingKeys::clearing,
                     record.renumbered ? newClearing : withoutLeadingZerosKeepingOne(fields.at(clearingField)));
        entry.insert(ClearingKeys::clearingHead, withoutLeadingZerosKeepingOne(fields.at(headField)));
        entry.insert(ClearingKeys::bankShort, fields.at(shortNameField));
        entry.insert(ClearingKeys::bank, fields.at(nameField));
        entry.insert(ClearingKeys::address, fields.at(addressField));
        entry.insert(ClearingKeys::zip, fields.at(zipField));
        entry.insert(ClearingKeys::city, fields.at(cityField));
        entry.insert(ClearingKeys::postAccount,
                     QString(fields.at(postAccountField)).remove(QLatin1Char('*')));
        entry.insert(ClearingKeys::bic, fields.at(bicField));
        m_records.append(record);
    }
    return m_records.size() > before;
}

int ClearingsConverter::headOfficeTemplateFor(const QStringList& clearings,
                                              const QHash<QString, QList<qsizetype>>& byClearing) const
{
    // The head-office line of the first of these ids that the master file knows, else its first line.
    for (const QString& clearing : clearings) {
        const QList<qsizetype> indexes = byClearing.value(clearing);
        for (const qsizetype i : indexes) {
            const Record& record = m_records.at(i);
            if (!record.renumbered && record.entry.value(ClearingKeys::clearingHead) == clearing)
                return static_cast<int>(i);
        }
        if (!indexes.isEmpty())
            return static_cast<int>(indexes.first());
    }
    return -1;
}

bool ClearingsConverter::applyCurrentDirectory(const QByteArray& json, QString* error)
{
    const std::optional<QList<Institution>> institutions = institutionsFromJson(json, error);
    if (!institutions)
        return false;

    QHash<QString, QList<qsizetype>> recordsByClearing;
    for (qsizetype i = 0; i < m_records.size(); ++i)
        recordsByClearing[m_records.at(i).entry.value(ClearingKeys::clearing)].append(i);

    // First the ids both know: the current name, BIC and (when the name changed) short name win.
    struct Missing
    {
        const Institution* institution;
        QString clearing;
    };
    QList<Missing> missing;
    for (const Institution& institution : *institutions) {
        for (const QString& clearing : institution.clearings) {
            const auto found = recordsByClearing.constFind(clearing);
            if (found == recordsByClearing.constEnd()) {
                missing.append({&institution, clearing});
                continue;
            }
            for (const qsizetype index : *found) {
                ClearingEntry& entry = m_records[index].entry;
                if (!sameName(entry.value(ClearingKeys::bank), institution.name)) {
                    entry.insert(ClearingKeys::bank, institution.name);
                    entry.insert(ClearingKeys::bankShort, institution.shortName);
                }
                if (!institution.bic.isEmpty())
                    entry.insert(ClearingKeys::bic, institution.bic);
                ++m_updated;
            }
        }
    }

    // Then the ids the master file lacks (QR-IIDs, new branches and banks), in the order of their number.
    std::sort(missing.begin(), missing.end(),
              [](const Missing& a, const Missing& b) { return a.clearing.toInt() < b.clearing.toInt(); });
    QHash<QString, qsizetype> headOfficeByBic;
    for (qsizetype i = 0; i < m_records.size(); ++i) {
        const ClearingEntry& entry = m_records.at(i).entry;
        if (!m_records.at(i).renumbered &&
            entry.value(ClearingKeys::clearing) == entry.value(ClearingKeys::clearingHead) &&
            !entry.value(ClearingKeys::bic).isEmpty() &&
            !headOfficeByBic.contains(entry.value(ClearingKeys::bic)))
            headOfficeByBic.insert(entry.value(ClearingKeys::bic), i);
    }
    QList<Record> added;
    for (const Missing& item : missing) {
        const Institution& institution = *item.institution;
        // An id of an institution that the master file knows under another id (a QR-IID, a new branch
        // number) belongs to that bank and its head office: take group, head office and domicile from it.
        int model = headOfficeTemplateFor(institution.clearings, recordsByClearing);
        if (model < 0 && !institution.bic.isEmpty())
            model = static_cast<int>(headOfficeByBic.value(institution.bic, -1));
        Record record;
        ClearingEntry& entry = record.entry;
        if (model >= 0) {
            entry = m_records.at(model).entry;
            record.renumbered = true;
            if (!sameName(entry.value(ClearingKeys::bank), institution.name))
                entry.insert(ClearingKeys::bankShort, institution.shortName);
        } else {
            // A bank unknown to the master file: its own head office, group and domicile unknown.
            for (const QString& key : {ClearingKeys::bankGroup, ClearingKeys::address, ClearingKeys::zip,
                                       ClearingKeys::city, ClearingKeys::postAccount})
                entry.insert(key, QString(""));
            entry.insert(ClearingKeys::clearingHead, item.clearing);
            entry.insert(ClearingKeys::bankShort, institution.shortName);
        }
        entry.insert(ClearingKeys::clearing, item.clearing);
        entry.insert(ClearingKeys::bank, institution.name);
        entry.insert(ClearingKeys::bic, institution.bic);
        added.append(record);
    }
    m_records.append(added);
    m_added += static_cast<int>(added.size());
    return true;
}

ClearingEntries ClearingsConverter::entries() const
{
    ClearingEntries list;
    list.reserve(m_records.size());
    for (const Record& record : m_records)
        list.append(record.entry);
    return list;
}

namespace {
QVariantMap variantMap(const ClearingEntry& entry)
{
    QVariantMap map;
    for (auto it = entry.begin(); it != entry.end(); ++it)
        map.insert(it.key(), it.value());
    return map;
}
} // namespace

QVariantList ClearingsConverter::clearings() const
{
    QVariantList list;
    list.reserve(m_records.size());
    for (const Record& record : m_records)
        list.append(variantMap(record.entry));
    return list;
}

QVariantMap ClearingsConverter::bics() const
{
    QVariantMap bics;
    for (const Record& record : m_records) {
        const QString clearing = record.entry.value(ClearingKeys::clearing);
        if (record.renumbered || clearing != record.entry.value(ClearingKeys::clearingHead))
            continue;
        // A head office's branch lines follow its main line and mostly leave the BIC empty: a later line
        // takes the place of an earlier one only when that one has no BIC, so the head office keeps it.
        const auto kept = bics.constFind(clearing);
        if (kept == bics.constEnd() || kept->toMap().value(ClearingKeys::bic).toString().isEmpty())
            bics.insert(clearing, variantMap(record.entry));
    }
    return bics;
}

QVariantMap ClearingsConverter::clearingHeads() const
{
    QVariantMap heads;
    for (const Record& record : m_records)
        heads.insert(record.entry.value(ClearingKeys::clearing),
                     record.entry.value(ClearingKeys::clearingHead));
    return heads;
}

bool ClearingsConverter::writeToFolder(const QString& folder, QString* error) const
{
    if (m_records.isEmpty()) {
        if (error)
            *error = QStringLiteral("no bank entries to write");
        return false;
    }
    if (!QDir().mkpath(folder)) {
        if (error)
            *error = QStringLiteral("cannot create %1").arg(folder);
        return false;
    }
    const QDir dir(folder);
    return ClearingsPropertyLists::writeFile(dir.filePath(QStringLiteral("Clearings.plist")), clearings(),
                                             error) &&
           ClearingsPropertyLists::writeFile(dir.filePath(QStringLiteral("Bics.plist")), bics(), error) &&
           ClearingsPropertyLists::writeFile(dir.filePath(QStringLiteral("ClearingHeads.plist")),
                                             clearingHeads(), error);
}
