/*
 * Turns each bank connection message into a dated entry, adds it to the current binder's text at
 * once and queues it for the same binder's text in the shared file. A message comes in by
 * notification or direct call, is masked, stamped and labelled, and then goes to both places.
 * Queued entries leave for disk when saveSharedLog takes the guard, brings shared_ up to date,
 * merges, prunes and writes. The texts carry no index: pruning finds entries by the bracketed date
 * that logDateStamp writes, so the stamp and its parser must change together.
 */
#include "connection/ZVNBankConnectionLog.h"

#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "connection/ZVNConnectionClock.h"
#include "connection/ZVNSecretMasker.h"
#include "database/ZVNDocumentsManager.h"
#include "foundation/ApplicationIdentity.h"
#include "foundation/DataTreePaths.h"
#include "foundation/DatabaseServicesProvider.h"
#include "foundation/Localization.h"
#include "foundation/ZVNErrorsReporting.h"
#include "platform/AtomicFile.h"
#include "platform/DateFormat.h"
#include "platform/FileSystem.h"
#include "platform/MainThread.h"
#include "platform/NotificationCenter.h"
#include "platform/PropertyList.h"
#include "platform/SharedFileGuard.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QPointer>

#include <algorithm>
#include <vector>

namespace {

// One slot, handed out by reference so that install and the destructor can assign to it while
// installed reads it.
ZVNBankConnectionLog*& bankLogInstalled()
{
    static ZVNBankConnectionLog* log = nullptr;
    return log;
}

// A shared file up to this size is read whole; of a larger one, the newest part of each text is recovered.
constexpr qint64 bankLogMaximumSharedBytes = qint64(64) << 20;
// Entries logged without a turn of the event loop between them are saved at once beyond this.
constexpr qsizetype bankLogUnsavedCharactersSavedAtOnce = 256 * 1024;

// The texts of a shared file's content, binder name -> text; none, with the reason, when it cannot be read.
std::optional<QMap<QString, QString>> bankLogTextsIn(const QByteArray& bytes, QString* reason)
{
    const std::optional<PlistValue> value = PropertyList::read(bytes, reason);
    if (!value || !value->isDictionary()) {
        // The reason is filled in when the content parsed but is something else than a dictionary,
        // and when the reader failed without saying why, so a caller has words to report.
        if (value || reason->isEmpty())
            *reason = QStringLiteral("not a dictionary");
        return std::nullopt;
    }
    QMap<QString, QString> texts;
    for (const auto& entry : value->entries()) {
        if (entry.second.isString())
            texts.insert(entry.first, entry.second.toString());
    }
    return texts;
}

// Hands each line of `text` (without its line feed) and where it begins to `take`, from the top, until `take`
// answers false.
template <typename Take> void bankLogEachLine(const QString& text, Take&& take)
{
    // The bound is inclusive, so an empty text still gives one empty line, and a text that ends in
    // a line feed gives an empty last line. After the last line lineStart is size + 1, which ends
    // the loop.
    for (qsizetype lineStart = 0; lineStart <= text.size();) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), lineStart);
        if (end < 0)
            end = text.size();
        if (!take(QStringView(text).mid(lineStart, end - lineStart), lineStart))
            return;
        lineStart = end + 1;
    }
}

// Where a shared text begins once its entries that `isYoung` refuses go: at the first young entry, with the
// version line that heads it. A text without dates stays whole; one without young entries goes whole.
qsizetype bankLogSharedTextStart(const QString& text, const std::function<bool(const QDateTime&)>& isYoung)
{
    bool old = false;
    qsizetype versionLine = -1;
    qsizetype start = 0;
    bankLogEachLine(text, [&](QStringView line, qsizetype lineStart) {
        if (const auto date = ZVNBankConnectionLog::dateInLogLine(line)) {
            if (isYoung(*date)) {
                // If no old entry came before, nothing is cut. Otherwise the cut falls on the
                // version line seen since the last old entry, or on the young dated line itself.
                // With an old entry, its message, "Zolvan+ 5" and then a young entry, the text
                // begins at "Zolvan+ 5" and the old message goes too.
                start = !old ? 0 : versionLine >= 0 ? versionLine : lineStart;
                return false;
            }
            old = true;
            versionLine = -1;
        } else if (line.startsWith(QLatin1String("Zolvan+ "))) {
            versionLine = lineStart;
        }
        start = text.size();
        return true;
    });
    return old ? start : 0;
}

// Decodes the five named XML references and the numeric ones in a single pass, so decoded text is
// not decoded again: "a&amp;lt;" becomes "a&lt;" because the scan goes on after the semicolon.
// Anything else that begins with an ampersand is kept as written.
QString bankLogUnescaped(const QString& xml)
{
    if (!xml.contains(QLatin1Char('&')))
        return xml;
    QString text;
    text.reserve(xml.size());
    qsizetype at = 0;
    while (at < xml.size()) {
        const qsizetype amp = xml.indexOf(QLatin1Char('&'), at);
        if (amp < 0) {
            text += QStringView(xml).mid(at);
            break;
        }
        text += QStringView(xml).mid(at, amp - at);
        const qsizetype semicolon = xml.indexOf(QLatin1Char(';'), amp);
        // A semicolon more than ten characters away belongs to later text, not to this ampersand.
        // The longest code point in hexadecimal, "&#x10FFFF;", has its semicolon nine characters
        // after the ampersand and still fits.
        const QStringView name = semicolon < 0 || semicolon - amp > 10
                                     ? QStringView()
                                     : QStringView(xml).mid(amp + 1, semicolon - amp - 1);
        static const QList<std::pair<QLatin1String, QChar>> named = {
            {QLatin1String("lt"), QLatin1Char('<')},
            {QLatin1String("gt"), QLatin1Char('>')},
            {QLatin1String("amp"), QLatin1Char('&')},
            {QLatin1String("quot"), QLatin1Char('"')},
            {QLatin1String("apos"), QLatin1Char('\'')}};
        bool replaced = false;
        for (const auto& [entity, character] : named) {
            if (name == entity) {
                text += character;
                replaced = true;
            }
        }
        if (!replaced && name.startsWith(QLatin1Char('#'))) {
            bool ok = false;
            const uint code = name.startsWith(QLatin1String("#x")) ? name.mid(2).toUInt(&ok, 16)
                                                                   : name.mid(1).toUInt(&ok, 10);
            if (ok && code > 0 && code <= 0x10FFFF) {
                const char32_t point = code;
                text += QString::fromUcs4(&point, 1);
                replaced = true;
            }
        }
        // Only the ampersand is copied and the scan resumes right behind it, so a real reference
        // further on is still found: "a & b &lt;" gives "a & b <".
        if (!replaced) {
            text += QLatin1Char('&');
            at = amp + 1;
            continue;
        }
        at = semicolon + 1;
    }
    return text;
}

// Looked up at each call because the current document can change between two entries. Null when no
// document is open; the log then reads as a null string and writing it does nothing.
ZVNData* bankLogCurrentData()
{
    ZVNDocument* document = ZVNDocumentsManager::sharedDocumentsManager().currentDocument();
    return document ? &document->zvnData() : nullptr;
}

} // namespace

QString ZVNBankConnectionLog::Store::binderLog() const
{
    const ZVNData* data = bankLogCurrentData();
    return data ? data->log() : QString();
}

void ZVNBankConnectionLog::Store::setBinderLog(const QString& text)
{
    if (ZVNData* data = bankLogCurrentData())
        data->setLog(text);
}

QString ZVNBankConnectionLog::Store::binderName() const
{
    return DatabaseServicesProvider::current().currentDocumentNameDefinedInMainWindowWithoutExtension();
}

QString ZVNBankConnectionLog::Store::sharedLogPath() const
{
    return sharedBankLogsPath();
}

// A store passed in is not owned and must stay alive while entries are logged; without one the log
// makes and owns the default. ownedStore_ has to stay declared before store_ in the class, since
// members are initialised in that order and store_ takes its pointer from it.
ZVNBankConnectionLog::ZVNBankConnectionLog(Store* store, QObject* parent)
    : QObject(parent), ownedStore_(store ? nullptr : std::make_unique<Store>()),
      store_(store ? store : ownedStore_.get()), version_(applicationVersion())
{
    NotificationCenter::defaultCenter().addObserver(QStringLiteral("ZVNShouldLogBankConnectionMessage"),
                                                    nullptr, this, [this](const Notification& notification) {
                                                        const QVariantMap info = notification.userInfo;
                                                        // A key absent from userInfo gives a null string or
                                                        // type 0. A null message is allowed and produces an
                                                        // entry with its heading line only.
                                                        logBankMessageOfTypeForBank(
                                                            info.value(QStringLiteral("message")).toString(),
                                                            info.value(QStringLiteral("type")).toLongLong(),
                                                            info.value(QStringLiteral("bank")).toString());
                                                    });
}

ZVNBankConnectionLog::~ZVNBankConnectionLog()
{
    // The save posted to the event loop does nothing once this object is gone, so entries still
    // waiting have to be written here.
    if (!unsaved_.isEmpty())
        saveSharedLog();
    // The slot is emptied only if it still points here; a log installed since then stays
    // installed.
    if (bankLogInstalled() == this)
        bankLogInstalled() = nullptr;
}

ZVNBankConnectionLog* ZVNBankConnectionLog::installed()
{
    return bankLogInstalled();
}

void ZVNBankConnectionLog::install(ZVNBankConnectionLog* log)
{
    bankLogInstalled() = log;
}

// Gives for example "[05.03.2024 14:07:09]". dateInLogString reads these digits by position, so
// another order or width would make new entries undated and exempt from pruning by age.
QString ZVNBankConnectionLog::logDateStamp(const QDateTime& moment)
{
    return DateFormat::format(moment, QStringLiteral("'['dd'.'MM'.'yyyy' 'HH':'mm':'ss']'"));
}

void ZVNBankConnectionLog::logBankMessageOfTypeForBank(const QString& message, qint64 type,
                                                       const QString& bank)
{
    const ZVNSecretMasker masker; // field names and headers: the connectors mask their own secrets first
    QString label = localizedMiscString(QStringLiteral("logType%1").arg(type));
    const QString stamp = logDateStamp(ZVNConnectionClock::now());
    const QString bankName = bank.isNull() ? QStringLiteral("") : bank;
    // The version test must run before appendToLog, since the heading added there would make the
    // version look known. The heading starts with a line feed so that "Zolvan+ " stands at the
    // beginning of a line, where bankLogSharedTextStart looks for it. All values go in through one
    // arg call, so a "%2" inside a bank name is not taken for a placeholder.
    QString entry =
        zolVanVersionChanged()
            ? QStringLiteral("\nZolvan+ %1\n\n-   %2  %3  %4").arg(version_, bankName, stamp, label)
            : QStringLiteral("-   %1  %2  %3").arg(bankName, stamp, label);
    if (!message.isNull()) {
        const QString text = masker.masked(message);
        // Types 29 to 31 have their text on the heading line; other types have it on the line
        // below.
        entry = type >= 29 && type <= 31 ? QStringLiteral("%1 %2").arg(entry, text)
                                         : QStringLiteral("%1\n%2").arg(entry, text);
    }
    appendToLog(entry);
    logMessageToSharedLog(entry);
}

void ZVNBankConnectionLog::appendToLog(const QString& entry)
{
    // The log is pruned first and the new entry is joined to what remains. Binder entries end with
    // a line feed, whereas shared entries are preceded by two, added at the save.
    store_->setBinderLog(logStringLessThanAYearOld() + entry + QLatin1Char('\n'));
    emit logChanged();
}

// Only reads: nothing is moved aside or recovered here. A missing file gives an empty map and
// leaves `error` untouched, while an unreadable one gives an empty map with the reason.
QMap<QString, QString> ZVNBankConnectionLog::readSharedLog(const QString& path, QString* error)
{
    QMap<QString, QString> texts;
    QByteArray bytes;
    QString reason;
    const FileReading::Outcome read =
        FileReading::readAtMost(path, bankLogMaximumSharedBytes, &bytes, &reason);
    if (read == FileReading::Outcome::Missing)
        return texts;
    std::optional<QMap<QString, QString>> parsed;
    if (read == FileReading::Outcome::Read)
        parsed = bankLogTextsIn(bytes, &reason);
    if (!parsed) {
        if (error)
            *error = reason;
        return texts;
    }
    return *parsed;
}

void ZVNBankConnectionLog::logMessageToSharedLog(const QString& entry)
{
    const QString path = store_->sharedLogPath();
    if (entry.isNull() || path.isEmpty())
        return;
    // Entries go to the file of the database they were logged in (another may be opened before the save).
    if (!unsaved_.isEmpty() && path != unsavedPath_)
        saveSharedLog();
    unsavedPath_ = path;
    // The name is taken now, not at the save, because another binder may be current by then. A
    // null name becomes the empty key.
    QString name = store_->binderName();
    if (name.isNull())
        name = QStringLiteral("");
    unsaved_.append({name, entry});
    unsavedCharacters_ += entry.size();
    // A caller that logs without ever returning to the event loop still has its entries saved.
    if (unsavedCharacters_ > bankLogUnsavedCharactersSavedAtOnce) {
        saveSharedLog();
        return;
    }
    // The flag is true while a save is already posted, so a burst of a hundred entries in one turn
    // posts once.
    if (std::exchange(saveQueued_, true))
        return;
    // One save for every entry of this turn of the event loop.
    QPointer<ZVNBankConnectionLog> self(this);
    // The log may be destroyed before the posted call runs; the QPointer is then null. The flag is
    // cleared before saving so that later entries can post again, and the queue may already be
    // empty if saveSharedLog was called directly meanwhile.
    MainThread::post([self] {
        if (!self)
            return;
        self->saveQueued_ = false;
        if (!self->unsaved_.isEmpty())
            self->saveSharedLog();
    });
}

void ZVNBankConnectionLog::reportSharedLogFault(const QString& description)
{
    // A fault that lasts (a folder that cannot be written) is told once, not at every entry.
    if (std::exchange(lastReportedFault_, description) == description)
        return;
    ZVNErrorsReporting::sharedErrorsReporting().reportErrorDescriptionContext(
        description, "-[ZVNBankConnectionLog logMessageToSharedLog:]");
}

// Brings shared_ level with the file before the merge, and is to be called with the file's guard
// held. True means that the caller may go on and write the path; false means that an unreadable
// file is still there and must not be replaced.
bool ZVNBankConnectionLog::takeInSavedSharedLog(const QString& path, QString* error)
{
    const FileReading::Stamp stamp = FileReading::stampOf(path);
    if (!stamp.isValid()) {
        // A link whose target is gone does not count as missing: exists() is false for it, but
        // isSymLink() is true, so it goes on to the read below.
        if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink()) {
            shared_.clear(); // missing: a new log begins (or another copy's was removed)
            return true;
        }
    } else if (stamp == sharedStamp_ && path == sharedPath_) {
        return true; // as this copy last saw it
    }
    QByteArray bytes;
    QString reason;
    FileReading::Stamp read;
    const FileReading::Outcome outcome =
        FileReading::readAtMost(path, bankLogMaximumSharedBytes, &bytes, &reason, &read);
    if (outcome == FileReading::Outcome::Missing) {
        shared_.clear();
        return true;
    }
    if (outcome == FileReading::Outcome::Read) {
        if (std::optional<QMap<QString, QString>> texts = bankLogTextsIn(bytes, &reason)) {
            shared_ = std::move(*texts);
            const qsizetype before = bytes.size();
            // Yearly pruning alone is routine and stays silent. It is reported only when something
            // was cut and the file's bytes exceeded the maximum by more than a quarter: with 8 Mi,
            // above 10 Mi.
            if (pruneSharedTexts(shared_, ZVNConnectionClock::now(), sharedLogMaximumCharacters()) &&
                before > sharedLogMaximumCharacters() + sharedLogMaximumCharacters() / 4) {
                reportSharedLogFault(
                    QStringLiteral(
                        "The shared bank log %1 held %2 MB: its oldest entries were removed to keep "
                        "it to one year and %3 Mi characters")
                        .arg(path)
                        .arg(double(before) / (1 << 20), 0, 'f', 1)
                        .arg(sharedLogMaximumCharacters() >> 20));
            }
            sharedPath_ = path;
            sharedStamp_ = read;
            return true;
        }
    }
    // Never written over: the file goes aside for support, and what can be recovered of it is kept.
    QMap<QString, QString> recovered;
    // Content that was read but did not parse is recovered from memory, a file over the size limit
    // from disk in pieces. For other outcomes nothing is recovered, and the file is only moved
    // aside.
    if (outcome == FileReading::Outcome::Read) {
        QBuffer buffer(&bytes);
        if (buffer.open(QIODevice::ReadOnly))
            recovered = recoverSharedLog(buffer, sharedLogMaximumCharacters());
    } else if (outcome == FileReading::Outcome::TooLarge) {
        QFile file(path);
        if (QFileInfo(path).isFile() && file.open(QIODevice::ReadOnly))
            recovered = recoverSharedLog(file, sharedLogMaximumCharacters());
    }
    const QString aside = FileSystem::moveUnreadableAside(path);
    // With the file still in its place, writing would destroy it, so the save is given up and the
    // queued entries stay queued.
    if (aside.isNull()) {
        const QString text =
            QStringLiteral("The shared bank log %1 cannot be read (%2) nor moved aside: the new entries are "
                           "kept in the binder's log only")
                .arg(path, reason);
        reportSharedLogFault(text);
        if (error)
            *error = text;
        return false;
    }
    movedAsidePath_ = aside;
    pruneSharedTexts(recovered, ZVNConnectionClock::now(), sharedLogMaximumCharacters());
    QStringList names = recovered.keys();
    for (QString& name : names)
        name = QStringLiteral("\"%1\"").arg(name);
    reportSharedLogFault(
        QStringLiteral("The shared bank log %1 cannot be read whole (%2). It was kept as %3; %4")
            .arg(path, reason, aside,
                 recovered.isEmpty()
                     ? QStringLiteral("nothing could be recovered from it and a new log begins.")
                     : QStringLiteral("the log goes on with what was recovered of the texts of %1.")
                           .arg(names.join(QStringLiteral(", ")))));
    shared_ = recovered;
    sharedStamp_ = {};
    return true;
}

// The order matters: the guard is taken before the file is looked at and held until the new stamp
// is noted, so no other copy that takes the guard can write between the merge and the replacement.
// On each failure the queue is left in place for the next try.
bool ZVNBankConnectionLog::saveSharedLog(QString* error)
{
    if (unsaved_.isEmpty())
        return true;
    const QString path = unsavedPath_;
    const auto fail = [&](const QString& text) {
        reportSharedLogFault(text);
        if (error)
            *error = text;
        return false;
    };
    // Not too many kept for a save that keeps failing: the binder's log has them all.
    while (unsavedCharacters_ > sharedLogMaximumCharacters() && unsaved_.size() > 1)
        unsavedCharacters_ -= unsaved_.takeFirst().second.size();
    FileSystem::makePath(QFileInfo(path).absolutePath());
    SharedFileGuard guard(path);
    if (!guard.held())
        return fail(QStringLiteral("The shared bank log is not saved: %1").arg(guard.errorString()));
    if (!takeInSavedSharedLog(path, error))
        return false;
    // Merging is done on a copy, so that after a failed write shared_ does not already contain the
    // queued entries, which the next save would add a second time.
    QMap<QString, QString> texts = shared_;
    for (const auto& [name, entry] : std::as_const(unsaved_)) {
        // A binder without a text yet gets an empty one here, so its first entry also starts with
        // two line feeds.
        QString& text = texts[name];
        text.reserve(text.size() + entry.size() + 2);
        text += QStringLiteral("\n\n");
        text += entry;
    }
    pruneSharedTexts(texts, ZVNConnectionClock::now(), sharedLogMaximumCharacters());
    std::vector<PlistValue::Entry> entries;
    entries.reserve(size_t(texts.size()));
    for (auto it = texts.cbegin(); it != texts.cend(); ++it)
        entries.emplace_back(it.key(), PlistValue(it.value()));
    QString writeError;
    if (!PropertyList::writeFile(path, PlistValue::dictionary(std::move(entries)), PropertyList::Format::Xml,
                                 &writeError)) {
        sharedStamp_ = {}; // read again at the next save
        return fail(QStringLiteral("The shared bank log is not saved: %1").arg(writeError));
    }
    // From here the file holds the entries, so the queue can be emptied. The stamp lets the next
    // save skip reading the file if no one else has changed it.
    shared_ = std::move(texts);
    sharedPath_ = path;
    sharedStamp_ = FileReading::stampOf(path); // under the guard: this copy's version
    unsaved_.clear();
    unsavedCharacters_ = 0;
    lastReportedFault_.clear();
    return true;
}

QMap<QString, QString> ZVNBankConnectionLog::recoverSharedLog(QIODevice& file, qsizetype keep)
{
    // Read line by line, so that a file of any size costs no more memory than the texts kept: a "<key>"
    // names the text, the "<string>" that follows is the text, kept up to its end or the file's end.
    QMap<QString, QString> texts;
    QString key;
    bool haveKey = false;
    bool inText = false;
    QByteArray text;
    const qsizetype keepBytes = keep * 4; // UTF-8 of at most `keep` characters
    const auto finish = [&](bool whole) {
        if (!whole) {
            // A cut-off text: its last, partial character reference goes.
            const qsizetype amp = text.lastIndexOf('&');
            // A text that breaks off as "A &am" ends as "A ": the last ampersand is at 2 and no
            // semicolon follows it. A complete reference at the end is left alone.
            if (amp >= 0 && text.indexOf(';', amp) < 0)
                text.truncate(amp);
        }
        // Decoding waits until the whole text is gathered, because a reference may be split
        // between two pieces of input. A key that occurs twice keeps its later text.
        QString value = bankLogUnescaped(QString::fromUtf8(text));
        if (value.size() > keep)
            value = value.right(keep);
        texts.insert(key, value);
        text.clear();
        inText = false;
        haveKey = false;
    };
    // Takes one line at a time, but the state lives outside it in key, haveKey, inText and text,
    // so a text can run over many calls. Markup inside a text is escaped, so the first "</string>"
    // ends it.
    const auto takeLine = [&](QByteArrayView line) {
        qsizetype at = 0;
        while (at < line.size()) {
            if (inText) {
                const qsizetype close = line.indexOf(QByteArrayView("</string>"), at);
                text += line.sliced(at, (close < 0 ? line.size() : close) - at);
                // Trimming waits until twice the wanted size is reached, so bytes are not shifted
                // at every line. With `keep` at 8 Mi, it starts above 64 MiB and leaves at most 32
                // MiB.
                if (text.size() > 2 * keepBytes) {
                    // Only the end is kept: cut at a line so no character is split.
                    const qsizetype cut = text.indexOf('\n', text.size() - keepBytes);
                    text.remove(0, cut < 0 ? text.size() - keepBytes : cut + 1);
                }
                if (close < 0)
                    return;
                finish(true);
                at = close + 9;
                continue;
            }
            const qsizetype open = line.indexOf('<', at);
            if (open < 0)
                return;
            const QByteArrayView tag = line.sliced(open);
            if (tag.startsWith("<key>")) {
                const qsizetype close = line.indexOf(QByteArrayView("</key>"), open);
                if (close < 0)
                    return; // a key cut by a line or the file's end is lost
                // For "<key>Home</key>", open is 0 and close is 9, so the four bytes from 5 on are
                // the name.
                key = bankLogUnescaped(QString::fromUtf8(line.sliced(open + 5, close - open - 5)));
                haveKey = true;
                at = close + 6;
            } else if (tag.startsWith("<string/>")) {
                if (haveKey) {
                    text.clear();
                    finish(true);
                }
                at = open + 9;
            } else if (tag.startsWith("<string>")) {
                at = open + 8;
                if (haveKey)
                    inText = true;
            } else {
                at = open + 1;
                // Closing tags and the document's own frame leave a pending key alone. A number, a
                // boolean or an array uses it up, so that a string found later is not stored under
                // the wrong name.
                if (!tag.startsWith("</") && !tag.startsWith("<?") && !tag.startsWith("<!") &&
                    !tag.startsWith("<plist") && !tag.startsWith("<dict>"))
                    haveKey = false; // a value that is no text: its key names nothing kept
            }
        }
    };
    // In pieces of a mebibyte, line by line.
    QByteArray rest;
    while (!file.atEnd()) {
        const QByteArray piece = file.read(1 << 20);
        if (piece.isEmpty())
            break;
        rest += piece;
        qsizetype lineStart = 0;
        for (qsizetype end = rest.indexOf('\n'); end >= 0; end = rest.indexOf('\n', lineStart)) {
            // The line feed is passed along with the line, since it is part of a text that spans
            // lines. What follows the last feed stays in `rest` and is completed by the next
            // piece.
            takeLine(QByteArrayView(rest).sliced(lineStart, end + 1 - lineStart));
            lineStart = end + 1;
        }
        rest.remove(0, lineStart);
        if (rest.size() > (1 << 20)) { // a line without end: taken as it stands
            takeLine(rest);
            rest.clear();
        }
    }
    // The last line may have no line feed. If a text is still open after it, the file was cut off
    // and the text is closed as incomplete.
    takeLine(rest);
    if (inText)
        finish(false);
    return texts;
}

// Works in three steps, each on what the one before left: the one-year limit, then a common date
// bound over all binders if the total is too large, then plain cutting of the longest texts. Names
// whose text became empty are removed, but the result tells only whether characters were cut.
bool ZVNBankConnectionLog::pruneSharedTexts(QMap<QString, QString>& texts, const QDateTime& now,
                                            qsizetype maximum)
{
    bool pruned = false;
    const auto cut = [&](QString& text, qsizetype start) {
        if (start <= 0)
            return;
        text.remove(0, start);
        pruned = true;
    };
    const auto youngerThanAYear = [&now](const QDateTime& date) {
        // An entry exactly 365 days old already goes. One dated after `now` gives a negative
        // difference and stays.
        return date.secsTo(now) < secondsInOneYear();
    };
    qsizetype total = 0;
    for (QString& text : texts) {
        cut(text, bankLogSharedTextStart(text, youngerThanAYear));
        total += text.size();
    }
    if (total > maximum) {
        // Down to three quarters, so that the next saves do not prune again at once: the entries of every
        // binder ordered by date, the newest kept while they fit.
        const qsizetype target = maximum - maximum / 4;
        std::vector<std::pair<QDateTime, qsizetype>> entries; // date, characters up to the next dated line
        for (const QString& text : std::as_const(texts)) {
            std::optional<QDateTime> date;
            qsizetype dateStart = 0;
            bankLogEachLine(text, [&](QStringView line, qsizetype lineStart) {
                if (const auto lineDate = dateInLogLine(line)) {
                    if (date)
                        entries.emplace_back(*date, lineStart - dateStart);
                    date = lineDate;
                    dateStart = lineStart;
                }
                return true;
            });
            if (date)
                entries.emplace_back(*date, text.size() - dateStart);
        }
        std::sort(entries.begin(), entries.end(),
                  [](const auto& a, const auto& b) { return a.first > b.first; });
        qsizetype kept = 0;
        std::optional<QDateTime> oldestKept;
        for (const auto& [date, size] : entries) {
            // Stops at the first entry that does not fit instead of trying smaller, older ones,
            // because the result is a date bound, not a selection. With maximum 100 the target is
            // 75; sizes 40, 30 and 20 from the newest give 40, then 70, and 90 is too much, so the
            // second date is the bound.
            if (kept + size > target)
                break;
            kept += size;
            oldestKept = date;
        }
        total = 0;
        for (QString& text : texts) {
            if (oldestKept) {
                const QDateTime bound = *oldestKept;
                // Entries that share the bound's second stay as well, so the total can end above
                // the target. If not even the newest entry fits, there is no bound and the loop
                // below does the cutting.
                cut(text,
                    bankLogSharedTextStart(text, [&bound](const QDateTime& date) { return date >= bound; }));
            }
            total += text.size();
        }
        // Texts without dates, or one entry larger than the bound: the ends of the longest texts are kept.
        while (total > maximum) {
            auto longest =
                std::max_element(texts.begin(), texts.end(),
                                 [](const QString& a, const QString& b) { return a.size() < b.size(); });
            // Cuts at least the excess and goes on to the next line feed, so no line is left half.
            // With maximum 100 and one undated text of 120, the excess over 75 is 45; a line feed
            // at 50 leaves 69. Without a later line feed the whole text goes. At least one
            // character goes in each round, so the loop ends.
            const qsizetype excess = std::min(total - target, longest->size());
            qsizetype start = longest->indexOf(QLatin1Char('\n'), excess);
            start = start < 0 ? longest->size() : start + 1;
            total -= start;
            cut(*longest, start);
        }
    }
    for (auto it = texts.begin(); it != texts.end();) {
        if (it->isEmpty())
            it = texts.erase(it);
        else
            ++it;
    }
    return pruned;
}

QString ZVNBankConnectionLog::logString()
{
    return logStringLessThanAYearOld();
}

// Reads "dd.MM.yyyy HH:mm:ss" by position: in "05.03.2024 14:07:09" the day is at 0, the month at
// 3, the year at 6 and the time parts at 11, 14 and 17. The separators are not checked and text
// after the 19th character is ignored. Digits that form no real date, such as 31.02., give none.
std::optional<QDateTime> ZVNBankConnectionLog::dateInLogString(QStringView text)
{
    if (text.size() < 19)
        return std::nullopt;
    bool ok[6];
    const int day = text.mid(0, 2).toInt(&ok[0]);
    const int month = text.mid(3, 2).toInt(&ok[1]);
    const int year = text.mid(6, 4).toInt(&ok[2]);
    const int hour = text.mid(11, 2).toInt(&ok[3]);
    const int minute = text.mid(14, 2).toInt(&ok[4]);
    const int second = text.mid(17, 2).toInt(&ok[5]);
    for (bool b : ok) {
        if (!b)
            return std::nullopt;
    }
    const QDateTime moment(QDate(year, month, day), QTime(hour, minute, second));
    if (!moment.isValid())
        return std::nullopt;
    return moment;
}

std::optional<QDateTime> ZVNBankConnectionLog::dateInLogLine(QStringView line)
{
    // Only the first opening and the first closing bracket count. The part passed on includes the
    // closing bracket, which lies behind the 19 characters that are read.
    const qsizetype open = line.indexOf(QLatin1Char('['));
    const qsizetype close = line.indexOf(QLatin1Char(']'));
    if (open < 0 || close < 0)
        return std::nullopt;
    const qsizetype distance = close - open;
    if (distance >= line.size() || distance <= 0)
        return std::nullopt;
    return dateInLogString(line.mid(open + 1, distance));
}

qsizetype ZVNBankConnectionLog::startOfYoungEntries(const QString& log,
                                                    const std::function<bool(const QDateTime&)>& isYoung)
{
    // Line by line from the top, up to the first young dated line: the cost is that of what goes.
    int dated = 0;
    qsizetype afterLastOld = 0; // where the line after the last old dated line begins
    bankLogEachLine(log, [&](QStringView line, qsizetype lineStart) {
        if (const auto date = dateInLogLine(line)) {
            ++dated;
            if (isYoung(*date))
                return false;
            // The last line may lack its line feed, and then lineStart + size + 1 would be one
            // past the end of the log.
            afterLastOld = std::min(lineStart + line.size() + 1, log.size());
        }
        return true;
    });
    // One dated line alone is kept, however old; the undated lines below the last old dated line stay
    // with the young entries.
    return dated >= 2 ? afterLastOld : 0;
}

// Reading also prunes: when something goes, the shortened text is written back to the store
// without logChanged being emitted. A null log is returned as an empty string.
QString ZVNBankConnectionLog::logStringLessThanAYearOld()
{
    const QString log = store_->binderLog();
    if (log.isEmpty())
        return log.isNull() ? QStringLiteral("") : log;
    const QDateTime now = ZVNConnectionClock::now();
    const qsizetype start = startOfYoungEntries(
        log, [&now](const QDateTime& date) { return date.secsTo(now) < secondsInOneYear(); });
    if (start > 0) {
        const QString kept = log.mid(start);
        store_->setBinderLog(kept);
        return kept;
    }
    return log;
}

bool ZVNBankConnectionLog::zolVanVersionChanged()
{
    const QString log = logStringLessThanAYearOld();
    if (!log.contains(version_))
        return true;
    // The plain search also finds "5.1" inside "5.1b". For a version without a "b" the log is
    // therefore searched for that longer form too, and finding it counts as a change.
    if (version_.toLower().contains(QLatin1Char('b')))
        return false;
    return log.contains(version_ + QLatin1Char('b'));
}

// Empties the binder's text only; its shared text and the entries waiting for the shared file
// remain.
void ZVNBankConnectionLog::clearLog()
{
    store_->setBinderLog(QStringLiteral(""));
    emit logChanged();
}

bool ZVNBankConnectionLog::saveTextAs(const QString& text, const QString& path, QString* error)
{
    AtomicFile file(path);
    const QByteArray bytes = text.toUtf8();
    // The steps run in order and stop at the first failure. A write that took fewer bytes than
    // given counts as one, so commit is reached only with the complete text.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}
