#include "statements/mt940/MT940Tags.h"

#include <QStringList>

namespace {

// The first place at or after `from` of a tag (all of which begin with ":"), or -1. The colons are
// looked for by the fast single-character search and the tag compared at each: a message of many
// megabytes is searched for each of its tags, and the general search cost ten times as much.
qsizetype tagsFind(QStringView text, QLatin1String tag, qsizetype from = 0)
{
    const qsizetype last = text.size() - tag.size();
    for (qsizetype at = text.indexOf(QLatin1Char(':'), std::max<qsizetype>(from, 0)); at >= 0 && at <= last;
         at = text.indexOf(QLatin1Char(':'), at + 1)) {
        qsizetype i = 1;
        while (i < tag.size() && text[at + i] == QLatin1Char(tag[i]))
            ++i;
        if (i == tag.size())
            return at;
    }
    return -1;
}

bool tagsContain(QStringView text, QLatin1String tag)
{
    return tagsFind(text, tag) >= 0;
}

} // namespace

MT940Tags::MT940Tags(const QString& mt940String) : mt940String_(mt940String) {}

bool MT940Tags::hasAllMandatoryTags() const
{
    const QString& text = mt940String_;
    const qsizetype number = tagsFind(text, QLatin1String(":28C:"));
    if (number < 0)
        return false;
    const qsizetype tag20 = tagsFind(text, QLatin1String(":20:"));
    const qsizetype tag25 = tagsFind(text, QLatin1String(":25:"));
    if ((tag20 >= 0 && tag20 > number) || (tag25 >= 0 && tag25 > number))
        return false;
    return (tagsContain(text, QLatin1String(":60F:")) || tagsContain(text, QLatin1String(":60M:"))) &&
           (tagsContain(text, QLatin1String(":62F:")) || tagsContain(text, QLatin1String(":62M:")));
}

bool MT940Tags::mt940HasTag(QLatin1String tag) const
{
    const qsizetype at = tagsFind(mt940String_, tag);
    if (at < 0)
        return false;
    if (tag == QLatin1String(":21:") || tag == QLatin1String(":25:")) {
        const qsizetype number = tagsFind(mt940String_, QLatin1String(":28C:"));
        return number < 0 || at < number;
    }
    return true;
}

bool MT940Tags::parse()
{
    if (!hasAllMandatoryTags() || !tagsContain(mt940String_, QLatin1String(":20:")))
        return false;
    const QString& text = mt940String_;
    QList<QLatin1String> order{QLatin1String(":20:")};
    if (mt940HasTag(QLatin1String(":21:")))
        order << QLatin1String(":21:");
    order << QLatin1String(":25:") << QLatin1String(":28C:");
    order << (tagsContain(text, QLatin1String(":60M:")) ? QLatin1String(":60M:") : QLatin1String(":60F:"));
    if (tagsContain(text, QLatin1String(":61:")))
        order << QLatin1String(":61:");
    order << (tagsContain(text, QLatin1String(":62M:")) ? QLatin1String(":62M:") : QLatin1String(":62F:"));
    QList<qsizetype> positions;
    qsizetype from = tagsFind(text, QLatin1String(":20:"));
    for (QLatin1String tag : order) {
        const qsizetype at = tagsFind(text, tag, from);
        if (at < 0)
            return false;
        positions << at;
        from = at + tag.size();
    }
    // The statement's closing fields, as far as the message has them after the closing balance.
    for (QLatin1String tag : {QLatin1String(":64:"), QLatin1String(":65:"), QLatin1String(":86:")}) {
        const qsizetype at = tagsFind(text, tag, from);
        if (at < 0)
            continue;
        order << tag;
        positions << at;
        from = at + tag.size();
    }
    const bool closingAvailable =
        order.contains(QLatin1String(":64:")) || order.contains(QLatin1String(":65:"));
    for (qsizetype i = 0; i < order.size(); ++i) {
        const qsizetype end = i + 1 < order.size() ? positions[i + 1] : text.size();
        if (order[i] == QLatin1String(":61:"))
            splitTag6186(positions[i], end);
        else if (order[i] == QLatin1String(":86:") && closingAvailable)
            continue; // the statement text after available balances is not kept
        else
            dealTag(order[i], positions[i], end);
    }
    return true;
}

void MT940Tags::dealTag(QLatin1String tag, qsizetype from, qsizetype to)
{
    QString* field = nullptr;
    if (tag == QLatin1String(":20:"))
        field = &tag20;
    else if (tag == QLatin1String(":21:"))
        field = &tag21;
    else if (tag == QLatin1String(":25:"))
        field = &tag25;
    else if (tag == QLatin1String(":28C:"))
        field = &tag28C;
    else if (tag == QLatin1String(":60F:"))
        field = &tag60F;
    else if (tag == QLatin1String(":60M:"))
        field = &tag60M;
    else if (tag == QLatin1String(":62F:"))
        field = &tag62F;
    else if (tag == QLatin1String(":62M:"))
        field = &tag62M;
    else if (tag == QLatin1String(":64:"))
        field = &tag64;
    else if (tag == QLatin1String(":65:"))
        field = &tag65;
    else if (tag == QLatin1String(":86:"))
        field = &tag86;
    if (!field || to - from <= tag.size())
        return;
    *field = QStringView(mt940String_).mid(from + tag.size(), to - from - tag.size()).trimmed().toString();
}

void MT940Tags::splitTag6186(qsizetype from, qsizetype to)
{
    const QStringView block = QStringView(mt940String_).mid(from, to - from);
    // The block cut at each ":61:", empty parts left out.
    for (qsizetype start = 0; start < block.size();) {
        qsizetype end = tagsFind(block, QLatin1String(":61:"), start);
        if (end < 0)
            end = block.size();
        const QStringView part = block.mid(start, end - start);
        start = end + 4;
        if (part.isEmpty())
            continue;
        Entry entry;
        entry.offset = part.data() - mt940String_.constData();
        const qsizetype tag86 = tagsFind(part, QLatin1String(":86:"));
        // A second ":86:" belongs to the text of the first: the entry is kept whole rather than lost.
        entry.tag61 = (tag86 < 0 ? part : part.left(tag86)).toString();
        if (tag86 >= 0)
            entry.tag86 = part.mid(tag86 + 4).toString();
        tags6186_.append(std::move(entry));
    }
}

QString MT940Tags::description() const
{
    auto value = [](const QString& text) { return text.isNull() ? QStringLiteral("nil") : text; };
    return QStringLiteral("tag20: %1\ntag21: %2\ntag25: %3\ntag28C: %4\ntag60F: %5\ntag60M: %6\ntag62F: %7\n"
                          "tag62M: %8\ntag64: %9\ntag65: %10\ntag86: %11\n%12 payments")
        .arg(value(tag20), value(tag21), value(tag25), value(tag28C), value(tag60F), value(tag60M),
             value(tag62F), value(tag62M), value(tag64))
        .arg(value(tag65), value(tag86))
        .arg(tags6186_.size());
}
