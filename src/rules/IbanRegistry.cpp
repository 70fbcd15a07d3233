#include "rules/IbanRegistry.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace {

constexpr int kSlots = 26 * 26;

bool isUpper(QChar c)
{
    return c >= u'A' && c <= u'Z';
}
bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

} // namespace

const IbanRegistry& IbanRegistry::sharedIbanRegistry()
{
    static const IbanRegistry shared(QStringLiteral(":/IbanRegistry.json"));
    return shared;
}

int IbanRegistry::slot(QStringView code)
{
    if (code.size() != 2 || !isUpper(code[0]) || !isUpper(code[1]))
        return -1;
    return (code[0].unicode() - u'A') * 26 + (code[1].unicode() - u'A');
}

IbanRegistry::IbanRegistry(const QString& path)
    : countryIndex_(kSlots, -1), territoryIndex_(kSlots, -1), territorySepa_(kSlots, 0)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    static const QRegularExpression segmentPattern(QStringLiteral("(\\d+)!([nac])"));

    const QJsonObject countries = root.value(QLatin1String("countries")).toObject();
    for (auto it = countries.begin(); it != countries.end(); ++it) {
        const int at = slot(it.key());
        const QJsonObject record = it.value().toObject();
        Entry entry;
        entry.country.code = it.key();
        entry.country.name = record.value(QLatin1String("name")).toString();
        entry.country.length = record.value(QLatin1String("length")).toInt();
        entry.country.bban = record.value(QLatin1String("bban")).toString();
        entry.country.sepa = record.value(QLatin1String("sepa")).toBool();
        entry.country.example = record.value(QLatin1String("example")).toString();
        int total = 4;
        for (const QRegularExpressionMatch& match : segmentPattern.globalMatch(entry.country.bban)) {
            const int count = match.captured(1).toInt();
            entry.segments.push_back({count, char(match.captured(2).at(0).unicode())});
            total += count;
        }
        // An entry whose structure does not add up to its length would refuse every IBAN of its country.
        if (at < 0 || total != entry.country.length || countries_.size() >= 0x7fff)
            continue;
        countryIndex_[at] = short(countries_.size());
        countries_.push_back(std::move(entry));
    }

    const QJsonObject territories = root.value(QLatin1String("territories")).toObject();
    for (auto it = territories.begin(); it != territories.end(); ++it) {
        const int at = slot(it.key());
        const QJsonObject record = it.value().toObject();
        const int owner = slot(record.value(QLatin1String("ibanCountry")).toString());
        if (at < 0 || owner < 0 || countryIndex_[owner] < 0)
            continue;
        territoryIndex_[at] = countryIndex_[owner];
        territorySepa_[at] = record.value(QLatin1String("sepa")).toBool() ? 1 : 0;
    }
}

QStringList IbanRegistry::countryCodes() const
{
    QStringList codes;
    for (const Entry& entry : countries_)
        codes.append(entry.country.code);
    codes.sort();
    return codes;
}

const IbanRegistry::Country* IbanRegistry::country(QStringView code) const
{
    const int at = slot(code);
    if (at < 0 || countryIndex_[at] < 0)
        return nullptr;
    return &countries_[size_t(countryIndex_[at])].country;
}

int IbanRegistry::ibanLengthForCountry(QStringView code) const
{
    const Country* found = country(code);
    return found ? found->length : 0;
}

bool IbanRegistry::isSepaCountry(QStringView code) const
{
    const int at = slot(code);
    if (at < 0)
        return false;
    if (countryIndex_[at] >= 0)
        return countries_[size_t(countryIndex_[at])].country.sepa;
    return territorySepa_[at] != 0;
}

QString IbanRegistry::ibanCountryForCode(QStringView code) const
{
    const int at = slot(code);
    if (at < 0)
        return QString();
    if (countryIndex_[at] >= 0)
        return countries_[size_t(countryIndex_[at])].country.code;
    if (territoryIndex_[at] >= 0)
        return countries_[size_t(territoryIndex_[at])].country.code;
    return QString();
}

bool IbanRegistry::conformsToRegistry(QStringView iban) const
{
    QChar chars[34];
    qsizetype count = 0;
    for (QChar c : iban) {
        if (c == u' ')
            continue;
        if (count == 34)
            return false;
        chars[count++] = c;
    }
    if (count < 4)
        return false;
    const int at = slot(QStringView(chars, 2));
    if (at < 0 || countryIndex_[at] < 0)
        return false;
    const Entry& entry = countries_[size_t(countryIndex_[at])];
    if (count != entry.country.length || !isDigit(chars[2]) || !isDigit(chars[3]))
        return false;
    qsizetype pos = 4;
    for (const Segment& segment : entry.segments) {
        for (int i = 0; i < segment.count; ++i, ++pos) {
            const QChar c = chars[pos];
            const bool ok = segment.kind == 'n'   ? isDigit(c)
                            : segment.kind == 'a' ? isUpper(c)
                                                  : (isDigit(c) || isUpper(c) || (c >= u'a' && c <= u'z'));
            if (!ok)
                return false;
        }
    }
    return true;
}
