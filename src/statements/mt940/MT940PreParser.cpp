#include "statements/mt940/MT940PreParser.h"

#include "foundation/DateHelpers.h"
#include "statements/BankEntryRecord.h"
#include "statements/StatementBatches.h"
#include "statements/StatementReader.h"
#include "statements/mt940/MT940Utilities.h"

#include <QByteArrayView>

#include <QVarLengthArray>
#include <algorithm>
#include <type_traits>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// A batch of statements read on a thread of its own holds at least this many characters: below that,
// handing it over costs more than reading it.
constexpr qsizetype preParserBatchCharacters = 256 * 1024;

// Entry texts of a run of statements go into blocks of about its size (their texts are shorter than
// the statements), within bounds: small files make one small block, large ones blocks of a few large
// pages.
qsizetype preParserTextBlockCharacters(qsizetype statementCharacters)
{
    return std::clamp<qsizetype>(statementCharacters, 1024, 2 * 1024 * 1024);
}

bool preParserIsDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool preParserAllDigits(QStringView text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), preParserIsDigit);
}

QStringView trimmed(QStringView text)
{
    return text.trimmed();
}

bool preParserIsBlank(QStringView text)
{
    return !text.isEmpty() &&
           std::all_of(text.begin(), text.end(), [](QChar c) { return c == QLatin1Char(' '); });
}

// The position of the mark of an entry line: after the booking date (MMDD) when one is there (some banks
// leave its place blank), else right after the value date.
qsizetype markPositionIn61(QStringView text)
{
    if (text.size() <= 10)
        return 6;
    const QStringView bookingDate = text.mid(6, 4);
    return preParserAllDigits(bookingDate) || preParserIsBlank(bookingDate) ? 10 : 6;
}

// The first ":" from `at` on, or `end`. Tags are found by their colons, sixteen bytes at a time where the
// processor allows: every character of a file passes here several times. Texts are searched as they
// are, statement files as their bytes (every encoding they are read in writes ASCII as it is, and no
// byte of a longer UTF-8 sequence is below 0x80).
const char16_t* preParserNextColon(const char16_t* at, const char16_t* end)
{
#ifdef __SSE2__
    const __m128i colon = _mm_set1_epi16(':');
    for (; end - at >= 8; at += 8) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        const int mask = _mm_movemask_epi8(_mm_cmpeq_epi16(chunk, colon));
        if (mask != 0)
            return at + (__builtin_ctz(unsigned(mask)) >> 1);
    }
#endif
    while (at != end && *at != u':')
        ++at;
    return at;
}

const char* preParserNextColon(const char* at, const char* end)
{
#ifdef __SSE2__
    const __m128i colon = _mm_set1_epi8(':');
    for (; end - at >= 16; at += 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        const int mask = _mm_movemask_epi8(_mm_cmpeq_epi8(chunk, colon));
        if (mask != 0)
            return at + __builtin_ctz(unsigned(mask));
    }
#endif
    while (at != end && *at != ':')
        ++at;
    return at;
}

// Whether the text at `at` continues with the tag after its first character. Without case, letters
// compare by their case folding, as QString::indexOf compares them (some letters beyond ASCII fold to
// ASCII ones; none folds to a letter of the tags cut at, so their bytes compare by ASCII case alone).
bool preParserTagFollows(const char16_t* at, QLatin1String tag, Qt::CaseSensitivity sensitivity)
{
    for (qsizetype i = 1; i < tag.size(); ++i) {
        const char16_t c = at[i];
        const char16_t t = char16_t(uchar(tag[i].toLatin1()));
        if (c == t)
            continue;
        if (sensitivity == Qt::CaseSensitive)
            return false;
        const auto lower = [](char32_t u) { return u >= U'A' && u <= U'Z' ? u + 32 : u; };
        if (lower(c < 0x80 ? c : QChar::toCaseFolded(char32_t(c))) != lower(t))
            return false;
    }
    return true;
}

bool preParserTagFollows(const char* at, QLatin1String tag, Qt::CaseSensitivity sensitivity)
{
    for (qsizetype i = 1; i < tag.size(); ++i) {
        const uchar c = uchar(at[i]);
        const uchar t = uchar(tag[i].toLatin1());
        if (c == t)
            continue;
        if (sensitivity == Qt::CaseSensitive)
            return false;
        const auto lower = [](uchar u) { return u >= 'A' && u <= 'Z' ? uchar(u + 32) : u; };
        if (lower(c) != lower(t))
            return false;
    }
    return true;
}

// The first place at or after `from` of an ASCII tag that starts with ":", or -1 (QStringView::indexOf
// with a tag: its general search was a third of reading a large file).
template <typename Char>
qsizetype preParserFind(const Char* begin, qsizetype size, QLatin1String tag, qsizetype from = 0,
                        Qt::CaseSensitivity sensitivity = Qt::CaseSensitive)
{
    Q_ASSERT(tag.size() > 1 && tag[0] == QLatin1Char(':'));
    const Char* const end = begin + size;
    if (from < 0 || size - from < tag.size())
        return -1;
    // A tag can only start where all of it still fits.
    const Char* const last = end - tag.size() + 1;
    // Most colons are no tag of the searched kind: the character after the colon turns them down here,
    // without the call that compares the whole tag. A digit matches only itself, also without case (no
    // character folds to a digit).
    const char16_t second = char16_t(uchar(tag[1].toLatin1()));
    const bool exactSecond = sensitivity == Qt::CaseSensitive || (second >= u'0' && second <= u'9');
    for (const Char* at = begin + from;; ++at) {
        at = preParserNextColon(at, last);
        if (at == last)
            return -1;
        if (exactSecond && char16_t(std::make_unsigned_t<Char>(at[1])) != second)
            continue;
        if (preParserTagFollows(at, tag, sensitivity))
            return at - begin;
    }
}

qsizetype preParserFind(QStringView text, QLatin1String tag, qsizetype from = 0,
                        Qt::CaseSensitivity sensitivity = Qt::CaseSensitive)
{
    return preParserFind(text.utf16(), text.size(), tag, from, sensitivity);
}

// The places of the tags that cut a text into statements, all found beforehand: ":20:", ":62F:" and
// ":62M:" without case (a search for ":20:STARTUMS" looks among the places of ":20:").
struct PreParserTagPlaces
{
    QList<qsizetype> statement; // ":20:"
    QList<qsizetype> final;     // ":62F:"
    QList<qsizetype> intermediate;
    // Where the last search of each list stopped: the statements are cut from the start of the text
    // on, so each search mostly starts at or after the one before, and walking on from there costs less
    // than a binary search of the whole list for every statement.
    mutable qsizetype statementAt = 0;
    mutable qsizetype finalAt = 0;
    mutable qsizetype intermediateAt = 0;

    // The same answer as preParserFind over the whole text.
    template <typename Char>
    qsizetype find(const Char* text, qsizetype size, QLatin1String tag, qsizetype from,
                   Qt::CaseSensitivity sensitivity) const
    {
        const bool statementTag = tag.startsWith(QLatin1String(":20:"));
        const QList<qsizetype>& list = statementTag                    ? statement
                                       : tag == QLatin1String(":62F:") ? final
                                                                       : intermediate;
        qsizetype& cursor = statementTag                    ? statementAt
                            : tag == QLatin1String(":62F:") ? finalAt
                                                            : intermediateAt;
        const bool exact = !statementTag || tag.size() == 4;
        Q_ASSERT(sensitivity == Qt::CaseInsensitive || statementTag);
        if (from < 0)
            return -1;
        // The first place at or after `from`: walked to from the last search's when that lies before it,
        // else found by a binary search.
        auto at = list.begin() + cursor;
        if (at != list.begin() && at[-1] >= from)
            at = std::lower_bound(list.begin(), at, from);
        while (at != list.end() && *at < from)
            ++at;
        cursor = at - list.begin();
        for (; at != list.end(); ++at) {
            if ((exact && sensitivity == Qt::CaseInsensitive) ||
                (size - *at >= tag.size() && preParserTagFollows(text + *at, tag, sensitivity)))
                return *at;
        }
        return -1;
    }
};

// The first place from `at` on that may start one of the three tags that cut a text into statements
// (":20:", ":62F:", ":62M:"), or `end`. Sixteen bytes are tried at once for a colon followed by "2" or
// "6" and then by "0" or "2" (digits match only themselves, also without case): most colons of a file
// start other tags (an entry's ":61:" and ":86:") or stand in texts, and turning each down one by one
// was most of finding the statements. Near the end every colon is a candidate; the caller checks each.
const char* preParserNextCutCandidate(const char* at, const char* end)
{
#ifdef __SSE2__
    const __m128i colon = _mm_set1_epi8(':');
    const __m128i two = _mm_set1_epi8('2');
    const __m128i six = _mm_set1_epi8('6');
    const __m128i zero = _mm_set1_epi8('0');
    for (; end - at >= 18; at += 16) {
        const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 1));
        const __m128i third = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 2));
        const __m128i candidates = _mm_and_si128(
            _mm_cmpeq_epi8(first, colon),
            _mm_and_si128(_mm_or_si128(_mm_cmpeq_epi8(second, two), _mm_cmpeq_epi8(second, six)),
                          _mm_or_si128(_mm_cmpeq_epi8(third, zero), _mm_cmpeq_epi8(third, two))));
        const int mask = _mm_movemask_epi8(candidates);
        if (mask != 0)
            return at + __builtin_ctz(unsigned(mask));
    }
#endif
    return preParserNextColon(at, end);
}

const char16_t* preParserNextCutCandidate(const char16_t* at, const char16_t* end)
{
    return preParserNextColon(at, end);
}

// All places of the three tags, the text cut into `parts` parts that are searched on several threads;
// a tag is found in the part where it starts.
template <typename Char> PreParserTagPlaces preParserTagPlaces(const Char* begin, qsizetype size, int parts)
{
    QList<PreParserTagPlaces> found(parts);
    runStatementBatches(parts, [&](int part) {
        const qsizetype from = size / parts * part;
        const qsizetype to = part + 1 == parts ? size : size / parts * (part + 1);
        // Far enough for a tag that starts before the part's end.
        const Char* const end = begin + std::min(size, to + 4);
        PreParserTagPlaces& places = found[part];
        for (const Char* at = preParserNextCutCandidate(begin + from, end); at < begin + to;
             at = preParserNextCutCandidate(at + 1, end)) {
            const qsizetype left = end - at;
            // The three tags go on with a digit, which matches only itself.
            if (left >= 2 && at[1] != '2' && at[1] != '6')
                continue;
            if (left >= 4 && preParserTagFollows(at, QLatin1String(":20:"), Qt::CaseInsensitive))
                places.statement.append(at - begin);
            else if (left >= 5 && preParserTagFollows(at, QLatin1String(":62F:"), Qt::CaseInsensitive))
                places.final.append(at - begin);
            else if (left >= 5 && preParserTagFollows(at, QLatin1String(":62M:"), Qt::CaseInsensitive))
                places.intermediate.append(at - begin);
        }
    });
    PreParserTagPlaces all = std::move(found[0]);
    for (int part = 1; part < parts; ++part) {
        all.statement.append(found[part].statement);
        all.final.append(found[part].final);
        all.intermediate.append(found[part].intermediate);
    }
    return all;
}

// The line breaks from `at` to `end` of a file's bytes, sixteen at a time where the processor allows.
qsizetype preParserLineBreaks(const char* at, const char* const end)
{
    qsizetype breaks = 0;
#ifdef __SSE2__
    const __m128i lineFeed = _mm_set1_epi8('\n');
    while (end - at >= 16) {
        // Sixteen counters of at most 255 each, added up after each block.
        __m128i counts = _mm_setzero_si128();
        for (int block = 0; block < 255 && end - at >= 16; ++block, at += 16) {
            const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
            counts = _mm_sub_epi8(counts, _mm_cmpeq_epi8(chunk, lineFeed)); // a match is -1
        }
        const __m128i sums = _mm_sad_epu8(counts, _mm_setzero_si128());
        breaks += _mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_unpackhi_epi64(sums, sums));
    }
#endif
    return breaks + std::count(at, end, '\n');
}

// Where the statements of a text (or of a file's bytes) are, from just after their ":20:" to the next
// statement's, in file order; none when the text has no statement tag or no closing balance.
template <typename Char>
QList<MT940PreParser::Range> preParserStatementRanges(const Char* text, qsizetype size, int threadCount)
{
    // A large text's tags are all found beforehand, parts of the text on several threads; a small one's
    // as they are looked for. Either way each search answers the first place at or after its start.
    const int parts = statementBatchCount(size, preParserBatchCharacters, threadCount);
    const PreParserTagPlaces places =
        parts > 1 ? preParserTagPlaces(text, size, parts) : PreParserTagPlaces();
    const auto findTag = [text, size, &places, parts](QLatin1String tag, qsizetype from = 0,
                                                      Qt::CaseSensitivity sensitivity = Qt::CaseSensitive) {
        return parts > 1 ? places.find(text, size, tag, from, sensitivity)
                         : preParserFind(text, size, tag, from, sensitivity);
    };
    // Every ":20:" after a closing balance opens a statement, also where some statements of the file are
    // opened by ":20:STARTUMS": cutting such a file only at that longer tag ran the statements of a joined
    // download into one another, losing their entries.
    const QLatin1String statementTag(":20:");
    // A statement closes with its final or its intermediate balance, whichever comes first: a file may
    // hold statements of both kinds, and a statement must not run into the next one.
    // The next place of each closing tag is kept and looked for again only once passed: searching the
    // rest of the file for a tag it lacks at every statement made large files quadratic.
    struct NextTag
    {
        QLatin1String tag;
        qsizetype at = -2; // not yet looked for
    };
    NextTag finalTag{QLatin1String(":62F:")};
    NextTag intermediateTag{QLatin1String(":62M:")};
    const auto nextFrom = [&findTag](NextTag& next, qsizetype start) {
        if (next.at == -2 || (next.at >= 0 && next.at < start))
            next.at = findTag(next.tag, start, Qt::CaseInsensitive);
        return next.at;
    };
    auto closingFrom = [&](qsizetype from) {
        const qsizetype final = nextFrom(finalTag, from);
        const qsizetype intermediate = nextFrom(intermediateTag, from);
        return final < 0 ? intermediate : intermediate < 0 ? final : std::min(final, intermediate);
    };
    QList<MT940PreParser::Range> statements;
    qsizetype current = findTag(statementTag, 0, Qt::CaseInsensitive);
    qsizetype closing = closingFrom(0);
    if (current < 0 || closing < 0)
        return statements;
    const qsizetype tagLength = statementTag.size();
    qsizetype next = findTag(statementTag, std::max(closing, current + tagLength), Qt::CaseInsensitive);
    while (next >= 0) {
        statements.append({current + tagLength, next});
        current = next;
        closing = closingFrom(current);
        if (closing < 0)
            break;
        next = findTag(statementTag, std::max(closing, current + tagLength), Qt::CaseInsensitive);
    }
    statements.append({current + tagLength, size});
    return statements;
}

// A copy of a text whose CRLF line ends become LF ones, in the block when there is one: a statement
// delivered with either gives the same texts.
QString preParserTextWithLineFeeds(QStringView text, StatementTextBlock* block)
{
    // The copy looks for carriage returns as it goes: a search for the first one beforehand read every
    // text without any twice.
    if (text.isEmpty())
        return block ? block->copy(text) : text.toString();
    QString result;
    char16_t* out = nullptr;
    if (block) {
        out = block->room(text.size());
    } else {
        result = QString(text.size(), Qt::Uninitialized);
        out = reinterpret_cast<char16_t*>(result.data());
    }
    const char16_t* in = text.utf16();
    const char16_t* const end = in + text.size();
    qsizetype written = 0;
    while (in != end) {
#ifdef __SSE2__
        // Characters up to the next carriage return are copied eight at a time. Nothing is written past
        // the room: fewer characters are written than read, and eight are left to read.
        const __m128i carriageReturn = _mm_set1_epi16('\r');
        while (end - in >= 8) {
            const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + written), chunk);
            const int mask = _mm_movemask_epi8(_mm_cmpeq_epi16(chunk, carriageReturn));
            if (mask != 0) {
                const int before = __builtin_ctz(unsigned(mask)) / 2;
                in += before;
                written += before;
                break;
            }
            in += 8;
            written += 8;
        }
        if (in == end)
            break;
#endif
        if (*in != u'\r' || in + 1 == end || in[1] != u'\n')
            out[written++] = *in;
        ++in;
    }
    if (block)
        return block->take(written);
    result.truncate(written);
    return result;
}

// A local date and time as one number that orders as the dates do.
qint64 preParserLocalMSecs(const QDateTime& date)
{
    return date.date().toJulianDay() * 86400000 + date.time().msecsSinceStartOfDay();
}

// Two digits at the start of a text as a number, or -1.
int preParserTwoDigits(QStringView text)
{
    if (text.size() < 2 || !preParserIsDigit(text[0]) || !preParserIsDigit(text[1]))
        return -1;
    return (text[0].unicode() - u'0') * 10 + (text[1].unicode() - u'0');
}

// The first ":86:" and the first ":NS:" of an entry's text, found in one pass over it.
MT940PreParser::EntryTags preParserEntryTags(QStringView text)
{
    MT940PreParser::EntryTags found;
    if (text.size() < 4)
        return found;
    const char16_t* const begin = text.utf16();
    const char16_t* const last = begin + text.size() - 3;
    for (const char16_t* at = begin; found.tag86 < 0 || found.tagNS < 0; ++at) {
        at = preParserNextColon(at, last);
        if (at == last)
            break;
        if (found.tag86 < 0 && at[1] == u'8' && at[2] == u'6' && at[3] == u':')
            found.tag86 = at - begin;
        else if (found.tagNS < 0 && at[1] == u'N' && at[2] == u'S' && at[3] == u':')
            found.tagNS = at - begin;
    }
    return found;
}

// The tags of a longer text that lie whole within its first `size` characters. Only the first of each
// was kept: when it runs past them, any later one does too.
MT940PreParser::EntryTags preParserTagsWithin(MT940PreParser::EntryTags tags, qsizetype size)
{
    if (tags.tag86 + 4 > size)
        tags.tag86 = -1;
    if (tags.tagNS + 4 > size)
        tags.tagNS = -1;
    return tags;
}

} // namespace

MT940PreParser::MT940PreParser(Reporter reporter) : reporter_(std::move(reporter)) {}

void MT940PreParser::report(const QString& description, const char* context)
{
    if (reporter_)
        reporter_(description, context);
}

// --- Statements
// ------------------------------------------------------------------------------------------------

// Where the statements of a text or of a file's bytes come from: the line breaks of a part of it, and
// the text of a statement (decoded into `buffer` when it is not at hand).
struct MT940PreParser::Source
{
    std::function<qsizetype(qsizetype from, qsizetype to)> lineBreaks;
    std::function<QStringView(Range statement, QString& buffer)> text;
};

void MT940PreParser::parseString(const QString& text)
{
    const QStringView whole(text);
    // One present for all dates of the text (it gives them their time of day), whichever thread reads them.
    now_ = QDateTime::currentDateTime();
    dates_ = DateMemo();
    const QList<Range> statements = preParserStatementRanges(whole.utf16(), whole.size(), threadCount_);
    if (statements.isEmpty()) {
        report(QStringLiteral("No MT940 file found in string"), "-[MT940PreParser mt940FilesInString:]");
        return;
    }
    Source source;
    source.lineBreaks = [whole](qsizetype from, qsizetype to) {
        return LineCounter(whole, from, 0).lineAt(to);
    };
    source.text = [whole](Range statement, QString&) {
        return whole.mid(statement.from, statement.to - statement.from);
    };
    addStatements(statements, source);
}

void MT940PreParser::parseBytes(QByteArrayView bytes, TextEncoding::Encoding encoding)
{
    now_ = QDateTime::currentDateTime();
    dates_ = DateMemo();
    const QList<Range> statements = preParserStatementRanges(bytes.data(), bytes.size(), threadCount_);
    if (statements.isEmpty()) {
        report(QStringLiteral("No MT940 file found in string"), "-[MT940PreParser mt940FilesInString:]");
        return;
    }
    Source source;
    source.lineBreaks = [bytes](qsizetype from, qsizetype to) {
        return preParserLineBreaks(bytes.data() + from, bytes.data() + to);
    };
    source.text = [bytes, encoding](Range statement, QString& buffer) {
        MT940Utilities::decodeReadableBytes(bytes.sliced(statement.from, statement.to - statement.from),
                                            encoding, buffer);
        return QStringView(buffer);
    };
    addStatements(statements, source);
}

void MT940PreParser::addStatements(const QList<Range>& statements, const Source& source)
{
    // Batches of whole statements, about equal in characters; each batch is read by a pre-parser of its
    // own that keeps its refusals, and the batches are joined in file order: statements, then refusals
    // handed on, as one reader would have made them.
    const qsizetype begin = statements.front().from;
    const qsizetype characters = statements.back().to - begin;
    const int batchCount =
        statements.size() < 2
            ? 1
            : std::min<int>(int(statements.size()),
                            statementBatchCount(characters, preParserBatchCharacters, threadCount_));
    if (batchCount <= 1) {
        texts_ = StatementTextBlock(preParserTextBlockCharacters(characters));
        readStatements(statements, 0, statements.size(), 0, 1, source);
        return;
    }
    // The first statement of each batch, cut where the characters before reach the batch's share.
    QList<qsizetype> firsts{0};
    for (qsizetype i = 1; i < statements.size() && firsts.size() < batchCount; ++i) {
        if ((statements[i].from - begin) * batchCount >= characters * firsts.size())
            firsts.append(i);
    }
    firsts.append(statements.size());
    // The line of each batch's start: the line breaks before each start are counted part by part on
    // all threads, then added up.
    const qsizetype batchTotal = firsts.size() - 1;
    QList<qsizetype> startLines(batchTotal, 0);
    runStatementBatches(int(batchTotal), [&](int b) {
        // The breaks from the start of the batch before (of the text for the first) to this one's.
        startLines[b] =
            source.lineBreaks(b == 0 ? 0 : statements[firsts[b - 1]].from, statements[firsts[b]].from);
    });
    for (qsizetype b = 0, line = 1; b < batchTotal; ++b) {
        line += startLines[b];
        startLines[b] = line;
    }
    struct Refusal
    {
        QString description;
        const char* context;
    };
    struct Batch
    {
        QList<Statement> files;
        QList<Refusal> refusals;
    };
    QList<Batch> batches(batchTotal);
    runStatementBatches(int(batches.size()), [&](int b) {
        Batch& batch = batches[b];
        MT940PreParser reader([&batch](const QString& description, const char* context) {
            batch.refusals.append({description, context});
        });
        reader.now_ = now_;
        const Range first = statements[firsts[b]];
        reader.texts_ =
            StatementTextBlock(preParserTextBlockCharacters(statements[firsts[b + 1] - 1].to - first.from));
        reader.readStatements(statements, firsts[b], firsts[b + 1], first.from, startLines[b], source);
        batch.files = std::move(reader.files_);
    });
    for (Batch& batch : batches) {
        for (const Refusal& refusal : std::as_const(batch.refusals))
            report(refusal.description, refusal.context);
        if (files_.isEmpty())
            files_ = std::move(batch.files);
        else
            for (Statement& statement : batch.files)
                files_.append(std::move(statement));
    }
}

void MT940PreParser::readStatements(const QList<Range>& statements, qsizetype first, qsizetype last,
                                    qsizetype at, qsizetype line, const Source& source)
{
    QString buffer; // a decoded statement's characters, its room used again for the next one
    for (qsizetype i = first; i < last; ++i) {
        line += source.lineBreaks(at, statements[i].from);
        at = statements[i].from;
        const QStringView whole = source.text(statements[i], buffer);
        LineCounter lines(whole, 0, line);
        addStatement(trimmed(whole), whole, lines);
    }
}

void MT940PreParser::addStatement(QStringView statement, QStringView whole, LineCounter& lines)
{
    static const char* const context = "-[MT940PreParser dictionaryForFile:]";
    const qsizetype line = lines.lineAt(statement.data() - whole.data());
    // The statement cut at each ":61:", as QStringView::split cuts it; in the same pass over its colons,
    // the first ":86:" and the first ":NS:" of each part, which its entry then need not look for again.
    // A tag is of a part only when all of it lies within the part.
    QVarLengthArray<QStringView, 64> parts;
    QVarLengthArray<EntryTags, 64> partTags; // from the start of each part
    HeaderTags header;
    {
        const char16_t* const begin = statement.utf16();
        const qsizetype size = statement.size();
        qsizetype from = 0;
        EntryTags found;
        // `more` tells whether the colon is followed by at least four characters.
        const auto noteHeaderTag = [&header](const char16_t* at, const char16_t* begin, bool more) {
            if (header.tag25 < 0 && at[1] == u'2' && at[2] == u'5' && at[3] == u':')
                header.tag25 = at - begin;
            else if (more && at[1] == u'6' && at[2] == u'0' && at[4] == u':' &&
                     ((header.tag60F < 0 && at[3] == u'F') || (header.tag60M < 0 && at[3] == u'M')))
                (at[3] == u'F' ? header.tag60F : header.tag60M) = at - begin;
        };
        const auto cut = [&](qsizetype at) {
            parts.append(statement.mid(from, at - from));
            partTags.append(preParserTagsWithin(found, at - from));
            found = EntryTags();
        };
        // A tag of four characters starts before the last three.
        const char16_t* const last = begin + std::max<qsizetype>(size - 3, 0);
        for (const char16_t* at = begin; at < last; ++at) {
            at = preParserNextColon(at, last);
            if (at == last)
                continue;
            // The header's tags, in the same pass, up to the first entry (a tag counts only when all of
            // it lies before the entry).
            if (parts.isEmpty())
                noteHeaderTag(at, begin, last - at >= 2);
            if (at[3] != u':')
                continue;
            const qsizetype place = at - begin;
            if (at[1] == u'6' && at[2] == u'1') {
                cut(place);
                from = place + 4;
                at += 3;
            } else if (found.tag86 < 0 && at[1] == u'8' && at[2] == u'6') {
                found.tag86 = place - from;
            } else if (found.tagNS < 0 && at[1] == u'N' && at[2] == u'S') {
                found.tagNS = place - from;
            }
        }
        cut(size);
    }
    if (parts.size() < 2)
        return; // a statement without entries gives nothing
    const qsizetype headerSize = parts.front().size();
    const auto within = [headerSize](qsizetype tag, qsizetype size) {
        return tag >= 0 && tag + size <= headerSize ? tag : -1;
    };
    header.tag25 = within(header.tag25, 4);
    header.tag60F = within(header.tag60F, 5);
    header.tag60M = within(header.tag60M, 5);
    const qsizetype tag60 = header.tag60F >= 0 ? header.tag60F : header.tag60M;
    const QStringView last = parts.back();
    qsizetype footerAt = preParserFind(last, QLatin1String(":62F:"));
    if (footerAt < 0)
        footerAt = preParserFind(last, QLatin1String(":62M:"));
    const QStringView footer = footerAt < 0 ? QStringView() : last.mid(footerAt);
    const QStringView lastEntry = footerAt < 0 ? QStringView() : last.left(footerAt);

    Statement result;
    result.line = line;
    QString problem;
    result.account = accountIn25String(parts.front(), header.tag25);
    const auto opening = amountInStringForTag(parts.front(), tag60, 60, &problem);
    result.currency = currencyIn60FString(parts.front(), tag60);
    const auto closing = footer.isEmpty() ? std::nullopt : amountInStringForTag(footer, 62, &problem);
    if (result.account.isNull() || !opening || result.currency.isNull() || !closing) {
        report(QStringLiteral("The statement at line %1 has no complete header or footer and is left out%2")
                   .arg(line)
                   .arg(problem.isEmpty() ? QString() : QStringLiteral(": ") + problem),
               context);
        return;
    }
    result.accountHash = BankEntryRecord::textHash(result.account);
    result.openingBalance = *opening;
    result.closingBalance = *closing;
    result.entries.reserve(parts.size() - 1);
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const bool lastPart = i + 1 == parts.size();
        const QStringView text = lastPart ? lastEntry : parts[i];
        if (text.trimmed().isEmpty())
            continue;
        const EntryTags tags = lastPart ? preParserTagsWithin(partTags[i], text.size()) : partTags[i];
        auto entry = entryIn61Text(text, &problem, &texts_, now_, &dates_, &tags);
        if (!entry) {
            // Lines are counted only to name a refused entry (entries come in file order).
            report(QStringLiteral("An error occured in MT940PreParser: the entry at line %1 is refused: %2")
                       .arg(lines.lineAt(text.data() - whole.data()))
                       .arg(problem),
                   "-[MT940PreParser parsedEntries:]");
            continue;
        }
        result.entries.append(std::move(*entry));
    }
    sortEntriesByDate(result.entries);
    files_.append(std::move(result));
}

void MT940PreParser::sortEntriesByDate(QList<Entry>& entries)
{
    // Each date is turned into a number once (its local day and time, as local dates compare: asking
    // the time-zone rules for each would cost more than the sort), and the entries are moved once, to their
    // place: comparing dates and moving entries at every step of the sort cost more than reading them.
    struct Key
    {
        qint64 date;
        qint64 dateValue;
        qsizetype index;
    };
    // Mostly the entries come in order: that is found without making the keys, each entry's dates
    // turned into numbers once.
    const auto inOrder = [&entries] {
        if (entries.size() < 2)
            return true;
        qint64 before = preParserLocalMSecs(entries[0].date);
        // The value date is made only when the booking dates are equal.
        std::optional<qint64> valueBefore;
        for (qsizetype i = 1; i < entries.size(); ++i) {
            const qint64 date = preParserLocalMSecs(entries[i].date);
            if (before > date)
                return false;
            std::optional<qint64> value;
            if (before == date) {
                if (!valueBefore)
                    valueBefore = preParserLocalMSecs(entries[i - 1].dateValue);
                value = preParserLocalMSecs(entries[i].dateValue);
                if (*valueBefore > *value)
                    return false;
            }
            before = date;
            valueBefore = value;
        }
        return true;
    };
    if (inOrder())
        return;
    QList<Key> keys;
    keys.reserve(entries.size());
    bool sorted = true;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        keys.append({preParserLocalMSecs(entries[i].date), preParserLocalMSecs(entries[i].dateValue), i});
        if (i > 0) {
            const Key& a = keys[i - 1];
            const Key& b = keys[i];
            sorted = sorted && (a.date < b.date || (a.date == b.date && a.dateValue <= b.dateValue));
        }
    }
    if (sorted)
        return;
    std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
        return a.date != b.date ? a.date < b.date : a.dateValue < b.dateValue;
    });
    QList<Entry> ordered;
    ordered.reserve(entries.size());
    for (const Key& key : std::as_const(keys))
        ordered.append(std::move(entries[key.index]));
    entries = std::move(ordered);
}

// --- Header and footer
// ---------------------------------------------------------------------------------------------

QString MT940PreParser::filteredAccount(QStringView account)
{
    QStringView result = account.trimmed();
    const qsizetype slash = result.indexOf(QLatin1Char('/'));
    if (slash >= 0)
        result = result.mid(slash + 1).trimmed();
    return result.toString();
}

QString MT940PreParser::accountIn25String(QStringView text)
{
    return accountIn25String(text, preParserFind(text, QLatin1String(":25:")));
}

QString MT940PreParser::accountIn25String(QStringView text, qsizetype tag)
{
    if (tag < 0)
        return QString();
    const qsizetype start = tag + 4;
    const qsizetype end = text.indexOf(QLatin1Char(':'), start);
    QString account = filteredAccount(text.mid(start, end < 0 ? -1 : end - start));
    if (account.isNull())
        account = QString(QLatin1String(""));
    return account;
}

std::optional<Decimal> MT940PreParser::amountInStringForTag(QStringView text, int tag, QString* problem)
{
    const QLatin1String first = tag == 60 ? QLatin1String(":60F:") : QLatin1String(":62F:");
    const QLatin1String second = tag == 60 ? QLatin1String(":60M:") : QLatin1String(":62M:");
    qsizetype at = preParserFind(text, first);
    if (at < 0)
        at = preParserFind(text, second);
    return amountInStringForTag(text, at, tag, problem);
}

std::optional<Decimal> MT940PreParser::amountInStringForTag(QStringView text, qsizetype at, int tag,
                                                            QString* problem)
{
    if (at < 0)
        return std::nullopt;
    const QStringView field = text.mid(at + 5);
    const qsizetype comma = field.indexOf(QLatin1Char(','));
    auto fail = [&](const QString& why) -> std::optional<Decimal> {
        if (problem)
            *problem = QStringLiteral("balance :%1: %2").arg(tag).arg(why);
        return std::nullopt;
    };
    if (comma < 0)
        return fail(QStringLiteral("no comma found"));
    if (comma <= 10)
        return fail(QStringLiteral("no amount"));
    qsizetype end = comma + 1;
    while (end < field.size() && end < comma + 3 && preParserIsDigit(field[end]))
        ++end;
    const auto amount = MT940Utilities::mt940Amount(field.mid(10, end - 10));
    if (!amount)
        return fail(QStringLiteral("malformed amount \"%1\"").arg(field.mid(10, end - 10).toString()));
    if (field[0] != QLatin1Char('C') && field[0] != QLatin1Char('D'))
        return fail(QStringLiteral("no debit/credit mark"));
    return field[0] == QLatin1Char('D') ? amount->negated() : *amount;
}

QString MT940PreParser::currencyIn60FString(QStringView text)
{
    qsizetype at = preParserFind(text, QLatin1String(":60F:"));
    if (at < 0)
        at = preParserFind(text, QLatin1String(":60M:"));
    return currencyIn60FString(text, at);
}

QString MT940PreParser::currencyIn60FString(QStringView text, qsizetype at)
{
    if (at < 0 || text.size() < at + 15)
        return QString();
    return text.mid(at + 12, 3).toString();
}

// --- Entries
// ----------------------------------------------------------------------------------------------------------

std::optional<MT940PreParser::Entry> MT940PreParser::entryIn61Text(QStringView text, QString* problem)
{
    return entryIn61Text(text, problem, nullptr, QDateTime());
}

std::optional<MT940PreParser::Entry> MT940PreParser::entryIn61Text(QStringView text, QString* problem,
                                                                   StatementTextBlock* block,
                                                                   const QDateTime& now, DateMemo* dates,
                                                                   const EntryTags* tags)
{
    auto fail = [&](const QString& why) -> std::optional<Entry> {
        *problem = why;
        return std::nullopt;
    };
    Entry entry;
    // Dates: a value date yyMMdd that names a real day, then the booking date MMDD when present.
    // A date is read again only when its characters differ from those of the last one.
    const char16_t* const characters = text.utf16();
    if (dates && dates->hasValue && text.size() >= 6 &&
        std::equal(characters, characters + 6, dates->valueKey)) {
        entry.dateValue = dates->value;
    } else {
        entry.dateValue = now.isValid() ? MT940Utilities::dateIn61DateString(text, now)
                                        : MT940Utilities::dateIn61DateString(text);
        if (dates && text.size() >= 6) {
            std::copy(characters, characters + 6, dates->valueKey);
            dates->value = entry.dateValue;
            dates->hasValue = true;
        }
    }
    if (!entry.dateValue.isValid())
        return fail(QStringLiteral("malformed value date \"%1\"").arg(text.left(6).toString()));
    const qsizetype markAt = markPositionIn61(text);
    entry.date = entry.dateValue;
    if (markAt == 10 && !preParserIsBlank(text.mid(6, 4))) {
        const QStringView monthDay = text.mid(6, 4);
        if (!QDate::isValid(2000, preParserTwoDigits(monthDay), preParserTwoDigits(monthDay.mid(2))))
            return fail(QStringLiteral("malformed booking date \"%1\"").arg(monthDay.toString()));
        QDateTime booking;
        if (dates && dates->hasBooking && std::equal(characters, characters + 10, dates->bookingKey)) {
            booking = dates->booking;
        } else {
            booking = now.isValid() ? MT940Utilities::bookingDateNearValueDate(monthDay, text.left(6), now)
                                    : MT940Utilities::bookingDateNearValueDate(monthDay, text.left(6));
            if (dates) {
                std::copy(characters, characters + 10, dates->bookingKey);
                dates->booking = booking;
                dates->hasBooking = true;
            }
        }
        if (booking.isValid())
            entry.date = booking;
    }
    // Amount: "C", "D", "RC" (a debit) or "RD" (a credit), an optional funds code letter, the amount.
    bool debit = false;
    qsizetype amountAt = markAt + 1;
    // Compared character by character: every entry passes here.
    const char16_t mark = markAt < text.size() ? characters[markAt] : u'\0';
    const char16_t afterMark = markAt + 1 < text.size() ? characters[markAt + 1] : u'\0';
    if (mark == u'R' && (afterMark == u'C' || afterMark == u'D')) {
        debit = afterMark == u'C';
        amountAt = markAt + 2;
    } else if (mark == u'D' || mark == u'C') {
        debit = mark == u'D';
    } else {
        return fail(QStringLiteral("no debit/credit mark"));
    }
    // The comma is a few characters on: a plain walk finds it sooner than a general search.
    qsizetype comma = std::min(amountAt, text.size());
    while (comma < text.size() && text[comma] != QLatin1Char(','))
        ++comma;
    if (comma == text.size())
        return fail(QStringLiteral("no comma found"));
    if (amountAt < comma && text[amountAt].isLetter())
        ++amountAt;
    qsizetype end = comma + 1;
    while (end < text.size() && end < comma + 3 && preParserIsDigit(text[end]))
        ++end;
    const auto amount = MT940Utilities::mt940Amount(text.mid(amountAt, end - amountAt));
    if (!amount)
        return fail(
            QStringLiteral("malformed amount \"%1\"").arg(text.mid(amountAt, end - amountAt).toString()));
    entry.amount = debit ? amount->negated() : *amount;

    // Texts.
    // The first ":86:" and the first ":NS:", as the statement's cutting found them, else found here in
    // one pass over the entry.
    const EntryTags found = tags ? *tags : preParserEntryTags(text);
    const qsizetype tag86 = found.tag86;
    const qsizetype tagNS = found.tagNS;
    if (tag86 >= 0) {
        entry.text = preParserTextWithLineFeeds(text.mid(tag86 + 4).trimmed(), block);
    }
    if (tagNS >= 0)
        entry.detailedText = linesInNsAllTags(text.mid(tagNS + 4)).join(QLatin1Char('\n'));
    else if (tag86 >= 0)
        entry.detailedText = reflowed86Text(text.mid(tag86 + 4), block, &entry.text);
    if (tag86 < 0) {
        if (!entry.detailedText.isNull()) {
            entry.text = textInDetailedText(entry.detailedText);
        } else {
            // No text at all: the rest of the entry line (transaction type and references) names it, so
            // the booking is kept and the balances still add up.
            const qsizetype lineEnd = text.indexOf(QLatin1Char('\n'), end);
            entry.text = text.mid(end, lineEnd < 0 ? -1 : lineEnd - end).trimmed().toString();
        }
    }
    if (entry.detailedText.isNull())
        entry.detailedText = entry.text;
    entry.textHash = BankEntryRecord::textHash(entry.text);
    return entry;
}

QStringList MT940PreParser::linesInNsAllTags(QStringView text)
{
    QStringList lines;
    qsizetype position = std::max<qsizetype>(0, text.indexOf(QLatin1String("01")));
    auto addSubfield = [&lines](QStringView subfield) {
        subfield = subfield.trimmed();
        if (subfield.size() > 2 && !subfield.mid(2).isEmpty())
            lines << subfield.mid(2).toString();
    };
    qsizetype lastSeparator = -1;
    for (int number = 2; number <= 17 && position < text.size(); ++number) {
        const char16_t separator[] = {char16_t(u'0' + number / 10), char16_t(u'0' + number % 10)};
        const qsizetype found = text.indexOf(QStringView(separator, 2), position);
        if (found < 0) {
            addSubfield(text.mid(position));
            position = text.size();
            break;
        }
        addSubfield(text.mid(position, found - position));
        position = found;
        if (number == 17)
            lastSeparator = found;
    }
    if (lastSeparator >= 0 && text.size() - position > 2)
        lines.prepend(preParserTextWithLineFeeds(text.mid(lastSeparator + 2), nullptr));
    return lines;
}

QString MT940PreParser::reflowed86Text(QStringView text)
{
    return reflowed86Text(text, nullptr, nullptr);
}

QString MT940PreParser::reflowed86Text(QStringView text, StatementTextBlock* block, const QString* sameAs)
{
    // The text without line breaks, cut at each space into words, laid into lines of fewer than 53
    // characters: a word goes on the line after a space while it fits, else it starts a new line. This
    // runs once per entry, so it is one pass writing straight into the result: each word is written one
    // place further on, leaving room for the space or line break before it, which is chosen when the
    // word ends. The result is at most one character longer than the text (a first word too long for a
    // line starts with a line break).
    // Runs of characters are copied eight at a time while eight are left to read, so no copy reaches
    // past the result's room; eight more are kept all the same, as a margin against mistakes.
    QString result;
    char16_t* out = nullptr;
    if (block) {
        out = block->room(text.size() + 9);
    } else {
        result = QString(text.size() + 9, Qt::Uninitialized);
        out = reinterpret_cast<char16_t*>(result.data());
    }
    qsizetype written = 0;   // up to the end of the last word placed
    qsizetype lineStart = 0; // where the current line begins
    qsizetype wordSize = 0;  // of the word being written at written + 1
    const char16_t* in = text.utf16();
    const char16_t* const end = in + text.size();
    while (true) {
#ifdef __SSE2__
        // The characters up to the next space or line break join the word eight at a time.
        const __m128i space = _mm_set1_epi16(' ');
        const __m128i lineFeed = _mm_set1_epi16('\n');
        const __m128i carriageReturn = _mm_set1_epi16('\r');
        while (end - in >= 8) {
            const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + written + 1 + wordSize), chunk);
            const int mask = _mm_movemask_epi8(
                _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(chunk, space), _mm_cmpeq_epi16(chunk, lineFeed)),
                             _mm_cmpeq_epi16(chunk, carriageReturn)));
            if (mask != 0) {
                const int ordinary = __builtin_ctz(unsigned(mask)) / 2;
                wordSize += ordinary;
                in += ordinary;
                break;
            }
            wordSize += 8;
            in += 8;
        }
#endif
        const bool atEnd = in == end;
        const char16_t c = atEnd ? u' ' : *in;
        if (!atEnd)
            ++in;
        // Line ends are the bank's wrapping, whether LF or CRLF.
        if (c == u'\n' || c == u'\r')
            continue;
        if (c != u' ') {
            out[written + 1 + wordSize++] = c;
            continue;
        }
        // A word ends: its separator, or none when it is first on its line.
        const qsizetype lineLength = written - lineStart;
        if (wordSize + lineLength >= 53) {
            out[written] = u'\n';
            lineStart = written + 1;
            written += 1 + wordSize;
        } else if (lineLength > 0) {
            out[written] = u' ';
            written += 1 + wordSize;
        } else {
            std::copy(out + written + 1, out + written + 1 + wordSize, out + written);
            written += wordSize;
        }
        wordSize = 0;
        if (atEnd)
            break;
    }
    // Null when there is nothing, as joining one empty line gives: callers then fall back to the text.
    if (written == 0)
        return QString();
    // A short text of one line reads the same reflowed: both share its characters (the block's room is
    // left to the next text).
    if (sameAs && QStringView(out, written) == *sameAs)
        return block ? block->again(*sameAs) : *sameAs;
    if (block)
        return block->take(written);
    result.truncate(written);
    return result;
}

QString MT940PreParser::textInDetailedText(const QString& detailedText)
{
    // Of three lines or more, every line but the last is followed by a space, and the last line goes on a
    // line of its own: each line break becomes a space, the last one a space and a line break. Written in
    // one pass, as this runs for every entry with a detailed text.
    const qsizetype lastBreak = detailedText.lastIndexOf(QLatin1Char('\n'));
    if (lastBreak <= 0 || detailedText.lastIndexOf(QLatin1Char('\n'), lastBreak - 1) < 0)
        return detailedText;
    QString text(detailedText.size() + 1, Qt::Uninitialized);
    const char16_t* in = reinterpret_cast<const char16_t*>(detailedText.utf16());
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    for (qsizetype i = 0; i < lastBreak; ++i)
        out[i] = in[i] == u'\n' ? u' ' : in[i];
    out[lastBreak] = u' ';
    out[lastBreak + 1] = u'\n';
    std::copy(in + lastBreak + 1, in + detailedText.size(), out + lastBreak + 2);
    return text;
}
