#include "mainwindow/ZVNMenuMnemonics.h"

#include <QHash>
#include <algorithm>

namespace {

struct MnemonicsParsed
{
    QString plain;
    qsizetype mark = -1;
};

MnemonicsParsed mnemonicsParse(const QString& title)
{
    MnemonicsParsed parsed;
    for (qsizetype i = 0; i < title.size(); ++i) {
        if (title.at(i) != QLatin1Char('&')) {
            parsed.plain += title.at(i);
            continue;
        }
        if (i + 1 >= title.size())
            break; // a lone ampersand at the end marks nothing and is not shown
        if (title.at(i + 1) == QLatin1Char('&')) {
            parsed.plain += QLatin1Char('&');
            ++i;
            continue;
        }
        if (parsed.mark < 0)
            parsed.mark = parsed.plain.size();
    }
    return parsed;
}

QString mnemonicsBuild(const QString& plain, qsizetype mark)
{
    QString text;
    text.reserve(plain.size() + 4);
    for (qsizetype i = 0; i < plain.size(); ++i) {
        if (i == mark)
            text += QLatin1Char('&');
        if (plain.at(i) == QLatin1Char('&'))
            text += QLatin1Char('&');
        text += plain.at(i);
    }
    return text;
}

QChar mnemonicsKey(QChar c)
{
    return c.toUpper();
}

bool mnemonicsEligible(QChar c)
{
    return c.isLetterOrNumber();
}

// Lower is better: word starts before the rest, ASCII letters before other letters, digits last.
int mnemonicsRank(const QString& plain, qsizetype at)
{
    const QChar c = plain.at(at);
    const bool wordStart = at == 0 || !plain.at(at - 1).isLetterOrNumber();
    if (c.isDigit())
        return 4;
    const bool ascii = c.unicode() < 128;
    if (ascii)
        return wordStart ? 0 : 1;
    return wordStart ? 2 : 3;
}

// The letters given so far, and who has each; a reserved letter has the owner -1.
struct MnemonicsMatching
{
    QList<MnemonicsParsed> parsed;
    QList<qsizetype> chosen;
    QHash<QChar, qsizetype> owner;

    // The title's letters, best first.
    QList<qsizetype> candidates(qsizetype title) const
    {
        const QString& plain = parsed.at(title).plain;
        QList<qsizetype> positions;
        for (qsizetype at = 0; at < plain.size(); ++at)
            if (mnemonicsEligible(plain.at(at)))
                positions << at;
        std::stable_sort(positions.begin(), positions.end(), [&plain](qsizetype a, qsizetype b) {
            return mnemonicsRank(plain, a) < mnemonicsRank(plain, b);
        });
        return positions;
    }

    void give(qsizetype title, qsizetype at)
    {
        chosen[title] = at;
        owner.insert(mnemonicsKey(parsed.at(title).plain.at(at)), title);
    }

    // The best free letter of the title, if any.
    bool giveFree(qsizetype title)
    {
        for (qsizetype at : candidates(title))
            if (!owner.contains(mnemonicsKey(parsed.at(title).plain.at(at)))) {
                give(title, at);
                return true;
            }
        return false;
    }

    // A letter for the title by moving others to letters of theirs still free (an augmenting path), so
    // that as many titles as possible have one.
    bool giveByMoving(qsizetype title, QSet<QChar>& visited)
    {
        for (qsizetype at : candidates(title)) {
            const QChar key = mnemonicsKey(parsed.at(title).plain.at(at));
            if (visited.contains(key))
                continue;
            visited.insert(key);
            const auto held = owner.constFind(key);
            if (held == owner.cend()) {
                give(title, at);
                return true;
            }
            const qsizetype other = held.value();
            if (other < 0)
                continue;
            if (giveByMoving(other, visited)) {
                give(title, at);
                return true;
            }
        }
        return false;
    }
};

} // namespace

QStringList ZVNMenuMnemonics::assign(const QList<Title>& titles, const QSet<QChar>& reserved)
{
    MnemonicsMatching matching;
    for (QChar c : reserved)
        matching.owner.insert(mnemonicsKey(c), -1);
    matching.parsed.reserve(titles.size());
    for (const Title& title : titles)
        matching.parsed << mnemonicsParse(title.text);
    matching.chosen = QList<qsizetype>(titles.size(), -1);

    for (qsizetype i = 0; i < matching.parsed.size(); ++i) {
        const MnemonicsParsed& p = matching.parsed.at(i);
        if (p.mark < 0 || p.mark >= p.plain.size() || !mnemonicsEligible(p.plain.at(p.mark)) ||
            matching.owner.contains(mnemonicsKey(p.plain.at(p.mark))))
            continue;
        matching.give(i, p.mark);
    }

    QList<qsizetype> order;
    for (qsizetype i = 0; i < titles.size(); ++i)
        if (titles.at(i).preferred)
            order << i;
    for (qsizetype i = 0; i < titles.size(); ++i)
        if (!titles.at(i).preferred)
            order << i;
    QList<qsizetype> without;
    for (qsizetype i : order)
        if (matching.chosen.at(i) < 0 && !matching.giveFree(i))
            without << i;
    for (qsizetype i : without) {
        QSet<QChar> visited;
        matching.giveByMoving(i, visited);
    }

    QStringList result;
    result.reserve(titles.size());
    for (qsizetype i = 0; i < matching.parsed.size(); ++i)
        result << (titles.at(i).text.isEmpty()
                       ? QString()
                       : mnemonicsBuild(matching.parsed.at(i).plain, matching.chosen.at(i)));
    return result;
}

QStringList ZVNMenuMnemonics::assign(const QStringList& titles, const QSet<QChar>& reserved)
{
    QList<Title> all;
    all.reserve(titles.size());
    for (const QString& title : titles)
        all << Title{title, true};
    return assign(all, reserved);
}

QChar ZVNMenuMnemonics::mnemonicOf(const QString& title)
{
    const MnemonicsParsed parsed = mnemonicsParse(title);
    if (parsed.mark < 0 || parsed.mark >= parsed.plain.size())
        return {};
    return mnemonicsKey(parsed.plain.at(parsed.mark));
}

QString ZVNMenuMnemonics::plainText(const QString& title)
{
    return mnemonicsParse(title).plain;
}
