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

QStringView trimmedOfLineBreaks(QStringView text)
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

// The non-empty lines of a text one after the other, as views: a large field is walked once, without a
// list of copies of its lines.
class ZKBLines
{
public:
    explicit ZKBLines(QStringView text) : text_(text) {}
    // The next non-empty line; false at the end.
    bool next(QStringView* line)
    {
        while (at_ <= text_.size()) {
            qsizetype end = at_;
            while (end < text_.size() && !isMT940LineEnd(text_[end]))
                ++end;
            const QStringView found = text_.mid(at_, end - at_);
            at_ = end + 1;
            if (!found.isEmpty()) {
                *line = found;
                return true;
            }
        }
        return false;
    }

private:
    QStringView text_;
    qsizetype at_ = 0;
};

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
    const QStringView whole(text);
    // The text cut at each "{1:", looked for by its brace.
    const auto nextMessage = [&whole](qsizetype from) {
        for (qsizetype at = whole.indexOf(QLatin1Char('{'), from); at >= 0;
             at = whole.indexOf(QLatin1Char('{'), at + 1))
            if (whole.mid(at, 3) == QLatin1String("{1:"))
                return at;
        return whole.size();
    };
    for (qsizetype start = 0; start <= whole.size();) {
        const qsizetype end = nextMessage(start);
        const QStringView message = trimmedOfLineBreaks(whole.mid(start, end - start));
        start = end + 3;
        if (message.isEmpty())
            continue;
        QString withHeader;
        withHeader.reserve(3 + message.size());
        withHeader += QLatin1String("{1:");
        withHeader += message;
        messages << withHeader;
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
    // One walk over the field's lines, each written once into the result: a field of many megabytes
    // costs as much per character as a short one.
    ZKBLines lines(tag86);
    QStringView firstLine;
    if (!lines.next(&firstLine))
        return QString(QLatin1String(""));
    QString result;
    const QStringView first = firstLine.trimmed();
    const qsizetype p = first.indexOf(QLatin1String("?ZKB:"));
    if (p < 0) {
        result = first.toString();
    } else if (first.size() >= p + 9) {
        const QString codeText = textForCode(first.mid(p + 5, 4).toInt());
        if (first.size() > p + 10) {
            result = codeText + QStringLiteral(": ");
            result += first.mid(p + 10).trimmed();
        } else if (!codeText.isEmpty()) {
            result = codeText + QStringLiteral(": ");
        }
    }
    for (QStringView line; lines.next(&line);) {
        // Most lines hold no "?" at all: the general search is asked only where one is.
        const qsizetype mark = line.indexOf(QLatin1Char('?'));
        if (mark < 0 || !line.mid(mark).contains(QLatin1String("?ZI:"))) {
            result += QLatin1Char('\n');
            result += line.trimmed();
            continue;
        }
        for (const QString& tag : tags()) {
            const qsizetype at = line.indexOf(tag);
            if (at < 0)
                continue;
            const qsizetype start = at + tag.size();
            const qsizetype end = line.indexOf(QLatin1Char('?'), start);
            result += labelForTag(tag);
            result += line.mid(start, end < 0 ? -1 : end - start).trimmed();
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
