/*
 * Reads the line-based answers of the bank's server, in which values stand between BEGIN_ and END_
 * marker lines, into one dictionary. parse() empties that dictionary and picks the reading step by
 * the response type given to the constructor. The steps gather the flat values first (error
 * number, message, session) and then, where the type calls for it, go over the same lines again
 * for records such as billers or files. A file download takes another path: the file is cut out of
 * the raw bytes before the rest is decoded as text. The accessors read nothing but the dictionary,
 * so they have values to give only after parse().
 */
#include "connectors/postfinance/PFResponseParser.h"

#include "foundation/DateHelpers.h"
#include "foundation/StringEncodingExtensions.h"
#include "foundation/ZVNErrorsReporting.h"

#include <QStringDecoder>

#include <limits>

namespace {

// The lengths of these markers, 6 and 4, are written as plain numbers in tagInLine() and
// linesInString(); a change here must be made there too.
const QString pfr_begin = QStringLiteral("BEGIN_");
const QString pfr_end = QStringLiteral("END_");

// The match is exact and case-sensitive; comparing the sizes first spares the text comparison for
// entries that cannot match.
bool pfr_listHas(const QStringList& list, QStringView tag)
{
    for (const QString& entry : list) {
        if (entry.size() == tag.size() && entry == tag)
            return true;
    }
    return false;
}

bool pfr_isLineBreak(QChar c)
{
    // Every character of the newline set: LF, VT, FF, CR, NEL, LINE and PARAGRAPH SEPARATOR.
    const char16_t u = c.unicode();
    // Each of these characters ends a line by itself, so CR LF makes two breaks with an empty line
    // between them.
    return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

// The text of UTF-8 bytes; a null text when they are not UTF-8.
QString pfr_utf8Text(const QByteArray& bytes)
{
    // Stateless makes a character cut off at the end of the bytes an error instead of something
    // kept for a next call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoding happens in the conversion to QString, so hasError() has a meaning only after
    // this assignment; keeping the result as auto would move the decoding behind the check.
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        return QString();
    // Null is reserved for bytes that are not UTF-8, so an empty answer has to come back as an
    // empty text that is not null.
    if (text.isNull())
        text = QLatin1String("");
    return text;
}

// A line is an opening line when it holds "BEGIN_", else a closing line when it holds "END_", else text.
enum class pfr_Kind { Text, Opening, Closing };

pfr_Kind pfr_kind(QStringView line)
{
    // The opening marker is tested first, so a line holding both markers counts as an opening
    // line.
    if (line.contains(pfr_begin))
        return pfr_Kind::Opening;
    if (line.contains(pfr_end))
        return pfr_Kind::Closing;
    return pfr_Kind::Text;
}

// NSString's integerValue: leading blanks, an optional sign, the digits up to the first other character;
// 0 when there are none; saturated at the type's ends.
qint64 pfr_integerValue(const QString& text)
{
    // "  -12abc" gives -12, "+7" gives 7 and "abc" gives 0.
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    quint64 value = 0;
    // The negative side reaches one further than the positive one: 9223372036854775808 against
    // 9223372036854775807.
    const quint64 limit = negative ? quint64(std::numeric_limits<qint64>::max()) + 1
                                   : quint64(std::numeric_limits<qint64>::max());
    for (; i < text.size() && text.at(i) >= QLatin1Char('0') && text.at(i) <= QLatin1Char('9'); ++i) {
        const quint64 digit = quint64(text.at(i).unicode() - u'0');
        // The test runs before the multiplication, so the value cannot wrap round. With the
        // positive limit, 922337203685477580 followed by 7 still fits, because (limit - 7) / 10 is
        // that same number; followed by 8 it exceeds the quotient and becomes the limit. Further
        // digits leave it there.
        value = value > (limit - digit) / 10 ? limit : value * 10 + digit;
    }
    // The lowest value is returned by name because its magnitude does not fit into qint64, and
    // negating it there would overflow.
    if (negative)
        return value == limit ? std::numeric_limits<qint64>::min() : -qint64(value);
    return qint64(value);
}

// The named entities of the bank's messages: the Latin-1 set, then the markup ones ("&amp;" and its kin)
// in one pass, so "&amp;lt;" gives "&lt;" and not "<".
QString pfr_withoutEntities(const QString& text)
{
    const QString latin = stringWithHTMLString(text);
    // Without an ampersand there is no markup entity left, and the second pass is spared.
    if (!latin.contains(QLatin1Char('&')))
        return latin;
    static const std::pair<QLatin1String, QChar> markup[] = {
        {QLatin1String("&amp;"), QLatin1Char('&')},   {QLatin1String("&lt;"), QLatin1Char('<')},
        {QLatin1String("&gt;"), QLatin1Char('>')},    {QLatin1String("&quot;"), QLatin1Char('"')},
        {QLatin1String("&apos;"), QLatin1Char('\'')},
    };
    QString result;
    // The result is never longer than its source, since an entity of four to six characters
    // shrinks to one.
    result.reserve(latin.size());
    // The position moves past a replaced entity, so the character it produced is not looked at
    // again. In "&amp;lt;" the first five characters give "&", the scan goes on at 5, and "lt;" is
    // copied letter by letter.
    for (qsizetype i = 0; i < latin.size();) {
        bool replaced = false;
        if (latin.at(i) == QLatin1Char('&')) {
            for (const auto& [entity, character] : markup) {
                if (QStringView(latin).mid(i).startsWith(entity)) {
                    result.append(character);
                    i += entity.size();
                    replaced = true;
                    break;
                }
            }
        }
        // This also copies an ampersand that starts none of the five entities, as in "A & B".
        if (!replaced)
            result.append(latin.at(i++));
    }
    return result;
}

// The callers hand over fixed texts or a byte count, never a piece of the answer; keep it so,
// because answers carry session data.
void pfr_report(const QString& description, const char* context)
{
    ZVNErrorsReporting::sharedErrorsReporting().reportErrorDescriptionContext(description, context);
}

// The naive matcher of the download cut-out, byte by byte: a byte either extends the match or resets it,
// and the byte that broke a match is not tried again as a first letter. The index of the marker's last
// byte, or -1.
qsizetype pfr_forwardMarkerEnd(const QByteArray& data, const char* marker, qsizetype length)
{
    // The first complete match wins: in "abBEGIN_FILE" the marker covers bytes 2 to 11, and the
    // result is 11.
    const char* bytes = data.constData();
    const qsizetype size = data.size();
    qsizetype matched = 0;
    for (qsizetype i = 0; i < size; ++i) {
        if (bytes[i] == marker[matched]) {
            if (++matched == length)
                return i;
        } else {
            matched = 0;
        }
    }
    return -1;
}

// The same from the last byte backwards; the index of the marker's first byte, or -1.
qsizetype pfr_backwardMarkerStart(const QByteArray& data, const char* marker, qsizetype length)
{
    const char* bytes = data.constData();
    qsizetype matched = 0;
    for (qsizetype i = data.size() - 1; i >= 0; --i) {
        // The marker is compared from its last letter to its first. Because the scan starts at the
        // end of the data, the last occurrence is found: "ab\nEND_FILE" gives 3.
        if (bytes[i] == marker[length - 1 - matched]) {
            if (++matched == length)
                return i;
        } else {
            matched = 0;
        }
    }
    return -1;
}

const char* const pfr_extractContext = "-[PFResponseParser extractedFileDownloadData]";

} // namespace

PFResponseParser::PFResponseParser(const QByteArray& data, const QString& responseType)
    : responseType_(responseType)
{
    // A downloaded file may be in any encoding, so this type keeps the raw bytes and decodes later
    // what stands around the file. The other types are decoded at once; bytes that are not UTF-8
    // leave a null text, from which lines() makes no lines.
    if (responseType == mt940DownloadFileResponse())
        dataToParse_ = data;
    else
        stringToParse_ = pfr_utf8Text(data);
}

bool PFResponseParser::parse()
{
    // Values and lines of an earlier run are dropped, so parse() can be called again without
    // mixing two results.
    parsedDictionary_.clear();
    linesMade_ = false;
    if (responseType_ == authRequestResponse() || responseType_ == currentFileDownloadReceiptResponse())
        return parseStandardResponses();
    if (responseType_ == loginRequestResponse())
        return parseLoginRequestResponse();
    if (responseType_ == mt940GetFilesListResponse())
        return parseFileListResponse();
    if (responseType_ == mt940DownloadFileResponse())
        return parseFileDownloadResponse();
    if (responseType_ == dtaUploadFileResponse())
        return parseDTAUploadResponse();
    if (responseType_ == eBillGetFileListResponse())
        return parseEBillListResponse();
    if (responseType_ == eBillDownloadFileResponse())
        return parseEBillFileResponse();
    // A response type not listed above is not read at all and leaves the dictionary empty.
    return false;
}

// --- Tag tables

const QStringList& PFResponseParser::allTags()
{
    // Every tag an answer may use as a marker belongs here, also when its value is of no interest.
    // linesInString() takes "BEGIN_" plus an unlisted name for two lines run together: it would
    // cut "BEGIN_DATA2" into "BEGIN_DATA" and "2". The order counts as well, because allFullTags()
    // takes it over and the first entry found decides where a composed line is cut.
    static const QStringList tags = {
        QStringLiteral("HEADER"),          QStringLiteral("ERROR_NUMB"),
        QStringLiteral("ERROR_MSG"),       QStringLiteral("DATA"),
        QStringLiteral("LAST_LOGIN"),      QStringLiteral("CHALLENGE"),
        QStringLiteral("SESS_TEMP_ID"),    QStringLiteral("MSG"),
        QStringLiteral("SESS_ID"),         QStringLiteral("FIDO_KEY"),
        QStringLiteral("NBR_OF_EBILL_ACCOUNTS"), QStringLiteral("EBILL_ACCOUNT"),
        QStringLiteral("EBILL_ACCOUNT_ID"), QStringLiteral("EBILL_ACCOUNT_NAME"),
        QStringLiteral("NBR_OF_BILLERS"),  QStringLiteral("BILLER"),
        QStringLiteral("BILLER_ID"),       QStringLiteral("BILLER_NAME"),
        QStringLiteral("NBR_OF_FILES"),    QStringLiteral("FILE"),
        QStringLiteral("FILE_NAME"),       QStringLiteral("FILETYP"),
        QStringLiteral("FILE_FORMAT"),     QStringLiteral("AUNR"),
        QStringLiteral("ANZ_RECORDS"),     QStringLiteral("FILE_STATUS"),
        QStringLiteral("ERSTELLDATUM"),    QStringLiteral("ABHOLDATUM"),
        QStringLiteral("TRANSACTION_ID"),  QStringLiteral("DELIVERY_DATE"),
        QStringLiteral("FILE_STATE"),      QStringLiteral("FILE_TYPE"),
        QStringLiteral("VAT_READY"),       QStringLiteral("INFO_ONLY"),
        QStringLiteral("SESS_EXIT"),
    };
    return tags;
}

const QStringList& PFResponseParser::allFullTags()
{
    // Every opening tag before every closing one, each in the order of allTags(): "BEGIN_FILE" comes
    // before "BEGIN_FILE_NAME", so the shorter tag wins where a composed line holds both.
    static const QStringList full = [] {
        QStringList list;
        list.reserve(allTags().size() * 2);
        for (const QString& tag : allTags())
            list.append(pfr_begin + tag);
        for (const QString& tag : allTags())
            list.append(pfr_end + tag);
        return list;
    }();
    return full;
}

const QStringList& PFResponseParser::flatTags()
{
    // These are the blocks parseStandardResponses() stores under their own name; the closing line
    // of another tag is passed over there.
    static const QStringList tags = {
        QStringLiteral("LAST_LOGIN"), QStringLiteral("CHALLENGE"),     QStringLiteral("SESS_TEMP_ID"),
        QStringLiteral("ERROR_NUMB"), QStringLiteral("ERROR_MSG"),     QStringLiteral("MSG"),
        QStringLiteral("SESS_ID"),    QStringLiteral("FIDO_KEY"),      QStringLiteral("NBR_OF_EBILL_ACCOUNTS"),
        QStringLiteral("NBR_OF_BILLERS"), QStringLiteral("NBR_OF_FILES"),
    };
    return tags;
}

const QStringList& PFResponseParser::loginTags()
{
    static const QStringList tags = {
        QStringLiteral("EBILL_ACCOUNT"), QStringLiteral("EBILL_ACCOUNT_ID"), QStringLiteral("EBILL_ACCOUNT_NAME"),
        QStringLiteral("BILLER"),        QStringLiteral("BILLER_ID"),        QStringLiteral("BILLER_NAME"),
    };
    return tags;
}

const QStringList& PFResponseParser::fileListTags()
{
    // The fields kept for one entry of the file list; parseFileListResponse() skips the lines of
    // other fields.
    static const QStringList tags = {
        QStringLiteral("FILE_NAME"),   QStringLiteral("FILETYP"),     QStringLiteral("FILE_FORMAT"),
        QStringLiteral("AUNR"),        QStringLiteral("ANZ_RECORDS"), QStringLiteral("FILE_STATUS"),
        QStringLiteral("ERSTELLDATUM"), QStringLiteral("ABHOLDATUM"),
    };
    return tags;
}

const QStringList& PFResponseParser::eBillTags()
{
    // FILE is a value here, the bill document itself, whereas in the bill list it closes a record.
    static const QStringList tags = {QStringLiteral("FILE_NAME"), QStringLiteral("VAT_READY"),
                                     QStringLiteral("INFO_ONLY"), QStringLiteral("FILE")};
    return tags;
}

const QStringList& PFResponseParser::eBillsInfosTags()
{
    // parseEBillListResponse() takes FILE out of its copy of this list before it reads the values.
    static const QStringList tags = {
        QStringLiteral("NBR_OF_FILES"),   QStringLiteral("FILE"),          QStringLiteral("BILLER_ID"),
        QStringLiteral("TRANSACTION_ID"), QStringLiteral("DELIVERY_DATE"), QStringLiteral("FILE_STATE"),
        QStringLiteral("FILE_TYPE"),      QStringLiteral("VAT_READY"),     QStringLiteral("INFO_ONLY"),
    };
    return tags;
}

bool PFResponseParser::isTagInArray(QStringView tag)
{
    return tag == QLatin1String("EBILL_ACCOUNT") || tag == QLatin1String("BILLER") || tag == QLatin1String("FILE");
}

// --- Lines

bool PFResponseParser::isOpeningTag(QStringView line)
{
    return line.contains(pfr_begin);
}

bool PFResponseParser::isClosingTag(QStringView line)
{
    return line.contains(pfr_end);
}

bool PFResponseParser::isTag(QStringView line)
{
    return isOpeningTag(line) || isClosingTag(line);
}

// "BEGIN_SESS_ID" cut at 6 and "END_SESS_ID" cut at 4 both give "SESS_ID"; a line without a marker
// gives a null text.
QString PFResponseParser::tagInLine(QStringView line)
{
    // The markers may stand anywhere, the tag is cut from a fixed place (after the split they open the line).
    if (line.contains(pfr_begin))
        return line.mid(qMin<qsizetype>(6, line.size())).toString();
    if (line.contains(pfr_end))
        return line.mid(qMin<qsizetype>(4, line.size())).toString();
    return QString();
}

QStringList PFResponseParser::linesInString(const QString& text)
{
    // A null text has no lines at all, while an empty one gives a single empty line.
    if (text.isNull())
        return {};
    QStringList result;
    const QStringView all(text);
    qsizetype from = 0;
    const auto addLine = [&result](QStringView line) {
        // A line that opens with a marker must hold exactly a known tag after it; one with a marker further
        // in is two lines run together.
        const qsizetype begin = line.indexOf(pfr_begin);
        bool composed = false;
        if (begin > 0) {
            composed = true;
        } else if (begin == 0) {
            // "BEGIN_MSGHello" leaves "MSGHello", which is no known tag, so the line is split into
            // "BEGIN_MSG" and "Hello". "BEGIN_MSG" alone passes unchanged.
            composed = !pfr_listHas(allTags(), line.mid(6));
        } else {
            // Reached only when the line has no opening marker. "HelloEND_MSG" has the closing
            // marker at 5 and is split into "Hello" and "END_MSG".
            const qsizetype end = line.indexOf(pfr_end);
            if (end > 0)
                composed = true;
            else if (end == 0)
                composed = !pfr_listHas(allTags(), line.mid(4));
        }
        if (!composed) {
            result.append(line.toString());
            return;
        }
        // The table's order decides, not the position in the line, and a line is split once at
        // most: the method returns after the first entry found.
        for (const QString& marker : allFullTags()) {
            const qsizetype at = line.indexOf(marker);
            if (at < 0)
                continue;
            if (at == 0) {
                result.append(marker);
                result.append(line.mid(marker.size()).toString());
            } else {
                // What follows the marker is dropped, as the bank's answers have always been read.
                result.append(line.left(at).toString());
                result.append(marker);
            }
            return;
        }
        // The line looked composed but holds no known marker. It is kept whole, so no text is
        // lost, and the error log is told.
        result.append(line.toString());
        pfr_report(QStringLiteral("Could not get elements"), "-[PFResponseParser linesInString:]");
    };
    for (qsizetype i = 0; i < all.size(); ++i) {
        if (pfr_isLineBreak(all.at(i))) {
            addLine(all.mid(from, i - from));
            from = i + 1;
        }
    }
    // The rest after the last break is a line too, so a text ending in a line break gives an empty
    // last line.
    addLine(all.mid(from));
    return result;
}

const QStringList& PFResponseParser::lines()
{
    // The flag is needed beside the list because an empty list is a valid result. It must be reset
    // whenever stringToParse_ changes, or the lines of the old text would be read.
    if (!linesMade_) {
        lines_ = linesInString(stringToParse_);
        linesMade_ = true;
    }
    return lines_;
}

// --- Reading steps

bool PFResponseParser::parseStandardResponses()
{
    QStringList buffer;
    for (const QString& line : lines()) {
        switch (pfr_kind(line)) {
        case pfr_Kind::Text:
            buffer.append(line);
            break;
        case pfr_Kind::Opening:
            // An opening line discards what was collected before it, so a value holds just the
            // text since the nearest opening marker.
            buffer.clear();
            break;
        case pfr_Kind::Closing: {
            const QString tag = tagInLine(line);
            if (!pfr_listHas(flatTags(), tag))
                break; // the buffer stays until the next opening line
            // The lines "a" and "b" between BEGIN_MSG and END_MSG give "a\nb"; blanks and empty
            // lines at both ends are removed, those in the middle stay.
            QString value = (buffer.size() == 1 ? buffer.first() : buffer.join(QLatin1Char('\n'))).trimmed();
            // Entities are resolved in the two message texts alone; a challenge or a session id
            // must keep its characters exactly.
            if (tag == QLatin1String("ERROR_MSG") || tag == QLatin1String("MSG"))
                value = pfr_withoutEntities(value);
            if (value.isNull())
                value = QLatin1String(""); // an empty block is a value, unlike an absent one
            // A tag that occurs twice keeps its last value, since insert() replaces the earlier
            // one.
            parsedDictionary_.insert(tag, value);
            break;
        }
        }
    }
    // True says that the lines were gone through, not that something was found; an answer without
    // an error number shows itself by errorCode() being -1.
    return true;
}

// Collects fields until the closing line of a record tag, hands them to the callback and starts
// anew. Opening lines play no part, so a field belongs to whichever record closes next. Fields
// left over after the last record are the return value; without record tags that is all of them.
QVariantMap PFResponseParser::walkRecords(const QStringList& lines, const QStringList& valueTags,
                                          const QStringList& recordTags,
                                          const std::function<void(const QString&, const QVariantMap&)>& closed)
{
    QVariantMap record;
    QString latestText;
    // A separate flag is needed because an empty line counts as text too, so an empty latestText
    // does not say that none was seen.
    bool hasText = false;
    for (const QString& line : lines) {
        const pfr_Kind kind = pfr_kind(line);
        if (kind == pfr_Kind::Text) {
            // Just the latest text line is remembered, so a field's value is the last line before
            // its closing marker.
            latestText = line;
            hasText = true;
            continue;
        }
        if (kind != pfr_Kind::Closing)
            continue;
        const QString tag = tagInLine(line);
        if (pfr_listHas(recordTags, tag)) {
            closed(tag, record);
            // The record is emptied right after the callback, which therefore has to copy what it
            // wants to keep; the callers here append it to a list.
            record.clear();
        } else if (hasText && pfr_listHas(valueTags, tag)) {
            record.insert(tag, latestText);
        }
    }
    return record;
}

bool PFResponseParser::parseLoginRequestResponse()
{
    parseStandardResponses();
    static const QStringList values = {QStringLiteral("EBILL_ACCOUNT_ID"), QStringLiteral("EBILL_ACCOUNT_NAME"),
                                       QStringLiteral("BILLER_ID"), QStringLiteral("BILLER_NAME")};
    static const QStringList records = {QStringLiteral("EBILL_ACCOUNT"), QStringLiteral("BILLER")};
    QVariantList accounts;
    QVariantList billerList;
    // One pass fills both lists: the tag that closed the record decides whether it goes to the
    // billers or to the accounts. Leftover fields are ignored.
    walkRecords(lines(), values, records, [&](const QString& tag, const QVariantMap& record) {
        (tag == QLatin1String("BILLER") ? billerList : accounts).append(record);
    });
    // The lists are stored even when they are empty, so the keys are present after every login
    // answer that was read.
    parsedDictionary_.insert(QStringLiteral("eBillAccounts"), accounts);
    parsedDictionary_.insert(QStringLiteral("billers"), billerList);
    return true;
}

bool PFResponseParser::parseFileListResponse()
{
    parseStandardResponses();
    QVariantList files;
    QVariantMap entry;
    QString pending;
    for (const QString& line : lines()) {
        // The whole line is compared, so "BEGIN_FILE_NAME" does not start a new entry. The lines
        // BEGIN_FILE, BEGIN_AUNR, 42, END_AUNR, END_FILE give one entry with AUNR "42".
        if (line == QLatin1String("BEGIN_FILE")) {
            entry.clear();
            pending.clear();
        } else if (line == QLatin1String("END_FILE")) {
            files.append(entry); // the entry itself is emptied only by the next BEGIN_FILE
        } else if (!pending.isEmpty()) {
            // The line after a field's opening is its value, whatever it holds.
            entry.insert(pending, line);
            // One line is the whole value; further lines up to the next opening marker are
            // skipped.
            pending.clear();
        } else if (pfr_kind(line) == pfr_Kind::Opening) {
            // Reached when no field is waiting for its value, so a value that itself looks like an
            // opening line is not mistaken for one.
            const QString tag = tagInLine(line);
            if (pfr_listHas(fileListTags(), tag))
                pending = tag;
        }
    }
    parsedDictionary_.insert(QStringLiteral("filesToDownload"), files);
    return true;
}

QByteArray PFResponseParser::extractedFileDownloadData()
{
    static const char beginMarker[] = "BEGIN_FILE";
    static const char endMarker[] = "END_FILE";
    const QByteArray& data = dataToParse_;
    // The size without the terminating zero is passed, 10 bytes for BEGIN_FILE, since the answer
    // has no zero after the marker.
    const qsizetype beginEnd = pfr_forwardMarkerEnd(data, beginMarker, qsizetype(sizeof(beginMarker) - 1));
    // The file starts after the marker and the one line break that follows it.
    const qsizetype start = beginEnd < 0 ? data.size() + 1 : beginEnd + 2;
    // Searched from the end, so an END_FILE inside the file's own content does not cut the file
    // short.
    const qsizetype end = pfr_backwardMarkerStart(data, endMarker, qsizetype(sizeof(endMarker) - 1));
    // In "BEGIN_FILE\nabc\nEND_FILE" the marker ends at 9, the file starts at 11 and END_FILE at
    // 15, so the file is "abc\n", with the line break before the closing marker. The last
    // condition rejects a closing marker that stands before the file's start and keeps the lengths
    // below from becoming negative.
    if (beginEnd >= 0 && end >= 0 && end >= start) {
        // One copy of the file; the text to read is what stands around it.
        QByteArray rest;
        rest.reserve(start + (data.size() - end));
        // The marker lines stay in the remaining text, so the example above leaves
        // "BEGIN_FILE\nEND_FILE" to be read as lines.
        rest.append(data.constData(), start);
        rest.append(data.constData() + end, data.size() - end);
        stringToParse_ = pfr_utf8Text(rest);
        // The file is still returned in this case; what is lost are the flat values around it.
        if (stringToParse_.isNull())
            pfr_report(QStringLiteral("Download answer of %1 bytes: the text around the file is no UTF-8")
                           .arg(data.size()),
                       pfr_extractContext);
        return data.mid(start, end - start);
    }
    // The answer carries the session: only its size and what was missing reach the error log.
    if (beginEnd < 0)
        pfr_report(QStringLiteral("Download answer of %1 bytes without BEGIN_FILE").arg(data.size()),
                   pfr_extractContext);
    else if (end < 0)
        pfr_report(QStringLiteral("Download answer of %1 bytes without END_FILE").arg(data.size()),
                   pfr_extractContext);
    else
        pfr_report(QStringLiteral("Download answer of %1 bytes without END_FILE after BEGIN_FILE").arg(data.size()),
                   pfr_extractContext);
    // Without a file the whole answer is read as text, so that an error number and message in it
    // still reach the accessors.
    stringToParse_ = pfr_utf8Text(data);
    if (stringToParse_.isNull())
        pfr_report(QStringLiteral("Download answer of %1 bytes is no UTF-8").arg(data.size()), pfr_extractContext);
    return QByteArray();
}

bool PFResponseParser::parseFileDownloadResponse()
{
    const QByteArray file = extractedFileDownloadData();
    // The extraction has just replaced the text, so lines made from an earlier one must not be
    // used.
    linesMade_ = false;
    // This comes before the check for the file, so the bank's error can be read even when the
    // method returns false.
    parseStandardResponses();
    // An empty file is treated like a missing one.
    if (file.isEmpty())
        return false;
    parsedDictionary_.insert(QStringLiteral("fileData"), file);
    return true;
}

bool PFResponseParser::parseDTAUploadResponse()
{
    parseStandardResponses();
    const QStringList& all = lines();
    const qsizetype data = all.indexOf(QStringLiteral("BEGIN_DATA"));
    // Without a DATA block or a line after its opening there is no verdict; the key stays unset
    // and dtaFileUploadedOK() answers false.
    if (data < 0 || data + 1 >= all.size())
        return false;
    // The return value and the verdict are two things: an answer with another text here is still
    // read successfully, with the verdict false.
    const bool accepted = all.at(data + 1).trimmed() == QLatin1String("FILE_ACCEPTED");
    parsedDictionary_.insert(QStringLiteral("dtaFileUploadedOK"), accepted);
    return true;
}

bool PFResponseParser::parseEBillListResponse()
{
    parseStandardResponses();
    QStringList values = eBillsInfosTags();
    // FILE closes a record here and is no field of it. The removal works on a local copy, not on
    // the shared table.
    values.removeAll(QStringLiteral("FILE"));
    QVariantList infos;
    walkRecords(lines(), values, {QStringLiteral("FILE")},
                [&infos](const QString&, const QVariantMap& record) { infos.append(record); });
    parsedDictionary_.insert(QStringLiteral("eBillsInfos"), infos);
    return true;
}

bool PFResponseParser::parseEBillFileResponse()
{
    parseStandardResponses();
    // The document often ends on the closing line itself; put the closing line on a line of its own.
    QString text = stringToParse_;
    // The change is made on a copy that is split separately, so stringToParse_ and the lines made
    // from it stay as received. The reading relies on the document standing on one line, since
    // walkRecords() keeps the last text line before END_FILE.
    text.replace(QLatin1String("</Envelope>END_FILE"), QLatin1String("</Envelope>\nEND_FILE"));
    // With no record tags the callback never runs, and all fields come back in the returned map.
    const QVariantMap record =
        walkRecords(linesInString(text), eBillTags(), {}, [](const QString&, const QVariantMap&) {});
    parsedDictionary_.insert(QStringLiteral("eBill"), record);
    return true;
}

// --- Values

qint64 PFResponseParser::errorCode() const
{
    const auto found = parsedDictionary_.constFind(QStringLiteral("ERROR_NUMB"));
    // -1 stands for an answer without an error number, while a number block without digits gives
    // 0; the two must stay distinguishable.
    if (found == parsedDictionary_.cend())
        return -1;
    return pfr_integerValue(found->toString());
}

QString PFResponseParser::errorMessage() const
{
    return parsedDictionary_.value(QStringLiteral("ERROR_MSG")).toString();
}

QString PFResponseParser::challenge() const
{
    return parsedDictionary_.value(QStringLiteral("CHALLENGE")).toString();
}

QString PFResponseParser::temporarySessionID() const
{
    return parsedDictionary_.value(QStringLiteral("SESS_TEMP_ID")).toString();
}

QString PFResponseParser::sessionID() const
{
    return parsedDictionary_.value(QStringLiteral("SESS_ID")).toString();
}

QString PFResponseParser::fidoKey() const
{
    return parsedDictionary_.value(QStringLiteral("FIDO_KEY")).toString();
}

QDateTime PFResponseParser::lastLogin() const
{
    return lastLoginFromString(parsedDictionary_.value(QStringLiteral("LAST_LOGIN")).toString());
}

QDateTime PFResponseParser::lastLoginFromString(const QString& text)
{
    if (text.size() != 14)
        return QDateTime();
    // The check for plain digits is needed because toInt() would also accept a sign or blanks
    // within a group.
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return QDateTime();
    }
    // Positions 0 to 3 are the year, followed by two digits each for month, day, hour and minute;
    // the last two digits have to be there but are not used.
    const auto number = [&text](qsizetype from, qsizetype length) {
        return QStringView(text).mid(from, length).toInt();
    };
    // To the minute: the seconds are not read.
    return dateWithYearMonthDayHourMinuteSecond(number(0, 4), number(4, 2), number(6, 2), number(8, 2),
                                                number(10, 2), 0);
}

QVariantList PFResponseParser::filesToDownload() const
{
    return parsedDictionary_.value(QStringLiteral("filesToDownload")).toList();
}

QByteArray PFResponseParser::fileData() const
{
    return parsedDictionary_.value(QStringLiteral("fileData")).toByteArray();
}

bool PFResponseParser::dtaFileUploadedOK() const
{
    // False also when the answer gave no verdict or was of another type.
    return parsedDictionary_.value(QStringLiteral("dtaFileUploadedOK")).toBool();
}

qint64 PFResponseParser::numberOfFiles() const
{
    const auto found = parsedDictionary_.constFind(QStringLiteral("NBR_OF_FILES"));
    // A missing count is 0 here, unlike the -1 of errorCode().
    return found == parsedDictionary_.cend() ? 0 : pfr_integerValue(found->toString());
}

QVariantList PFResponseParser::eBillAccounts() const
{
    return parsedDictionary_.value(QStringLiteral("eBillAccounts")).toList();
}

QVariantList PFResponseParser::billers() const
{
    return parsedDictionary_.value(QStringLiteral("billers")).toList();
}

QVariantList PFResponseParser::eBillsInfos() const
{
    return parsedDictionary_.value(QStringLiteral("eBillsInfos")).toList();
}

QVariantMap PFResponseParser::eBillAsDictionary() const
{
    return parsedDictionary_.value(QStringLiteral("eBill")).toMap();
}

QString PFResponseParser::timeZone()
{
    // The offset is the one in force at this moment, so it changes with daylight saving time.
    const int seconds = QDateTime::currentDateTime().offsetFromUtc();
    // The sign is taken off before the division and put back in front: -12600 seconds are 210
    // minutes and give "-0330", 7200 seconds give "+0200".
    const int minutes = qAbs(seconds) / 60;
    return (seconds < 0 ? QStringLiteral("-") : QStringLiteral("+")) +
           QStringLiteral("%1%2").arg(minutes / 60, 2, 10, QLatin1Char('0')).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}
