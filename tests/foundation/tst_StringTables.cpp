#include "TestMain.h"

#include <algorithm>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

// Every text the program looks up by a key written in its sources must stand in the string tables that
// ship, in every language of the table: a missing key shows the user the bare key.
//
// The sources are scanned for look-ups with a literal key. A look-up function is one that hands its key to
// localizedStringFromTable with a literal table name (the table functions of foundation/Localization), or
// a function whose first parameter is handed on to a look-up function (a file's own shorthand such as
// `misc("qrLabelIban")`, or a format helper taking the key first). Wrappers declared in
// foundation/Localization serve every file; any other wrapper serves the file that defines it. Keys built
// at run time ("QRParsingError-%1") and keys passed in variables are out of the scanner's reach: their
// owners test them.
namespace {

const QStringList kLanguages{QStringLiteral("en"), QStringLiteral("de"), QStringLiteral("fr"),
                             QStringLiteral("it")};

struct LookUp
{
    QString table;
    QString key;
    QStringList places; // "src/model/Payment.cpp:432"
};

struct StringTables
{
    // table -> language -> keys
    QMap<QString, QMap<QString, QSet<QString>>> keys;

    static StringTables shipped()
    {
        StringTables tables;
        QDirIterator it(QStringLiteral(":/strings"), {QStringLiteral("*.json")}, QDir::Files);
        while (it.hasNext()) {
            const QString name = it.next().section(QLatin1Char('/'), -1);
            const QString base = name.chopped(5); // ".json"
            const QString table = base.section(QLatin1Char('.'), 0, -2);
            const QString language = base.section(QLatin1Char('.'), -1);
            QFile file(it.filePath());
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
            QSet<QString>& set = tables.keys[table][language];
            for (auto e = object.constBegin(); e != object.constEnd(); ++e)
                set.insert(e.key());
        }
        return tables;
    }
    // A table is localized when it ships in more than English; then every language must hold each key.
    QStringList languagesRequired(const QString& table) const
    {
        const auto languages = keys.value(table);
        if (languages.size() == 1 && languages.contains(QStringLiteral("en")))
            return {QStringLiteral("en")};
        return kLanguages;
    }
};

// The text of the function body that starts at `open` (an opening brace), braces counted.
QString bodyFrom(const QString& text, qsizetype open)
{
    int depth = 0;
    for (qsizetype i = open; i < text.size(); ++i) {
        if (text.at(i) == u'{')
            ++depth;
        else if (text.at(i) == u'}' && --depth == 0)
            return text.mid(open, i - open + 1);
    }
    return text.mid(open);
}

qsizetype lineOf(const QString& text, qsizetype position)
{
    return text.left(position).count(u'\n') + 1;
}

class SourceScanner
{
public:
    explicit SourceScanner(const QString& root) : root_(root)
    {
        QDirIterator it(root + QStringLiteral("/src"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            if (file.open(QIODevice::ReadOnly))
                sources_.insert(QDir(root).relativeFilePath(path), QString::fromUtf8(file.readAll()));
        }
        findTableFunctions();
        for (auto it = sources_.cbegin(); it != sources_.cend(); ++it) {
            if (isGlobalScope(it.key()))
                findWrappers(it.value(), global_);
        }
    }

    int fileCount() const { return int(sources_.size()); }

    // Every (table, key) looked up with a literal key, with where.
    QList<LookUp> lookUps() const
    {
        QMap<QPair<QString, QString>, LookUp> found;
        const auto add = [&found](const QString& table, const QString& key, const QString& place) {
            if (key.contains(u'%'))
                return; // a key completed at run time
            LookUp& lookUp = found[{table, key}];
            lookUp.table = table;
            lookUp.key = key;
            lookUp.places.append(place);
        };
        static const QString literal = QStringLiteral(
            "\\s*(?:QStringLiteral|QLatin1String|QLatin1StringView|QString::fromLatin1|QString::fromUtf8|QString)?\\s*\\(?\\s*u?\"((?:[^\"\\\\]|\\\\.)*)\"");
        static const QRegularExpression fromTable(QStringLiteral("\\blocalizedStringFromTable\\s*\\(") +
                                                  literal + QStringLiteral("\\s*\\)?\\s*,") + literal);
        for (auto file = sources_.cbegin(); file != sources_.cend(); ++file) {
            const QString& text = file.value();
            for (auto m = fromTable.globalMatch(text); m.hasNext();) {
                const auto match = m.next();
                add(match.captured(1), match.captured(2),
                    QStringLiteral("%1:%2").arg(file.key()).arg(lineOf(text, match.capturedStart())));
            }
            QMap<QString, QString> functions = global_;
            findWrappers(text, functions);
            for (auto f = functions.cbegin(); f != functions.cend(); ++f) {
                const QRegularExpression call(
                    QStringLiteral("(?<![\\w.:>])%1\\s*\\(").arg(QRegularExpression::escape(f.key())) +
                    literal);
                for (auto m = call.globalMatch(text); m.hasNext();) {
                    const auto match = m.next();
                    add(f.value(), match.captured(1),
                        QStringLiteral("%1:%2").arg(file.key()).arg(lineOf(text, match.capturedStart())));
                }
            }
        }
        return found.values();
    }

private:
    static bool isGlobalScope(const QString& path)
    {
        return path.startsWith(QLatin1String("src/foundation/Localization."));
    }

    // name(const QString& key) { return localizedStringFromTable(QStringLiteral("Table"), key); }
    void findTableFunctions()
    {
        static const QRegularExpression definition(QStringLiteral(
            "\\b(\\w+)\\s*\\(\\s*const\\s+QString\\s*&\\s*(\\w+)\\s*\\)\\s*\\{\\s*return\\s+localizedStringFromTable\\s*\\(\\s*QStringLiteral\\s*\\(\\s*\"(\\w+)\"\\s*\\)\\s*,\\s*(\\w+)\\s*\\)\\s*;"));
        for (auto file = sources_.cbegin(); file != sources_.cend(); ++file) {
            for (auto m = definition.globalMatch(file.value()); m.hasNext();) {
                const auto match = m.next();
                if (match.captured(2) == match.captured(4))
                    global_.insert(match.captured(1), match.captured(3));
            }
        }
    }

    // Functions of `text` that hand their first parameter on to a known look-up, until none is added.
    static void findWrappers(const QString& text, QMap<QString, QString>& functions)
    {
        static const QRegularExpression definition(QStringLiteral(
            "\\b(\\w+)\\s*\\(\\s*const\\s+(?:QString\\s*&|char\\s*\\*|QLatin1String\\s*&?|QStringView)\\s*(\\w+)\\s*(?:,[^()]*)?\\)\\s*(?:const\\s*)?\\{"));
        bool added = true;
        while (added) {
            added = false;
            for (auto m = definition.globalMatch(text); m.hasNext();) {
                const auto match = m.next();
                const QString name = match.captured(1);
                const QString parameter = match.captured(2);
                if (functions.contains(name))
                    continue;
                const QString body = bodyFrom(text, match.capturedEnd() - 1);
                for (auto f = functions.cbegin(); f != functions.cend(); ++f) {
                    const QRegularExpression handsOn(
                        QStringLiteral(
                            "(?<![\\w.:>])%1\\s*\\(\\s*(?:QString::fromLatin1|QString::fromUtf8|QLatin1String|QString)?\\s*\\(?\\s*%2\\s*\\)?\\s*[,)]")
                            .arg(QRegularExpression::escape(f.key()), parameter));
                    if (handsOn.match(body).hasMatch()) {
                        functions.insert(name, f.value());
                        added = true;
                        break;
                    }
                }
            }
        }
    }

    QString root_;
    QMap<QString, QString> sources_;
    QMap<QString, QString> global_; // look-up function -> table
};

const QString kSourceRoot = QStringLiteral(ZV_SOURCE_DIR);

// The sources are read and scanned once per run.
const SourceScanner& scannedSources()
{
    static const SourceScanner scanner(kSourceRoot);
    return scanner;
}

const QList<LookUp>& scannedLookUps()
{
    static const QList<LookUp> lookUps = scannedSources().lookUps();
    return lookUps;
}

} // namespace

class TestStringTables : public QObject
{
    Q_OBJECT
private slots:
    // The scanner must see the look-ups it is meant to see, or the checks below would pass on nothing.
    void scannerFindsTheKnownLookUps_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("key");
        QTest::newRow("table function") << "LocalizedMiscs"
                                        << "stampTextBase";
        QTest::newRow("table function, other table") << "LocalizedAccessStrings"
                                                     << "downloads";
        QTest::newRow("table named at the call") << "UnlocalizedMiscStrings"
                                                 << "defaultDocumentsPath";
        QTest::newRow("a file's shorthand") << "LocalizedMiscs"
                                            << "qrLabelIban";
        QTest::newRow("a format helper over the shorthand") << "LocalizedMiscs"
                                                            << "swicoLabel10";
    }
    void scannerFindsTheKnownLookUps()
    {
        QFETCH(QString, table);
        QFETCH(QString, key);
        QVERIFY2(scannedSources().fileCount() > 0,
                 qPrintable(QStringLiteral("no sources under %1").arg(kSourceRoot)));
        bool found = false;
        for (const LookUp& lookUp : scannedLookUps())
            found = found || (lookUp.table == table && lookUp.key == key);
        QVERIFY2(found, qPrintable(QStringLiteral("%1 / %2 not found by the scanner").arg(table, key)));
    }

    void everyLookedUpKeyIsInEveryLanguage_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("places");
        for (const LookUp& lookUp : scannedLookUps()) {
            const QString row = lookUp.table + QLatin1Char('/') + lookUp.key;
            QTest::newRow(qPrintable(row))
                << lookUp.table << lookUp.key << lookUp.places.join(QStringLiteral(", "));
        }
    }
    void everyLookedUpKeyIsInEveryLanguage()
    {
        QFETCH(QString, table);
        QFETCH(QString, key);
        QFETCH(QString, places);
        static const StringTables tables = StringTables::shipped();
        QStringList missing;
        for (const QString& language : tables.languagesRequired(table)) {
            if (!tables.keys.value(table).value(language).contains(key))
                missing.append(language);
        }
        QVERIFY2(missing.isEmpty(),
                 qPrintable(QStringLiteral("\"%1\" missing from %2.{%3}.json (looked up at %4)")
                                .arg(key, table, missing.join(u','), places)));
    }

    // A localized table holds the same keys in each language, so no language falls back unnoticed.
    void localizedTablesAgreeOnTheirKeys()
    {
        const StringTables tables = StringTables::shipped();
        QVERIFY(tables.keys.contains(QStringLiteral("LocalizedMiscs")));
        for (auto table = tables.keys.cbegin(); table != tables.keys.cend(); ++table) {
            const QStringList languages = tables.languagesRequired(table.key());
            QSet<QString> all;
            for (const QString& language : languages)
                all.unite(table.value().value(language));
            for (const QString& language : languages) {
                QStringList missing = (all - table.value().value(language)).values();
                missing.sort();
                QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("%1.%2.json lacks %3")
                                                           .arg(table.key(), language, missing.join(u' '))));
            }
        }
    }

    // One quotation style per language: English texts quote with “…”, German, French and Italian ones
    // with guillemets «…», opened and closed in pairs. A stray straight or foreign quote is a text that
    // was typed in another style.
    void quotationMarksFollowTheLanguage()
    {
        QDirIterator it(QStringLiteral(":/strings"), {QStringLiteral("*.json")}, QDir::Files);
        QStringList stray;
        int texts = 0;
        while (it.hasNext()) {
            const QString path = it.next();
            const QString language = path.section(QLatin1Char('.'), -2, -2);
            const bool english = language == QLatin1String("en");
            const QString refused = english ? QStringLiteral("\"«»„‹›") : QStringLiteral("\"“”„‹›");
            const QChar open = english ? QChar(0x201C) : QChar(0x00AB);
            const QChar close = english ? QChar(0x201D) : QChar(0x00BB);
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
            for (auto e = object.constBegin(); e != object.constEnd(); ++e) {
                const QString text = e.value().toString();
                ++texts;
                int depth = 0;
                bool paired = true;
                for (const QChar c : text) {
                    if (c == open)
                        paired = paired && ++depth == 1;
                    else if (c == close)
                        paired = paired && --depth == 0;
                }
                const bool foreign = std::any_of(text.cbegin(), text.cend(),
                                                 [&refused](QChar c) { return refused.contains(c); });
                if (foreign || !paired || depth != 0)
                    stray << path.section(QLatin1Char('/'), -1) + QLatin1Char(' ') + e.key();
            }
        }
        QVERIFY(texts > 1000);
        QVERIFY2(stray.isEmpty(), qPrintable(stray.join(QStringLiteral(", "))));
    }

    // A singular form ("<key>.one") stands beside the general form of its key, in the same table and
    // language: the look-up takes the general form for every other count.
    void singularFormsHaveTheirGeneralForm()
    {
        const StringTables tables = StringTables::shipped();
        QStringList orphans;
        int singulars = 0;
        for (auto table = tables.keys.cbegin(); table != tables.keys.cend(); ++table)
            for (auto language = table.value().cbegin(); language != table.value().cend(); ++language)
                for (const QString& key : language.value())
                    if (key.endsWith(QLatin1String(".one")) && ++singulars &&
                        !language.value().contains(key.chopped(4)))
                        orphans << table.key() + QLatin1Char('.') + language.key() + QLatin1Char(' ') + key;
        QVERIFY(singulars > 0);
        QVERIFY2(orphans.isEmpty(), qPrintable(orphans.join(QStringLiteral(", "))));
    }
};

ZV_TEST_CLASS(TestStringTables)
#include "tst_StringTables.moc"
