#include "statements/mt940/MT940SwiftFileParserZKB.h"

#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

struct ZKBTexts
{
    QHash<int, QString> codes;
    QHash<QString, QString> labels;
};

const ZKBTexts& zkbTexts()
{
    static const ZKBTexts texts = [] {
        ZKBTexts result;
        QFile file(QStringLiteral(":/ZKBTexts.json"));
        if (!file.open(QIODevice::ReadOnly))
            return result;
        const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
        const QJsonObject codes = root.value(QStringLiteral("codes")).toObject();
        for (auto it = codes.begin(); it != codes.end(); ++it)
            result.codes.insert(it.key().toInt(), it.value().toString());
        const QJsonObject labels = root.value(QStringLiteral("labels")).toObject();
        for (auto it = labels.begin(); it != labels.end(); ++it)
            result.labels.insert(it.key(), it.value().toString());
        return result;
    }();
    return texts;
}

QString trimmedOfLineBreaks(const QString& text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    auto isBreak = [](QChar c) { return c == QLatin1Char('\n') || c == QLatin1Char('\r'); };
    while (start < end && isBreak(text[start]))
        ++start;
    while (end > start && isBreak(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

} // namespace

MT940SwiftFileParserZKB::MT940SwiftFileParserZKB(const QString& path, const QString& language)
    : MT940ToBankEntries(path, language, QStringLiteral("MT940SwiftFileParserZKB"))
{}

MT940SwiftFileParserZKB::MT940SwiftFileParserZKB(const QString& mt940, const QString& fileName, int)
    : MT940ToBankEntries(mt940, fileName, 0)
{
    className_ = QStringLiteral("MT940SwiftFileParserZKB");
}

const QStringList& MT940SwiftFileParserZKB::tags()
{
    static const QStringList list{QStringLiteral("?0:"), QStringLiteral("?1:"), QStringLiteral("?2:"),
                                  QStringLiteral("?3:"), QStringLiteral("?4:"), QStringLiteral("?5:"),
                                  QStringLiteral("?6:"), QStringLiteral("?7:"), QStringLiteral("?8:"),
                                  QStringLiteral("?9:"), QStringLiteral("?ZX:")};
    return list;
}

QString MT940SwiftFileParserZKB::labelForTag(const QString& tag)
{
    return zkbTexts().labels.value(tag, QString(QLatin1String("")));
}

QString MT940SwiftFileParserZKB::textForCode(int code)
{
    return zkbTexts().codes.value(code, QString(QLatin1String("")));
}

QStringList MT940SwiftFileParserZKB::filesInMT940(const QString& text)
{
    QStringList messages;
    for (const QString& part : text.split(QStringLiteral("{1:"))) {
        const QString message = trimmedOfLineBreaks(part);
        if (!message.isEmpty())
            messages << QStringLiteral("{1:") + message;
    }
    return messages;
}

bool MT940SwiftFileParserZKB::parse()
{
    if (!loadText())
        return false;
    // Repeated entries are marked once for the whole file (the same counters as after every message).
    markAtEnd_ = true;
    bool complete = true;
    for (const QString& message : filesInMT940(mt940_))
        if (!(complete = parseMT940String(message)))
            break;
    markAtEnd_ = false;
    if (repeated_)
        fixDuplicatedBankEntriesInFile();
    return complete;
}

QString MT940SwiftFileParserZKB::textInTag86(const QString& tag86)
{
    const QStringList lines = nonEmptyLinesInString(tag86);
    if (lines.isEmpty())
        return QString(QLatin1String(""));
    QString result;
    const QString first = lines.first().trimmed();
    const qsizetype p = first.indexOf(QLatin1String("?ZKB:"));
    if (!tag86.contains(QLatin1String("?ZKB:")) || p < 0) {
        result = first;
    } else if (first.size() >= p + 9) {
        const QString codeText = textForCode(first.mid(p + 5, 4).toInt());
        if (first.size() > p + 10) {
            result = codeText + QStringLiteral(": ");
            const QString rest = first.mid(p + 10).trimmed();
            if (!rest.isEmpty())
                result += rest;
        } else if (!codeText.isEmpty()) {
            result = codeText + QStringLiteral(": ");
        }
    }
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString& line = lines[i];
        if (!line.contains(QLatin1String("?ZI:"))) {
            result += QLatin1Char('\n') + line.trimmed();
            continue;
        }
        for (const QString& tag : tags()) {
            const qsizetype at = line.indexOf(tag);
            if (at < 0)
                continue;
            const qsizetype start = at + tag.size();
            const qsizetype end = line.indexOf(QLatin1Char('?'), start);
            result += labelForTag(tag) + line.mid(start, end < 0 ? -1 : end - start).trimmed();
        }
    }
    return result;
}

QString MT940SwiftFileParserZKB::firstLineInTag86(const QString& tag86)
{
    const QStringList lines = nonEmptyLinesInString(textInTag86(tag86));
    if (lines.isEmpty())
        return QStringLiteral("???");
    if (lines.size() == 1)
        return lines.first();
    return QStringLiteral("%1 / %2").arg(lines[1], lines[0]);
}
