// Look-ups of the texts the user sees, one function per string table. Tables are resources
// ":/strings/<table>.<lang>.json" for en, de, fr and it; a key missing in the interface language falls back
// to English, and a key missing there comes back as the key itself. An absent (null) key gives "".
#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

// The interface language as a code: "en", "de", "fr" or "it": the language chosen for the run, else the
// first of the system's UI languages that is one of them, else English; the environment variable
// ZOLVAN_LANGUAGE (one of the codes) overrides both.
QString interfaceLanguageCode();
// The language the user chose in the preferences, set once as the run starts (texts already shown keep
// theirs); a null text or a code not among the four leaves the choice to the system.
void setChosenInterfaceLanguage(const QString& code);
// The four languages of the interface, in the order "en", "de", "fr", "it".
const QStringList& interfaceLanguageCodes();

// The text of `key` in `table`, with the fallbacks above.
QString localizedStringFromTable(const QString& table, const QString& key);

QString localizedMiscString(const QString& key);
QString localizedUnfiledGroupName();
QString localizedAlertString(const QString& key);
QString localizedToolbarString(const QString& key);
QString localizedColumnTitle(const QString& key);
QString localizedAccessString(const QString& key);
QString localizedErrorString(const QString& key);
QString localizedOverlayText(const QString& key);
QString localizedTFDefaultsString(const QString& key);
// The default text of a field identifier, through the IdentifiersForTags dictionary; "" for an unknown one.
QString localizedTFDefaultsStringForIdentifier(const QString& identifier);

// The plural category of a count in a language: en, de and it take the singular form for 1 only, fr for 0
// and 1 (and for the fractions between, which counts never are). An unknown language counts as English.
enum class PluralCategory { One, Other };
PluralCategory pluralCategory(const QString& language, qint64 count);
// The text of `key` in `table` for `count` in the interface language: the form stored under "<key>.one"
// where the language's rule says one and the table holds that form, else the text of `key` (the form for
// every other count). Each "%n" in it becomes the count.
QString localizedPluralStringFromTable(const QString& table, const QString& key, qint64 count);
QString localizedMiscPluralString(const QString& key, qint64 count);

// Month names of the interface language (its word under "language" in "LocalizedAccessStrings");
// empty when the dictionary has no entry for that word.
QStringList localizedMonthNames();
QStringList localizedShortMonthNames();

class ZVNLocalization
{
public:
    // Field identifier -> key of its default text; loaded once.
    static const QVariantMap& zvnSharedIdentifiersAndTagsDictionary();
};
