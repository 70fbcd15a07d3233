// The field maps of a slip form: which control (by its integer tag) shows which payment field (by its
// identifier, the attribute's name), both ways. Each form kind has ONE source file,
// ":/slipmaps/<K>.json", from which both directions are made when it is loaded, so a tag and its
// identifier are never written down twice. The file is a JSON object:
//     { "extends": "CC", "fields": [ [11, "benAccount"], [15, "benClearing"] ] }
// "extends" (optional) takes every pair of another kind's file first; "fields" lists the kind's own pairs.
// A tag or an identifier used twice (also across "extends") refuses the whole file with an error that
// names it, so a form never shows two fields in one control or one field in two.
//
// The resource names the forms ask for are "IdsForTags<K>" and "TagsForIds<K>"; the base names
// "IdentifiersForTagsEMPTY" and "TagsForIdentifiersEMPTY" stand for the empty maps. Loaded maps are kept
// for the life of the process (read-only resources, main thread).
#pragma once

#include <QHash>
#include <QList>
#include <QStringList>
#include <QString>
#include <optional>

class ZVNSlipFieldMaps
{
public:
    static QString identifiersFileNameForSuffix(const QString& suffix); // "IdsForTags" + suffix
    static QString tagsFileNameForSuffix(const QString& suffix);        // "TagsForIds" + suffix
    static QString baseIdentifiersFileName();                           // "IdentifiersForTagsEMPTY"
    static QString baseTagsFileName();                                  // "TagsForIdentifiersEMPTY"
    // The kind suffix K that a resource name stands for ("IdsForTagsQR" -> "QR"); "EMPTY" for the base
    // names; a null text for any other name.
    static QString suffixForResourceName(const QString& resourceName);

    ZVNSlipFieldMaps() = default;

    // Reads one map file's text. `lookUpBase` answers the text of a kind named by "extends" (null when it
    // has none). Refused (nullopt, `error` says why): bad JSON, a pair that is not [tag > 0, identifier],
    // an empty identifier, a tag or an identifier used twice, an unknown or circular "extends".
    using BaseLookUp = QByteArray (*)(const QString& suffix);
    static std::optional<ZVNSlipFieldMaps> fromJson(const QByteArray& json, QString* error,
                                                    BaseLookUp lookUpBase = nullptr);
    // The maps of a kind from the resources (kept once read). A missing file gives the empty maps; a
    // refused file gives the empty maps too, and its error goes to the error log once.
    static const ZVNSlipFieldMaps& mapsForSuffix(const QString& suffix);
    // The same through a resource name ("IdsForTagsQR" or "TagsForIdsQR"); unknown names: empty maps.
    static const ZVNSlipFieldMaps& mapsForResourceName(const QString& resourceName);
    // Whether the resources hold a map file for the kind.
    static bool hasMapsForSuffix(const QString& suffix);
    // Every kind with a map file in the resources (sorted).
    static QStringList availableSuffixes();

    bool isEmpty() const { return tags_.isEmpty(); }
    // The field identifier of a tag; a null text for a tag the map does not hold.
    QString identifierForTag(int tag) const { return identifiersByTag_.value(tag); }
    // The tag of an identifier; 0 when absent.
    int tagForIdentifier(const QString& identifier) const { return tagsByIdentifier_.value(identifier, 0); }
    // Tags and identifiers in the order of the file (the reading order of the form).
    const QList<int>& tags() const { return tags_; }
    QStringList identifiers() const;
    // The two directions as the resources of the forms name them: tag (decimal text) -> identifier and
    // identifier -> tag.
    QHash<QString, QString> identifiersForTags() const;
    QHash<QString, int> tagsForIdentifiers() const;

private:
    bool add(int tag, const QString& identifier, QString* error);

    QList<int> tags_;
    QHash<int, QString> identifiersByTag_;
    QHash<QString, int> tagsByIdentifier_;
};
