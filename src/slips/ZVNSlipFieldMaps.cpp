/*
 * Reads field maps, which pair a numeric tag with an identifier, from JSON resources and keeps
 * them for the life of the process. mapsForSuffix() is the main way in: it checks the suffix,
 * looks in its cache, and otherwise has fromJson() parse the text. Parsing first gathers the pairs
 * of the map and of those it extends, then passes them one by one to add(), which refuses
 * duplicates. The cache has no lock, so lookups must stay on one thread.
 */
#include "slips/ZVNSlipFieldMaps.h"

#include "foundation/ZVNErrorsReporting.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <map>

namespace {

const QString slipFieldMapsFolder = QStringLiteral(":/slipmaps/");
constexpr int slipFieldMapsMaxDepth = 8; // chains of "extends" longer than this are circular

// A null result means that there is no such map; callers test for it with isNull().
QByteArray slipFieldMapsResourceText(const QString& suffix)
{
    QFile file(slipFieldMapsFolder + suffix + QStringLiteral(".json"));
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// Accepts 1 to 40 ASCII letters and digits. The suffix becomes part of a resource path, so slashes
// and dots must not get through.
bool slipFieldMapsValidSuffix(const QString& suffix)
{
    if (suffix.isEmpty() || suffix.size() > 40)
        return false;
    for (const QChar c : suffix)
        if (!(c.isLetterOrNumber() && c.unicode() < 128))
            return false;
    return true;
}

} // namespace

// The prefixes used here and in tagsFileNameForSuffix() must match those suffixForResourceName()
// strips, or names built here no longer lead back to their map.
QString ZVNSlipFieldMaps::identifiersFileNameForSuffix(const QString& suffix)
{
    return QStringLiteral("IdsForTags") + suffix;
}

QString ZVNSlipFieldMaps::tagsFileNameForSuffix(const QString& suffix)
{
    return QStringLiteral("TagsForIds") + suffix;
}

QString ZVNSlipFieldMaps::baseIdentifiersFileName()
{
    return QStringLiteral("IdentifiersForTagsEMPTY");
}

QString ZVNSlipFieldMaps::baseTagsFileName()
{
    return QStringLiteral("TagsForIdentifiersEMPTY");
}

QString ZVNSlipFieldMaps::suffixForResourceName(const QString& resourceName)
{
    // The two base names begin with neither prefix below, so they need their own test.
    if (resourceName == baseIdentifiersFileName() || resourceName == baseTagsFileName())
        return QStringLiteral("EMPTY");
    for (const QString& prefix : {QStringLiteral("IdsForTags"), QStringLiteral("TagsForIds")}) {
        if (resourceName.startsWith(prefix)) {
            const QString suffix = resourceName.mid(prefix.size());
            // "IdsForTagsABC" gives "ABC"; a bare "IdsForTags" leaves nothing and gives a null
            // string, which mapsForSuffix() answers with the empty map.
            return slipFieldMapsValidSuffix(suffix) ? suffix : QString();
        }
    }
    return QString();
}

// Keeps tags and identifiers one to one. Both tests come before the first write, so a refused pair
// leaves the map unchanged.
bool ZVNSlipFieldMaps::add(int tag, const QString& identifier, QString* error)
{
    if (identifiersByTag_.contains(tag)) {
        if (error)
            *error = QStringLiteral("tag %1 is used twice (\"%2\" and \"%3\")")
                         .arg(tag)
                         .arg(identifiersByTag_.value(tag), identifier);
        return false;
    }
    if (tagsByIdentifier_.contains(identifier)) {
        if (error)
            *error = QStringLiteral("identifier \"%1\" is used twice (tags %2 and %3)")
                         .arg(identifier)
                         .arg(tagsByIdentifier_.value(identifier))
                         .arg(tag);
        return false;
    }
    // The three containers must change together: the list keeps the order of adding, the other two
    // serve lookups in each direction.
    tags_.append(tag);
    identifiersByTag_.insert(tag, identifier);
    tagsByIdentifier_.insert(identifier, tag);
    return true;
}

namespace {

// Appends the base's pairs before the map's own, so inherited fields come first. Duplicates are
// not looked for here; add() refuses them later, which means an extending map can add fields but
// not redefine a base's tag or identifier. After a failure `pairs` may be partly filled and must
// be dropped.
bool slipFieldMapsRead(const QByteArray& json, ZVNSlipFieldMaps::BaseLookUp lookUpBase, int depth,
                       QList<std::pair<int, QString>>& pairs, QString* error)
{
    const auto fail = [error](const QString& message) {
        if (error)
            *error = message;
        return false;
    };
    // The first map has depth 0, so a chain of nine maps is read and a tenth is refused. This is
    // what ends the recursion when two maps extend each other.
    if (depth > slipFieldMapsMaxDepth)
        return fail(QStringLiteral("\"extends\" goes round in a circle"));
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return fail(QStringLiteral("not JSON: %1 at offset %2").arg(parseError.errorString()).arg(parseError.offset));
    if (!document.isObject())
        return fail(QStringLiteral("the map is not a JSON object"));
    const QJsonObject root = document.object();
    // Refusing unknown keys makes a misspelt "extends" an error instead of a map that silently
    // lacks its base.
    for (auto it = root.begin(); it != root.end(); ++it)
        if (it.key() != QLatin1String("extends") && it.key() != QLatin1String("fields"))
            return fail(QStringLiteral("unknown key \"%1\"").arg(it.key()));
    if (root.contains(QLatin1String("extends"))) {
        // A value that is not a string reads as empty text, which the suffix test refuses.
        const QString base = root.value(QLatin1String("extends")).toString();
        if (!slipFieldMapsValidSuffix(base))
            return fail(QStringLiteral("\"extends\" names no kind"));
        const QByteArray baseText = lookUpBase ? lookUpBase(base) : QByteArray();
        if (baseText.isNull())
            return fail(QStringLiteral("\"extends\" names the kind \"%1\", which has no map").arg(base));
        // The base gets its own error text so that each level can put its name in front, showing
        // the path down to the faulty map.
        QString baseError;
        if (!slipFieldMapsRead(baseText, lookUpBase, depth + 1, pairs, &baseError))
            return fail(QStringLiteral("in \"%1\": %2").arg(base, baseError));
    }
    // The list is required even in a map that only extends another; it may be empty.
    const QJsonValue fields = root.value(QLatin1String("fields"));
    if (!fields.isArray())
        return fail(QStringLiteral("\"fields\" is missing or not a list"));
    const QJsonArray list = fields.toArray();
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QJsonArray pair = list.at(i).toArray();
        const double tag = pair.size() == 2 ? pair.at(0).toDouble(-1) : -1;
        const QString identifier = pair.size() == 2 ? pair.at(1).toString() : QString();
        // The range is tested before int(tag), since converting a double outside int's range is
        // undefined. The last comparison refuses fractions: 2.5 becomes 2 and differs. An entry
        // that is no array reads as an empty one and fails on its size.
        if (pair.size() != 2 || !pair.at(0).isDouble() || tag < 1 || tag > 1000000 || tag != int(tag)
            || !pair.at(1).isString() || identifier.trimmed().isEmpty() || identifier.trimmed() != identifier)
            return fail(QStringLiteral("field %1 is not a pair [tag above 0, identifier]").arg(i + 1));
        pairs.append({int(tag), identifier});
    }
    return true;
}

} // namespace

std::optional<ZVNSlipFieldMaps> ZVNSlipFieldMaps::fromJson(const QByteArray& json, QString* error,
                                                            BaseLookUp lookUpBase)
{
    QList<std::pair<int, QString>> pairs;
    if (!slipFieldMapsRead(json, lookUpBase, 0, pairs, error))
        return std::nullopt;
    ZVNSlipFieldMaps maps;
    for (const auto& [tag, identifier] : pairs)
        if (!maps.add(tag, identifier, error))
            return std::nullopt;
    return maps;
}

const ZVNSlipFieldMaps& ZVNSlipFieldMaps::mapsForSuffix(const QString& suffix)
{
    // std::map never moves its entries, so the references handed out stay valid while further maps
    // are added.
    static std::map<QString, ZVNSlipFieldMaps> loaded; // resources never change while the process runs
    static const ZVNSlipFieldMaps empty;
    if (!slipFieldMapsValidSuffix(suffix))
        return empty;
    const auto found = loaded.find(suffix);
    if (found != loaded.end())
        return found->second;
    ZVNSlipFieldMaps maps;
    const QByteArray text = slipFieldMapsResourceText(suffix);
    // A suffix without a resource gets an empty map without a report. A refused map is reported
    // and also cached as empty, so the report comes once and not at each lookup.
    if (!text.isNull()) {
        QString error;
        if (auto read = fromJson(text, &error, &slipFieldMapsResourceText))
            maps = std::move(*read);
        else
            ZVNErrorsReporting::sharedErrorsReporting().reportErrorDescriptionContext(
                QStringLiteral("Field map %1 refused: %2").arg(suffix, error),
                "+[ZVNSlipFieldMaps mapsForSuffix:]");
    }
    return loaded.emplace(suffix, std::move(maps)).first->second;
}

const ZVNSlipFieldMaps& ZVNSlipFieldMaps::mapsForResourceName(const QString& resourceName)
{
    return mapsForSuffix(suffixForResourceName(resourceName));
}

bool ZVNSlipFieldMaps::hasMapsForSuffix(const QString& suffix)
{
    // Tells only that the resource exists; its content is not parsed here.
    return slipFieldMapsValidSuffix(suffix) && QFile::exists(slipFieldMapsFolder + suffix + QStringLiteral(".json"));
}

QStringList ZVNSlipFieldMaps::availableSuffixes()
{
    QStringList suffixes;
    const QStringList files = QDir(slipFieldMapsFolder).entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
    // Five characters are the length of ".json", so "ABC.json" becomes "ABC".
    for (const QString& file : files)
        suffixes << file.chopped(5);
    return suffixes;
}

QStringList ZVNSlipFieldMaps::identifiers() const
{
    // Walks `tags_` and not the hash, which gives the order of the JSON lists with inherited
    // fields first.
    QStringList list;
    for (int tag : tags_)
        list << identifiersByTag_.value(tag);
    return list;
}

QHash<QString, QString> ZVNSlipFieldMaps::identifiersForTags() const
{
    // The tags become decimal text as keys, so tag 12 is found under "12".
    QHash<QString, QString> map;
    for (auto it = identifiersByTag_.begin(); it != identifiersByTag_.end(); ++it)
        map.insert(QString::number(it.key()), it.value());
    return map;
}

QHash<QString, int> ZVNSlipFieldMaps::tagsForIdentifiers() const
{
    return tagsByIdentifier_;
}
