#include "statements/mt940/MT940SwiftFileParser.h"

#include "foundation/DataTreePaths.h"
#include "foundation/DatabaseServicesProvider.h"
#include "foundation/StringExtensions.h"
#include "platform/FileReading.h"
#include "statements/StatementBatches.h"
#include "statements/StatementMemory.h"
#include "statements/StatementTextBlock.h"
#include "statements/mt940/MT940Utilities.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <atomic>
#include <new>
#include <unordered_map>
#include <unordered_set>

namespace {

// A statement file is read whole only up to this size, as the statement readers do.
constexpr qint64 maxStatementBytes = qint64(256) << 20;
// Reports quote the refused text only so far: the error log is no copy of statements.
constexpr qsizetype quotedTextLimit = 1000;
// Entries of a batch made on a thread of its own, at least.
constexpr qsizetype rawTransactionsBatchEntries = 4096;

// fileDateInText of the bytes' text: the first opening balance's date, read from the few characters
// after its tag.
QDateTime swiftFileDateInBytes(QByteArrayView bytes, TextEncoding::Encoding encoding)
{
    qsizetype tag = bytes.indexOf(QByteArrayView(":60F:"));
    if (tag < 0)
        tag = bytes.indexOf(QByteArrayView(":60M:"));
    if (tag < 0)
        return QDateTime();
    return MT940SwiftFileParser::fileDateInText(
        MT940Utilities::leftOfReadableBytes(bytes.sliced(tag), encoding, 16));
}

// isMT940String of the bytes' text: it holds ":20:", and more than that once trimmed. Any byte but the
// tag's that is ASCII and no blank makes it more; bytes above ASCII may be blanks of their encoding,
// which only the text tells.
bool swiftFileBytesAreMT940(QByteArrayView bytes, TextEncoding::Encoding encoding)
{
    const qsizetype tag = bytes.indexOf(QByteArrayView(":20:"));
    if (tag < 0)
        return false;
    bool aboveASCII = false;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (i == tag) {
            i += 3;
            continue;
        }
        const uchar c = uchar(bytes[i]);
        if (c >= 0x80)
            aboveASCII = true;
        else if (c != ' ' && (c < '\t' || c > '\r'))
            return true;
    }
    if (!aboveASCII)
        return false;
    QString text;
    MT940Utilities::decodeReadableBytes(bytes, encoding, text);
    return isMT940String(text);
}

// Whether two texts are the same, absent ones only the same as absent ones.
bool rawTransactionsSameText(const QString& a, const QString& b)
{
    return a.isNull() == b.isNull() && a == b;
}

} // namespace

MT940SwiftFileParser::MT940SwiftFileParser(const QString& path, const QString& language,
                                           const QString& className)
    : toParsePath_(path), language_(language), className_(className)
{}

MT940SwiftFileParser::~MT940SwiftFileParser()
{
    // A large file's entries are let go of as they were made: on the reader's threads.
    releaseBankEntryRecords(bankEntries_, threadCount_);
}

bool MT940SwiftFileParser::containsEntriesAtPath(const QString& path)
{
    QByteArray bytes;
    if (FileReading::readAtMost(stringByExpandingTildeInPath(path), maxStatementBytes, &bytes) !=
        FileReading::Outcome::Read)
        return false;
    const auto text = TextEncoding::decode(bytes, TextEncoding::Encoding::UTF8);
    return text && text->contains(QLatin1String(":61:"));
}

QString MT940SwiftFileParser::stringToParseAtPath(const QString& path)
{
    return MT940Utilities::stringToParseAtPath(path);
}

QString MT940SwiftFileParser::accountInMT940(const QString& text)
{
    return MT940PreParser::accountIn25String(text);
}

QDateTime MT940SwiftFileParser::fileDateInText(const QString& text)
{
    qsizetype tag = text.indexOf(QLatin1String(":60F:"));
    if (tag < 0)
        tag = text.indexOf(QLatin1String(":60M:"));
    if (tag < 0 || text.size() < tag + 12)
        return QDateTime();
    return MT940Utilities::dateIn61DateString(QStringView(text).mid(tag + 6, 6));
}

QDateTime MT940SwiftFileParser::fileDateInMT940(const QString& path)
{
    return fileDateInText(stringToParseAtPath(path));
}

QString MT940SwiftFileParser::fileName() const
{
    return QFileInfo(toParsePath_).fileName();
}

bool MT940SwiftFileParser::parse()
{
    MT940Utilities utilities;
    // A RAIF file's text is corrected before it is read; its statement date is the first opening
    // balance of the file as stored.
    if (bankFolderNameOfDownloadedFile(toParsePath_) == QLatin1String("RAIF")) {
        const QString text = utilities.fixedStringToParseAtPath(toParsePath_);
        dateOfExtract_ = fileDateInMT940(toParsePath_);
        return parseText(text);
    }
    // Any other file is read from its bytes, statement by statement: the text of a large file all at
    // once cost more memory than its entries.
    return parseBytes(utilities.statementBytesAtPath(toParsePath_));
}

bool MT940SwiftFileParser::parseBytes(const MT940Utilities::StatementBytes& file)
{
    if (!file.readable || !file.text.isNull()) {
        dateOfExtract_ = fileDateInText(file.text);
        return parseText(file.text);
    }
    const QByteArrayView bytes = QByteArrayView(file.bytes).sliced(file.textStart);
    dateOfExtract_ = swiftFileDateInBytes(bytes, file.encoding);
    if (!swiftFileBytesAreMT940(bytes, file.encoding)) {
        refuseText(MT940Utilities::leftOfReadableBytes(bytes, file.encoding, quotedTextLimit));
        return false;
    }
    MT940PreParser preParser(
        [this](const QString& description, const char* context) { report(description, context); });
    preParser.setThreadCount(threadCount_);
    preParser.parseBytes(bytes, file.encoding);
    return parseRawTransactions(preParser.takeFiles());
}

void MT940SwiftFileParser::refuseText(const QString& leadingText)
{
    report(QStringLiteral("\n\nParsing failed:\n\n%1").arg(leadingText), "-[MT940SwiftFileParser parse]");
}

bool MT940SwiftFileParser::parseText(const QString& text)
{
    if (!dateOfExtract_.isValid())
        dateOfExtract_ = fileDateInText(text);
    if (!isMT940String(text)) {
        refuseText(text.left(quotedTextLimit));
        return false;
    }
    MT940PreParser preParser(
        [this](const QString& description, const char* context) { report(description, context); });
    preParser.setThreadCount(threadCount_);
    preParser.parseString(text);
    return parseRawTransactions(preParser.takeFiles());
}

bool MT940SwiftFileParser::parseRawTransactions(QList<MT940PreParser::Statement> statementList)
{
    const QList<MT940PreParser::Statement>& statements = statementList;
    const QString name = fileName();
    const QString bank = toParsePath_.isEmpty() ? QString() : bankFolderNameOfDownloadedFile(toParsePath_);
    // Each statement's entries have their places from the start: statements are turned into entries
    // batch by batch, possibly at once, each batch writing only its own places.
    const qsizetype before = bankEntries_.size();
    QList<qsizetype> firstOfStatement;
    firstOfStatement.reserve(statements.size() + 1);
    qsizetype total = before;
    for (const MT940PreParser::Statement& statement : statements) {
        firstOfStatement.append(total);
        total += statement.entries.size();
    }
    firstOfStatement.append(total);
    // The own accounts are asked for on this thread, once per account text; each statement keeps the
    // number of its account. The hash of each account is made there too, once per account. Statements
    // are grouped by the hashes of their account texts that the pre-parser made, without reading the
    // texts here: each statement's text lay apart in memory, and reading them one after the other was
    // a good part of this step that no other thread shares. The batches that hash the entries check that
    // each statement's text is its group's; should one not be (equal hashes of different texts, or
    // statements made elsewhere), the accounts are found again by their texts and the entries hashed
    // again.
    QList<QString> accountTexts;
    QList<QString> accounts;
    QList<quint64> accountHashes;
    QList<qsizetype> accountOfStatement(statements.size());
    const auto addAccount = [&](const QString& text) {
        const QString iban =
            DatabaseServicesProvider::current().myIBANForAccountWithAnyRepresentation(text, QString());
        const QString account = iban.isEmpty() ? text : iban;
        accountTexts.append(text);
        accounts.append(account);
        accountHashes.append(BankEntryRecord::textHash(account));
        return accountTexts.size() - 1;
    };
    {
        std::unordered_map<quint64, qsizetype> accountOfTextHash;
        for (qsizetype s = 0; s < statements.size(); ++s) {
            const auto [found, added] = accountOfTextHash.try_emplace(statements[s].accountHash, 0);
            if (added)
                found->second = addAccount(statements[s].account);
            accountOfStatement[s] = found->second;
        }
    }
    std::atomic<bool> otherAccountText{false};
    // Each entry is hashed once, from its values, before its record is made: with the keys of all
    // entries known, each record is made where marking repeated entries puts it.
    QList<quint64> keys;
    keys.reserve(total);
    adviseStatementLargePages(keys.constData(), total * qsizetype(sizeof(quint64)));
    keys.resize(total);
    for (qsizetype i = 0; i < before; ++i)
        keys[i] = bankEntryDuplicateKey(bankEntries_[i].hashes());
    QList<Decimal> balances(statements.size());
    // Each new entry's running balance, added up once for its hash and its record.
    QList<Decimal> runningBalances(total - before);
    Decimal* const runningBalance = runningBalances.data();
    const auto hashStatements = [&](qsizetype first, qsizetype last) {
        // Statements of a file mostly share account and currency, and their entries a few days: the
        // shared hashes and the last day's are made again only when they change.
        BankEntryRecord::SharedHashes shared;
        for (qsizetype s = first; s < last; ++s) {
            const MT940PreParser::Statement& statement = statements[s];
            if (s == first) {
                shared = BankEntryRecord::sharedHashes(QString(), bank, statement.currency);
            } else if (statement.currency != statements[s - 1].currency) {
                shared.currency = BankEntryRecord::textHash(statement.currency);
            }
            if (statement.account != accountTexts[accountOfStatement[s]])
                otherAccountText.store(true, std::memory_order_relaxed);
            shared.account = accountHashes[accountOfStatement[s]];
            std::optional<Decimal> balance = statement.openingBalance;
            qsizetype place = firstOfStatement[s];
            for (const MT940PreParser::Entry& item : statement.entries) {
                balance = *balance + item.amount;
                runningBalance[place - before] = *balance;
                keys[place++] = bankEntryDuplicateKey(BankEntryRecord::hashesOf(
                    item.amount, item.date, item.dateValue, item.textHash, balance, shared));
            }
            balances[s] = *balance;
        }
    };
    // Where each new entry goes and its repetition counter; entries read before keep theirs unless the
    // new ones repeat among themselves, and are then marked again with the new ones.
    QList<qsizetype> places;
    QList<std::optional<qint64>> counters;
    // Records are made where they stay, each by the batch of its statement, in a new list's storage
    // beyond the entries read before; a fresh reader's entries go straight to where marking repeated
    // entries puts them. Each record is made once, with its values, by the thread that fills it: making
    // them all empty on one thread first wrote every record twice, the first time on a path no other
    // thread shared. The storage becomes the list once every place holds a record. The texts that many
    // entries share (file, bank, account, currency) are shared with references taken a run at a time
    // (StatementTextReferences): a reference taken per copy made the locked count of each text a good
    // part of the filling.
    BankEntryRecord* room = nullptr;
    MT940PreParser::Statement* const statementsToFill = statementList.data();
    const auto fillStatements = [&](qsizetype first, qsizetype last) {
        StatementTextReferences batchName(name);
        StatementTextReferences batchBank(bank);
        // One holder per account and per currency text, made when first needed: a file holds few of
        // either, but their statements take turns.
        std::vector<std::optional<StatementTextReferences>> accountReferences(size_t(accounts.size()));
        std::vector<StatementTextReferences> currencyReferences;
        for (qsizetype s = first; s < last; ++s) {
            // The entries' texts are moved into the records: the statements are not read again.
            MT940PreParser::Statement& statement = statementsToFill[s];
            std::optional<StatementTextReferences>& accountHeld =
                accountReferences[size_t(accountOfStatement[s])];
            if (!accountHeld)
                accountHeld.emplace(accounts[accountOfStatement[s]]);
            StatementTextReferences& account = *accountHeld;
            auto currencyHeld =
                std::find_if(currencyReferences.begin(), currencyReferences.end(),
                             [&statement](const StatementTextReferences& held) {
                                 return rawTransactionsSameText(held.text(), statement.currency);
                             });
            if (currencyHeld == currencyReferences.end())
                currencyHeld = currencyReferences.emplace(currencyReferences.end(), statement.currency);
            StatementTextReferences& currency = *currencyHeld;
            qsizetype index = firstOfStatement[s];
            for (MT940PreParser::Entry& item : statement.entries) {
                // Each field is made once with its value: making the record empty and then assigning
                // its dates cost a call per date twice over.
                new (room + (places.isEmpty() ? index : places[index])) BankEntryRecord{
                    .creationDate = item.dateValue,
                    .date = std::move(item.date),
                    .dateValue = std::move(item.dateValue),
                    .dateOfExtract = dateOfExtract_,
                    .amount = item.amount,
                    .balance = runningBalance[index - before],
                    .currency = currency.copy(),
                    .text = std::move(item.text),
                    .detailedText = std::move(item.detailedText),
                    .account = account.copy(),
                    .fileName = batchName.copy(),
                    .bank = batchBank.copy(),
                    .duplicated = counters.isEmpty() ? std::nullopt : counters[index],
                    .preserveLineBreaks = true,
                };
                ++index;
            }
        }
    };
    // What is left of the statements is let go on the batches' threads rather than all of it on the
    // calling thread at the end; by each batch after its filling (whose writes would otherwise wait at
    // each count changed here), without waiting for the other batches: a pool thread woken once more
    // for this alone often started late enough to keep the calling thread waiting.
    const auto releaseStatements = [&](qsizetype first, qsizetype last) {
        for (qsizetype s = first; s < last; ++s)
            statementsToFill[s] = MT940PreParser::Statement();
    };
    // Batches of whole statements, about equal in entries.
    const int batchCount = statementBatchCount(total - before, rawTransactionsBatchEntries, threadCount_);
    QList<qsizetype> firsts{0};
    if (batchCount > 1)
        for (qsizetype s = 1; s < statements.size(); ++s)
            if ((firstOfStatement[s] - before) * batchCount >= (total - before) * firsts.size())
                firsts.append(s);
    firsts.append(statements.size());
    const auto inBatches = [&firsts](const auto& work) {
        runStatementBatches(int(firsts.size() - 1), [&](int b) { work(firsts[b], firsts[b + 1]); });
    };
    // The list's room is made while the entries are hashed.
    QArrayDataPointer<BankEntryRecord> made;
    const auto makeRoom = [&] {
        if (total == before)
            return;
        made = QArrayDataPointer<BankEntryRecord>(QTypedArrayData<BankEntryRecord>::allocate(total));
        Q_CHECK_PTR(made.data()); // as a list that cannot grow says so
        adviseStatementLargePages(made.data() + before,
                                  (total - before) * qsizetype(sizeof(BankEntryRecord)));
    };
    const auto roomOrHashes = [&](int b) {
        if (b == 0)
            makeRoom();
        else
            hashStatements(firsts[b - 1], firsts[b]);
    };
    // A reader told to use the calling thread only does both there.
    if (threadCount_ == 1) {
        for (int b = 0; b < int(firsts.size()); ++b)
            roomOrHashes(b);
    } else {
        runStatementBatches(int(firsts.size()), roomOrHashes);
    }
    if (otherAccountText.load()) {
        // Found by the texts, as the hashes could not tell them apart: the few accounts already asked
        // for are searched first.
        for (qsizetype s = 0; s < statements.size(); ++s) {
            qsizetype number = accountTexts.indexOf(statements[s].account);
            accountOfStatement[s] = number < 0 ? addAccount(statements[s].account) : number;
        }
        hashStatements(0, statements.size());
    }
    room = made.data();
    for (qsizetype s = 0; s < statements.size(); ++s)
        if (!(balances[s] == statements[s].closingBalance))
            noteWrongBalance(statements[s].account, QStringLiteral("at line %1").arg(statements[s].line),
                             balances[s], statements[s].closingBalance,
                             "-[MT940SwiftFileParser parseRawTransactions:]");
    // Marking is the same whether done after each statement or once: the groups do not depend on the
    // passes. Once keeps a file of many repeated statements linear.
    if (before == 0) {
        counters.resize(total);
        places = bankEntryDuplicatePlaces(keys, counters);
    }
    if (total > before) {
        // The entries read before go first, moved into the new storage.
        for (qsizetype i = 0; i < before; ++i)
            new (room + i) BankEntryRecord(std::move(bankEntries_[i]));
        inBatches([&](qsizetype first, qsizetype last) {
            fillStatements(first, last);
            releaseStatements(first, last);
        });
        // Every place now holds a record.
        made.size = total;
        bankEntries_ = BankEntryRecords(std::move(made));
    } else {
        inBatches(releaseStatements);
    }
    if (before == 0)
        return true;
    // Entries read before are marked again only when the new ones repeat among themselves.
    std::unordered_set<quint64> seen;
    seen.reserve(size_t(total - before));
    for (qsizetype i = before; i < total; ++i) {
        if (!seen.insert(keys[i]).second) {
            markDuplicatedBankEntries(bankEntries_, keys);
            break;
        }
    }
    return true;
}
