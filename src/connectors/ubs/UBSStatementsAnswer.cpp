/*
 * Scans a bank answer from its first byte to its last and remembers byte offsets, from which a
 * separate OFX file can later be cut for each statement. The constructor runs the whole scan, so
 * the accessors only hand out finished results. The scan keeps a stack of open element names; two
 * handlers, one for start tags and one for end tags, compare the current depth with remembered
 * depths to know where they are. The first error stops the scan, but statements found before it
 * stay in the list, so ask isWellFormed() before using them.
 */
#include "connectors/ubs/UBSStatementsAnswer.h"

#include <QByteArrayView>
#include <cstring>
#include <vector>

namespace {

// Empty text counts as blank.
bool ubsa_isBlank(QByteArrayView text)
{
    for (const char c : text) {
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
            return false;
    }
    return true;
}

// The slash is included so that "<STATUS/>" yields the name STATUS.
bool ubsa_isNameEnd(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '/' || c == '>';
}

// The text with the predefined entities and character references replaced; anything else stays as written.
QString ubsa_decoded(const QByteArray& text)
{
    if (!text.contains('&'))
        return QString::fromUtf8(text);
    QString decoded;
    const QString source = QString::fromUtf8(text);
    for (qsizetype i = 0; i < source.size(); ++i) {
        const qsizetype semicolon =
            source.at(i) == QLatin1Char('&') ? source.indexOf(QLatin1Char(';'), i) : -1;
        // The longest reference needed, "&#x10FFFF;", has its semicolon 9 places after the
        // ampersand. A semicolon farther away belongs to later text, so the ampersand is kept as a
        // plain character.
        if (semicolon < 0 || semicolon - i > 10) {
            decoded += source.at(i);
            continue;
        }
        const QString name = source.mid(i + 1, semicolon - i - 1);
        // These five suffice because read() refuses document type declarations, so an answer
        // cannot declare names of its own.
        static const QList<QPair<QString, QChar>> named{{QStringLiteral("amp"), QLatin1Char('&')},
                                                        {QStringLiteral("lt"), QLatin1Char('<')},
                                                        {QStringLiteral("gt"), QLatin1Char('>')},
                                                        {QStringLiteral("quot"), QLatin1Char('"')},
                                                        {QStringLiteral("apos"), QLatin1Char('\'')}};
        QString replacement;
        for (const auto& [key, character] : named) {
            if (name == key)
                replacement = character;
        }
        if (replacement.isNull() && name.startsWith(QLatin1Char('#'))) {
            bool ok = false;
            const uint code = name.startsWith(QLatin1String("#x")) ? name.mid(2).toUInt(&ok, 16)
                                                                   : name.mid(1).toUInt(&ok, 10);
            // Zero and values beyond the Unicode range leave the reference as written. Going
            // through UCS-4 matters for codes above 0xFFFF, which take two QChars.
            if (ok && code > 0 && code <= 0x10FFFF)
                replacement = QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1);
        }
        if (replacement.isNull()) {
            decoded += source.at(i);
            continue;
        }
        decoded += replacement;
        // Continues after the semicolon, so replaced text is not decoded again: "&amp;lt;" becomes
        // "&lt;", not "<".
        i = semicolon;
    }
    return decoded;
}

} // namespace

UBSStatementsAnswer::UBSStatementsAnswer(const QByteArray& answer) : answer_(answer)
{
    read();
}

void UBSStatementsAnswer::fail(const QString& reason, qsizetype at)
{
    // Only the first reason is kept. A null error_ is what marks the answer as well-formed, so
    // every refusal has to pass through here.
    if (error_.isNull())
        error_ = QStringLiteral("%1 (at byte %2)").arg(reason).arg(at);
}

void UBSStatementsAnswer::read()
{
    const char* data = answer_.constData();
    const qsizetype size = answer_.size();
    const auto startsWith = [&](qsizetype at, const char* text) {
        const qsizetype length = qsizetype(std::strlen(text));
        return at + length <= size && std::memcmp(data + at, text, size_t(length)) == 0;
    };
    const auto find = [&](qsizetype from, const char* text) -> qsizetype {
        const qsizetype found = answer_.indexOf(text, from);
        return found;
    };

    // The names are views into the answer's bytes, not copies. The stack's size is the depth, with
    // the root at 1: in OFX/BANKMSGSRSV1/STMTTRNRS the statement stands at 3, its STMTRS at 4,
    // BANKACCTFROM at 5 and ACCTID at 6.
    std::vector<QByteArrayView> stack;
    bool rootClosed = false;
    // The statement being read and where its first STMTRS, BANKACCTFROM and BANKTRANLIST stand.
    qsizetype statementDepth = -1;
    // The counters find the first element of a kind within its parent; the flags are true only
    // while the scan is inside that first one.
    Statement current;
    int accountingStatements = 0, accountHeads = 0, accountIds = 0, transactionLists = 0;
    bool inFirstStatement = false, inFirstAccountHead = false, inFirstTransactionList = false;
    // The sign-on answer and the status being read.
    qsizetype signOnDepth = -1, signOnStart = -1;
    qsizetype statusDepth = -1;
    QByteArray code, severity, account;
    // Where element text is collected (CODE, SEVERITY, ACCTID), and down to which depth.
    QByteArray* capture = nullptr;
    // A depth of -1 means "not inside"; since real depths start at 1, it never equals one.
    qsizetype captureDepth = 0;

    // Called after the name is pushed, so the depth already counts the element itself.
    const auto opened = [&](QByteArrayView name, qsizetype begin) {
        const qsizetype depth = qsizetype(stack.size());
        if (name == "SIGNONMSGSRSV1" && signOnDepth < 0) {
            signOnDepth = depth;
            signOnStart = begin;
        } else if (name == "STATUS" && statusDepth < 0) {
            statusDepth = depth;
            code.clear();
            severity.clear();
        } else if (statusDepth >= 0 && depth == statusDepth + 1 && !capture &&
                   (name == "CODE" || name == "SEVERITY")) {
            // Only direct children of STATUS count. A repeated CODE or SEVERITY starts afresh, so
            // the last one decides.
            capture = name == "CODE" ? &code : &severity;
            capture->clear();
            captureDepth = depth;
        } else if (name == "STMTTRNRS" && statementDepth < 0 && signOnDepth < 0) {
            // A STMTTRNRS nested in another, or inside the sign-on answer, does not start a
            // statement of its own.
            statementDepth = depth;
            current = Statement();
            current.begin = begin;
            accountingStatements = 0;
        }
        if (statementDepth < 0)
            return;
        if (depth == statementDepth + 1 && name == "STMTRS") {
            // A second STMTRS in the same statement turns the flag off, so its account,
            // transactions and balance are ignored.
            inFirstStatement = ++accountingStatements == 1;
            accountHeads = transactionLists = 0;
        } else if (depth == statementDepth + 2 && inFirstStatement) {
            if (name == "BANKACCTFROM") {
                inFirstAccountHead = ++accountHeads == 1;
                accountIds = 0;
            } else if (name == "BANKTRANLIST") {
                inFirstTransactionList = ++transactionLists == 1;
            } else if (name == "LEDGERBAL") {
                current.hasLedgerBalance = true;
            }
        } else if (depth == statementDepth + 3 && inFirstStatement) {
            if (inFirstAccountHead && name == "ACCTID" && ++accountIds == 1 && !capture) {
                capture = &account;
                account.clear();
                captureDepth = depth;
            } else if (inFirstTransactionList && name == "STMTTRN") {
                current.hasTransactions = true;
            }
        }
    };
    // Called before the name is popped, so an element has the same depth here as in opened().
    const auto closed = [&](QByteArrayView name, qsizetype end) {
        const qsizetype depth = qsizetype(stack.size());
        if (capture && depth == captureDepth) {
            // Decoding waits for the end tag because the text may arrive in several pieces, with a
            // comment or character section between them.
            if (capture == &account)
                current.account = ubsa_decoded(account).trimmed();
            capture = nullptr;
        }
        if (depth == statusDepth) {
            bool isNumber = false;
            const qint64 value = code.trimmed().toLongLong(&isNumber);
            // Both conditions are needed: code 2000 with severity ERROR sets the flag, while code
            // 0, a code that is no number, or another severity does not. Once set, the flag stays
            // for the whole answer.
            if (isNumber && value != 0 && severity.trimmed() == "ERROR")
                hasErrorStatus_ = true;
            statusDepth = -1;
        }
        if (depth == signOnDepth) {
            // Overwritten at each sign-on answer that closes, so the last one is used in the
            // statement files.
            signOnBegin_ = signOnStart;
            signOnEnd_ = end;
            signOnDepth = -1;
        }
        if (statementDepth < 0)
            return;
        if (depth == statementDepth + 1 && name == "STMTRS") {
            inFirstStatement = false;
        } else if (depth == statementDepth + 2) {
            if (name == "BANKACCTFROM")
                inFirstAccountHead = false;
            else if (name == "BANKTRANLIST")
                inFirstTransactionList = false;
        } else if (depth == statementDepth) {
            // `end` lies just past the closing ">", so end - begin is the exact length to cut. A
            // statement without an account or transactions is listed too.
            current.end = end;
            statements_.append(current);
            statementDepth = -1;
        }
    };

    // A UTF-8 byte order mark is skipped, yet offsets still count from the answer's first byte.
    qsizetype pos = startsWith(0, "\xEF\xBB\xBF") ? 3 : 0;
    while (pos < size && error_.isNull()) {
        const void* found = std::memchr(data + pos, '<', size_t(size - pos));
        const qsizetype next = found ? static_cast<const char*>(found) - data : size;
        if (next > pos) {
            const QByteArrayView text(data + pos, next - pos);
            if (stack.empty()) {
                // The tag that follows is still handled before the loop sees this error; fail()
                // keeps the earlier reason.
                if (!ubsa_isBlank(text))
                    fail(QStringLiteral("text outside the document's element"), pos);
            } else if (capture) {
                capture->append(text);
            }
        }
        if (!found)
            break;
        pos = next;
        if (startsWith(pos, "<?")) {
            const qsizetype end = find(pos + 2, "?>");
            if (end < 0)
                return fail(QStringLiteral("an instruction that does not end"), pos);
            // Only the first declaration ahead of the root is kept. The check on the character
            // after "<?xml" keeps out instructions such as "<?xml-stylesheet".
            if (stack.empty() && !rootClosed && declaration_.isEmpty() && statements_.isEmpty() &&
                startsWith(pos, "<?xml") && pos + 5 < size && ubsa_isNameEnd(data[pos + 5]))
                declaration_ = answer_.mid(pos, end + 2 - pos);
            pos = end + 2;
        } else if (startsWith(pos, "<!--")) {
            // The search starts after the four opening characters, so the dashes of "<!-->" cannot
            // also serve as its end.
            const qsizetype end = find(pos + 4, "-->");
            if (end < 0)
                return fail(QStringLiteral("a comment that does not end"), pos);
            pos = end + 3;
        } else if (startsWith(pos, "<![CDATA[")) {
            // Comments and character sections also begin with "<!", so both must be tested before
            // the branch that refuses every other "<!".
            const qsizetype end = find(pos + 9, "]]>");
            if (end < 0 || stack.empty())
                return fail(QStringLiteral("a character section that does not end"), pos);
            if (capture)
                capture->append(data + pos + 9, end - pos - 9);
            pos = end + 3;
        } else if (startsWith(pos, "<!")) {
            return fail(QStringLiteral("a document type declaration"), pos);
        } else if (startsWith(pos, "</")) {
            const qsizetype gt = answer_.indexOf('>', pos + 2);
            if (gt < 0)
                return fail(QStringLiteral("an end tag that does not end"), pos);
            QByteArrayView name(data + pos + 2, gt - pos - 2);
            // Blanks are allowed before the ">", so "</CODE >" still closes CODE.
            while (!name.isEmpty() && ubsa_isBlank(name.last(1)))
                name.chop(1);
            if (stack.empty() || name != stack.back())
                return fail(QStringLiteral("an end tag that closes no open element"), pos);
            // The handler must run before the pop, or its depth would be one too small and no
            // remembered depth would match.
            closed(name, gt + 1);
            stack.pop_back();
            rootClosed = stack.empty();
            pos = gt + 1;
        } else {
            qsizetype at = pos + 1;
            while (at < size && !ubsa_isNameEnd(data[at]))
                ++at;
            const QByteArrayView name(data + pos + 1, at - pos - 1);
            // The attributes up to the tag's end, quoted values skipped.
            char quote = 0;
            // A ">" inside a quoted value does not end the tag. A "<" outside quotes stops the
            // walk, and the check below then refuses the tag.
            while (at < size && (quote || data[at] != '>')) {
                if (quote && data[at] == quote)
                    quote = 0;
                else if (!quote && (data[at] == '"' || data[at] == '\''))
                    quote = data[at];
                else if (!quote && data[at] == '<')
                    break;
                ++at;
            }
            if (name.isEmpty() || at >= size || data[at] != '>')
                return fail(QStringLiteral("a start tag that does not end"), pos);
            if (stack.empty()) {
                if (rootClosed)
                    return fail(QStringLiteral("a second document element"), pos);
                rootName_ = QString::fromUtf8(name);
            }
            stack.push_back(name);
            opened(name, pos);
            // An element such as "<STMTTRN/>" gets no end tag, so both handlers run here and the
            // stack returns to its former size.
            if (data[at - 1] == '/') {
                closed(name, at + 1);
                stack.pop_back();
                rootClosed = stack.empty();
            }
            pos = at + 1;
        }
    }
    if (!error_.isNull())
        return;
    // Reaching the end is not enough: an empty answer has no root, and a cut one leaves names on
    // the stack, the innermost of which is reported.
    if (rootName_.isNull())
        fail(QStringLiteral("no element"), size);
    else if (!stack.empty())
        fail(QStringLiteral("the answer ends inside %1").arg(QString::fromUtf8(stack.back())), size);
}

// The offsets are only meaningful for a statement taken from this object's own list.
QByteArray UBSStatementsAnswer::statementFile(const Statement& statement) const
{
    QByteArray file;
    const qsizetype signOnSize = signOnBegin_ >= 0 ? signOnEnd_ - signOnBegin_ : 0;
    // The 64 bytes cover the fixed pieces, which come to 42 with the line break after the
    // declaration, so the buffer need not grow.
    file.reserve(declaration_.size() + signOnSize + (statement.end - statement.begin) + 64);
    if (!declaration_.isEmpty())
        file += declaration_ + '\n';
    file += "<OFX>";
    // Without a sign-on answer the size is 0 and the file holds the statement alone.
    if (signOnSize > 0)
        file += QByteArrayView(answer_.constData() + signOnBegin_, signOnSize);
    file += "<BANKMSGSRSV1>";
    file += QByteArrayView(answer_.constData() + statement.begin, statement.end - statement.begin);
    file += "</BANKMSGSRSV1></OFX>\n";
    return file;
}
