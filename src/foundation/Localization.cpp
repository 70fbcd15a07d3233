/*
 * Finds the text for a key: it settles the interface language, loads that language's table on
 * first use, and falls back to English and then to the key. The functions named after a kind of
 * text only fix the table and leave the work to localizedStringFromTable, which settles the
 * language afresh at each look-up. Month names and the identifier dictionary come from JSON
 * resources of their own.
 */
#include "foundation/Localization.h"

#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QMutex>
#include <atomic>

namespace {

// Index into supportedLanguages() of the language chosen for the run, -1 for none. Read by look-ups on
// any thread.
std::atomic<int> chosenLanguageIndex{-1};

// The order matters: chosenLanguageIndex is a position in this list, and interfaceLanguageCodes
// hands the list out.
const QStringList& supportedLanguages()
{
    static const QStringList languages{QStringLiteral("en"), QStringLiteral("de"), QStringLiteral("fr"),
                                       QStringLiteral("it")};
    return languages;
}

// A file that cannot be opened and one that holds no JSON object both give an empty map, with no
// report.
QVariantMap readJsonResource(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object().toVariantMap();
}

// Tables are read once per process and kept; look-ups may come from any thread.
const QHash<QString, QString>& table(const QString& name, const QString& language)
{
    static QMutex mutex;
    static QHash<QString, QHash<QString, QString>> tables;
    const QString resource = QStringLiteral(":/strings/%1.%2.json").arg(name, language);
    QMutexLocker lock(&mutex);
    auto it = tables.find(resource);
    if (it == tables.end()) {
        // A resource that cannot be read is kept as an empty table, so it is not tried again and
        // its keys take the usual fallbacks.
        QHash<QString, QString> entries;
        const QVariantMap map = readJsonResource(resource);
        for (auto e = map.cbegin(); e != map.cend(); ++e)
            entries.insert(e.key(), e.value().toString());
        it = tables.insert(resource, entries);
    }
    return *it;
}

QStringList monthNames(const QString& resource)
{
    // The translated word is itself the key into the month resource, so the two files must agree
    // on it.
    const QString word = localizedAccessString(QStringLiteral("language"));
    return readJsonResource(resource).value(word).toStringList();
}

} // namespace

QString interfaceLanguageCode()
{
    const QString forced = QString::fromLatin1(qgetenv("ZOLVAN_LANGUAGE")).toLower();
    // An unset variable gives an empty text, which is not in the list, so the choice passes on.
    if (supportedLanguages().contains(forced))
        return forced;
    // Values from 0 up come from indexOf on the same list, so they are in range.
    if (const int chosen = chosenLanguageIndex.load(std::memory_order_relaxed); chosen >= 0)
        return supportedLanguages().at(chosen);
    for (const QString& ui : QLocale::system().uiLanguages()) {
        // Only the first two letters count: "de-CH" gives "de".
        const QString code = ui.left(2).toLower();
        if (supportedLanguages().contains(code))
            return code;
    }
    return QStringLiteral("en");
}

void setChosenInterfaceLanguage(const QString& code)
{
    // indexOf gives -1 for an unknown code, which is also the mark for no choice. Relaxed order is
    // enough, as no other data is published with the index.
    chosenLanguageIndex.store(int(supportedLanguages().indexOf(code)), std::memory_order_relaxed);
}

const QStringList& interfaceLanguageCodes()
{
    return supportedLanguages();
}

QString localizedStringFromTable(const QString& tableName, const QString& key)
{
    // Only a null key stops here; an empty one is looked up like any other.
    if (key.isNull())
        return QStringLiteral("");
    const QString language = interfaceLanguageCode();
    const auto& localized = table(tableName, language);
    auto it = localized.constFind(key);
    if (it != localized.cend())
        return *it;
    // For English the table has just been searched, so a second look-up would find nothing new.
    if (language != QLatin1String("en")) {
        const auto& english = table(tableName, QStringLiteral("en"));
        auto en = english.constFind(key);
        if (en != english.cend())
            return *en;
    }
    return key;
}

PluralCategory pluralCategory(const QString& language, qint64 count)
{
    if (language == QLatin1String("fr"))
        return count == 0 || count == 1 ? PluralCategory::One : PluralCategory::Other;
    return count == 1 ? PluralCategory::One : PluralCategory::Other;
}

QString localizedPluralStringFromTable(const QString& tableName, const QString& key, qint64 count)
{
    QString text;
    if (pluralCategory(interfaceLanguageCode(), count) == PluralCategory::One) {
        const QString singular = key + QStringLiteral(".one");
        // A failed look-up returns its own key, so getting "<key>.one" back shows that the form is
        // missing.
        text = localizedStringFromTable(tableName, singular);
        if (text == singular) // no singular form: the general one serves
            text = QString();
    }
    if (text.isNull())
        text = localizedStringFromTable(tableName, key);
    // Only "%n" is filled in; markers such as "%1" stay for the caller.
    return text.replace(QStringLiteral("%n"), QString::number(count));
}

QString localizedMiscPluralString(const QString& key, qint64 count)
{
    return localizedPluralStringFromTable(QStringLiteral("LocalizedMiscs"), key, count);
}

QString localizedMiscString(const QString& key)
{
    return localizedStringFromTable(QStringLiteral("LocalizedMiscs"), key);
}

QString localizedUnfiledGroupName()
{
    return localizedMiscString(QStringLiteral("unfiledGroupName"));
}

QString localizedAlertString(const QString& key)
{
    return localizedStringFromTable(QStringLiteral("LocalizedAlerts"), key);
}

QString localizedToolbarString(const QString& key)
{
    return localizedStringFromTable(QStringLiteral("LocalizedToolbars"), key);
}

QString localizedColumnTitle(const QString& key)
{
    return localizedStringFromTable(QStringLiteral("LocalizedColumnTitles"), key);
}

QString localizedAccessString(const QString& key)
{
    return localizedStringFromTable(QStringLiteral("LocalizedAccessStrings"), key);
}

QString localizedErrorString(const QString& key)
{
    return localizedStringFromTable(QStringLiteral("LocalizedErrorString"), key);
}

QString localizedOverlayText(const QString& key)
{
    return localizedStringFromTable(QStringLiteral("OverlayTexts"), key);
}

QString localizedTFDefaultsString(const QString& key)
{
    return localizedStringFromTable(QStringLiteral("LocalizedTFDefaultsTV"), key);
}

QString localizedTFDefaultsStringForIdentifier(const QString& identifier)
{
    // Two steps: the dictionary turns the identifier into a key, and the key then finds the text.
    const QVariant key = ZVNLocalization::zvnSharedIdentifiersAndTagsDictionary().value(identifier);
    if (!key.isValid())
        return QStringLiteral("");
    return localizedTFDefaultsString(key.toString());
}

QStringList localizedMonthNames()
{
    return monthNames(QStringLiteral(":/Monthes.json"));
}

QStringList localizedShortMonthNames()
{
    return monthNames(QStringLiteral(":/MonthesShort.json"));
}

const QVariantMap& ZVNLocalization::zvnSharedIdentifiersAndTagsDictionary()
{
    // A local static is initialised once, even when several threads make the first call together.
    static const QVariantMap dictionary = readJsonResource(QStringLiteral(":/IdentifiersForTags.json"));
    return dictionary;
}
