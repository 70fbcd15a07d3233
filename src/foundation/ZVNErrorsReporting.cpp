#include "foundation/ZVNErrorsReporting.h"

#include "foundation/ApplicationIdentity.h"
#include "foundation/DateExtensions.h"
#include "foundation/PathUtilities.h"
#include "platform/AtomicFile.h"
#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"
#include "platform/SharedFileGuard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>

namespace {

const QString kErrorsReportingKey = QStringLiteral("errorsReporting");
const QString kAlreadyReportedKey = QStringLiteral("alreadyReportedErrors");
const QString kIbanNotFoundKey = QStringLiteral("ibanNotFound");
const QString kNoErrors = QStringLiteral("No errors to report");
const QString kSaveContext = QStringLiteral("-[ZVNErrorsReporting save]");

// A dictionary with the same entries, marked mutable, as the log keeps its groups.
std::shared_ptr<ArchiveDictionary> mutableCopy(const std::shared_ptr<ArchiveDictionary>& source)
{
    auto copy = ArchiveDictionary::make(true);
    if (source)
        copy->entries = source->entries;
    return copy;
}

QString textOr(const ArchiveValue& value, const QString& fallback)
{
    return value.kind() == ArchiveValue::Kind::String ? value.toString() : fallback;
}

// What tells one report from another across processes: its moment, where it came from and what it says.
QString errorsReportingEntryIdentity(const ArchiveValue& entry)
{
    const auto dict = entry.toDictionary();
    if (!dict)
        return QString();
    return dict->value(ArchiveValue("date")).toDateTime().toString(Qt::ISODateWithMs) + u'\x1f' +
           textOr(dict->value(ArchiveValue("context")), QString()) + u'\x1f' +
           textOr(dict->value(ArchiveValue("description")), QString());
}

} // namespace

ZVNErrorsReporting::ZVNErrorsReporting()
    : errorsReporting_(ArchiveDictionary::make(true)), alreadyReportedErrors_(ArchiveDictionary::make(true))
{}

ZVNErrorsReporting& ZVNErrorsReporting::sharedErrorsReporting()
{
    // Never destroyed: objects that outlive it at exit (the backup writer joining its thread, for one)
    // still report into it while the program's statics are torn down.
    static const auto* const shared = new std::shared_ptr<ZVNErrorsReporting>(loadedErrorsReporting());
    return **shared;
}

QString ZVNErrorsReporting::path()
{
    return QDir(databaseFolderPath()).filePath(QStringLiteral("ErrorsReporting"));
}

const ArchiveClassSet& ZVNErrorsReporting::secureCodingClasses()
{
    static const ArchiveClassSet classes = ArchiveClassSet().add<ZVNErrorsReporting>().addFoundation(
        {"NSNull", "NSMutableDictionary", "NSMutableArray", "NSDate", "NSString"});
    return classes;
}

std::shared_ptr<ZVNErrorsReporting> ZVNErrorsReporting::loadedErrorsReporting()
{
    const QString file = path();
    if (!QFile::exists(file))
        return std::make_shared<ZVNErrorsReporting>();
    // Read without the guard, so the stamp is taken before the read: a file another copy replaces in
    // between then looks changed at the next save and is merged, where a stamp taken after the read
    // would pass the newer file for the one read and let the save write over its reports.
    const SharedFileGuard::Stamp stamp = SharedFileGuard::stampOf(file);
    QString error;
    const ArchiveValue root = KeyedUnarchiver::unarchivedObjectFromFile(secureCodingClasses(), file, &error);
    if (auto log = root.toObjectOfClass<ZVNErrorsReporting>()) {
        log->rememberEntriesLocked();
        log->fileStamp_ = stamp;
        return log;
    }
    if (auto groups = root.toDictionary()) {
        auto log = std::make_shared<ZVNErrorsReporting>();
        log->errorsReporting_ = mutableCopy(groups);
        log->trimLocked();
        log->rememberEntriesLocked();
        log->fileStamp_ = stamp;
        return log;
    }
    // Unreadable or foreign: kept aside rather than overwritten by the first save of the empty log.
    const QString aside = file + QStringLiteral(".unreadable");
    QFile::remove(aside);
    QFile::rename(file, aside);
    return std::make_shared<ZVNErrorsReporting>();
}

void ZVNErrorsReporting::encodeWithCoder(KeyedArchiver& coder) const
{
    std::lock_guard lock(mutex_);
    coder.encodeObjectForKey(ArchiveValue(errorsReporting_), kErrorsReportingKey);
    coder.encodeObjectForKey(ArchiveValue(alreadyReportedErrors_), kAlreadyReportedKey);
}

bool ZVNErrorsReporting::initWithCoder(KeyedUnarchiver& coder)
{
    std::lock_guard lock(mutex_);
    if (auto groups = coder.decodeObjectForKey(kErrorsReportingKey).toDictionary())
        errorsReporting_ = mutableCopy(groups);
    if (auto marks = coder.decodeObjectForKey(kAlreadyReportedKey).toDictionary())
        alreadyReportedErrors_ = mutableCopy(marks);
    trimLocked();
    return true;
}

// ---- reporting -------------------------------------------------------------------------------------------

void ZVNErrorsReporting::reportErrorDescriptionContext(const QString& description, const char* context)
{
    reportErrorDescriptionContextWithStackSymbols(description, context, false);
}

void ZVNErrorsReporting::reportErrorContext(const ZVNError& error, const char* context)
{
    reportErrorContextWithStackSymbols(error, context, false);
}

void ZVNErrorsReporting::reportErrorContextWithStackSymbols(const ZVNError& error, const char* context,
                                                            bool withStackSymbols)
{
    const QString description =
        QStringLiteral("Code: %1\nDescription:\n%2").arg(error.code()).arg(error.localizedDescription());
    reportErrorDescriptionContextWithStackSymbols(description, context, withStackSymbols);
}

void ZVNErrorsReporting::reportErrorDescriptionContextWithStackSymbols(const QString& description,
                                                                       const char* context,
                                                                       bool withStackSymbols)
{
    const QString stack = withStackSymbols ? stackSymbols() : QString();
    std::lock_guard lock(mutex_);
    appendEntry(description, context, stack);
    if (savingDeferred_ > 0)
        savePending_ = true;
    else
        saveLocked();
}

ZVNErrorsReporting::SavingDeferred::SavingDeferred()
{
    ZVNErrorsReporting& log = sharedErrorsReporting();
    std::lock_guard lock(log.mutex_);
    ++log.savingDeferred_;
}

ZVNErrorsReporting::SavingDeferred::~SavingDeferred()
{
    ZVNErrorsReporting& log = sharedErrorsReporting();
    std::lock_guard lock(log.mutex_);
    if (--log.savingDeferred_ == 0 && log.savePending_) {
        log.savePending_ = false;
        log.saveLocked();
    }
}

void ZVNErrorsReporting::appendEntry(const QString& description, const char* context, const QString& stack)
{
    std::shared_ptr<ArchiveArray> group = newEntriesLocked();
    if (!group) {
        group = ArchiveArray::make({}, true);
        errorsReporting_->insert(ArchiveValue::null(), ArchiveValue(group));
    }
    auto entry = ArchiveDictionary::make(true);
    entry->insert(ArchiveValue("date"), ArchiveValue::fromDateTime(QDateTime::currentDateTimeUtc()));
    entry->insert(ArchiveValue("version"), ArchiveValue(applicationNameAndVersion()));
    entry->insert(ArchiveValue("description"),
                  ArchiveValue(description.isEmpty() ? QStringLiteral("No description") : description));
    entry->insert(ArchiveValue("context"),
                  ArchiveValue(context ? QString::fromUtf8(context) : QStringLiteral("No context")));
    if (!stack.isNull())
        entry->insert(ArchiveValue("stackSymbols"), ArchiveValue(stack));
    group->items.push_back(ArchiveValue(entry));
    trimLocked();
}

void ZVNErrorsReporting::rememberEntriesLocked()
{
    fileEntries_.clear();
    for (const auto& entry : errorsReporting_->entries)
        for (const ArchiveValue& item : entry.second.elements())
            fileEntries_.insert(errorsReportingEntryIdentity(item));
}

void ZVNErrorsReporting::takeInOtherProcessesEntriesLocked(const QString& file)
{
    const SharedFileGuard::Stamp stamp = SharedFileGuard::stampOf(file);
    if (!stamp.isValid() || stamp == fileStamp_)
        return;
    QString error;
    const ArchiveValue root = KeyedUnarchiver::unarchivedObjectFromFile(secureCodingClasses(), file, &error);
    std::shared_ptr<ArchiveDictionary> groups;
    if (auto log = root.toObjectOfClass<ZVNErrorsReporting>())
        groups = log->errorsReporting();
    else
        groups = root.toDictionary();
    if (!groups)
        return;
    // A three-way merge against the file as this process last read or wrote it: what another copy added
    // since is taken in, what another copy removed since (a clear, a trim) is dropped here too, and what
    // this process added or removed since stands.
    QSet<QString> inFile;
    for (const auto& [key, group] : groups->entries)
        for (const ArchiveValue& item : group.elements())
            inFile.insert(errorsReportingEntryIdentity(item));
    QSet<QString> held;
    for (auto& [key, group] : errorsReporting_->entries) {
        auto items = group.toArray();
        if (!items)
            continue;
        std::erase_if(items->items, [&](const ArchiveValue& item) {
            const QString identity = errorsReportingEntryIdentity(item);
            const bool removedElsewhere = fileEntries_.contains(identity) && !inFile.contains(identity);
            if (!removedElsewhere)
                held.insert(identity);
            return removedElsewhere;
        });
    }
    std::erase_if(errorsReporting_->entries, [](const auto& entry) {
        const auto items = entry.second.toArray();
        return items && items->items.empty() && !entry.first.isNull();
    });
    bool added = false;
    for (const auto& [key, group] : groups->entries) {
        for (const ArchiveValue& item : group.elements()) {
            const QString identity = errorsReportingEntryIdentity(item);
            if (identity.isEmpty() || fileEntries_.contains(identity) || held.contains(identity))
                continue;
            held.insert(identity);
            auto target = errorsReporting_->value(key).toArray();
            if (!target) {
                target = ArchiveArray::make({}, true);
                errorsReporting_->insert(key, ArchiveValue(target));
            }
            target->items.push_back(item);
            added = true;
        }
    }
    if (added) {
        // Oldest first within a group, whichever copy reported it.
        for (auto& entry : errorsReporting_->entries)
            if (auto group = entry.second.toArray())
                std::stable_sort(group->items.begin(), group->items.end(),
                                 [](const ArchiveValue& a, const ArchiveValue& b) {
                                     const auto da = a.toDictionary(), db = b.toDictionary();
                                     return da && db &&
                                            da->value(ArchiveValue("date")).toDateTime() <
                                                db->value(ArchiveValue("date")).toDateTime();
                                 });
        trimLocked();
    }
}

QString ZVNErrorsReporting::stackSymbols() const
{
    void* frames[3] = {};
    const int count = backtrace(frames, 3);
    if (count < 2)
        return QStringLiteral("No stack symbols");
    // Frame 1 is the caller of this operation; its image and symbol come from the dynamic linker.
    Dl_info info{};
    if (!dladdr(frames[1], &info) || !info.dli_fname || !info.dli_sname)
        return QStringLiteral("No stack symbols");
    int status = 0;
    char* demangled = abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status);
    QString symbol = QString::fromUtf8(status == 0 && demangled ? demangled : info.dli_sname);
    free(demangled);
    symbol = symbol.left(symbol.indexOf(u'(') >= 0 ? symbol.indexOf(u'(') : symbol.size());
    const qsizetype split = symbol.lastIndexOf(QStringLiteral("::"));
    const QString className = split >= 0 ? symbol.left(split) : QString();
    const QString function = split >= 0 ? symbol.mid(split + 2) : symbol;
    if (className.isEmpty() || function.isEmpty())
        return QStringLiteral("No stack symbols");
    return QStringLiteral(
               "Stack:           1\nFramework:       %1\nMemory address:  0x%2\nClass caller:    %3\n"
               "Function caller: %4")
        .arg(QFileInfo(QString::fromUtf8(info.dli_fname)).fileName())
        .arg(quintptr(frames[1]), 0, 16)
        .arg(className, function);
}

// ---- read-outs -------------------------------------------------------------------------------------------

QString ZVNErrorsReporting::stringForError(const ArchiveValue& entry) const
{
    const auto dict = entry.toDictionary();
    if (!dict)
        return QString();
    const QString null = QStringLiteral("NULL");
    QString text = textOr(dict->value(ArchiveValue("version")), null) + u'\n';
    const QDateTime date = dict->value(ArchiveValue("date")).toDateTime();
    text +=
        (date.isValid() ? zvnDescriptionWithFormat(date, QStringLiteral("'Date: 'd'/'M'/'y")) : null) + u'\n';
    text += textOr(dict->value(ArchiveValue("context")), null) + u'\n';
    text += QStringLiteral("Error:\n") + textOr(dict->value(ArchiveValue("description")), null);
    const ArchiveValue stack = dict->value(ArchiveValue("stackSymbols"));
    if (!stack.isNil())
        text += QStringLiteral("\nStack symbols:\n") + textOr(stack, null);
    return text + QStringLiteral("\n\n---\n\n");
}

std::shared_ptr<ArchiveArray> ZVNErrorsReporting::newEntriesLocked() const
{
    return errorsReporting_->value(ArchiveValue::null()).toArray();
}

void ZVNErrorsReporting::fileNewEntriesLocked()
{
    const std::shared_ptr<ArchiveArray> fresh = newEntriesLocked();
    errorsReporting_->remove(ArchiveValue::null());
    const ArchiveValue now = ArchiveValue::fromDateTime(QDateTime::currentDateTimeUtc());
    // Two read-outs within the same millisecond file into the same group instead of replacing it.
    if (auto existing = errorsReporting_->value(now).toArray())
        existing->items.insert(existing->items.end(), fresh->items.begin(), fresh->items.end());
    else
        errorsReporting_->insert(now, ArchiveValue(fresh));
    saveLocked();
}

QString ZVNErrorsReporting::lastReportForHelpDesk()
{
    std::lock_guard lock(mutex_);
    QString text = QStringLiteral("LAST ERRORS\n\n---\n\n");
    const std::shared_ptr<ArchiveArray> fresh = newEntriesLocked();
    if (!fresh || fresh->items.empty())
        return text + kNoErrors;
    for (const ArchiveValue& entry : fresh->items)
        text += stringForError(entry);
    fileNewEntriesLocked();
    return text;
}

QString ZVNErrorsReporting::allReportsForHelpDesk()
{
    std::lock_guard lock(mutex_);
    QString text = QStringLiteral("ALL ERRORS\n\n---\n\n");
    if (errorsReporting_->entries.empty())
        return text + kNoErrors;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const auto& [key, group] : errorsReporting_->entries) {
        const QDateTime groupDate = key.kind() == ArchiveValue::Kind::Date ? key.toDateTime() : now;
        text += QStringLiteral("***\nFirst reported: ") +
                zvnDescriptionWithFormat(groupDate, QStringLiteral("d'/'M'/'y")) +
                QStringLiteral("\n***\n\n");
        for (const ArchiveValue& entry : group.elements())
            text += stringForError(entry);
    }
    const std::shared_ptr<ArchiveArray> fresh = newEntriesLocked();
    if (fresh && !fresh->items.empty())
        fileNewEntriesLocked();
    return text;
}

// ---- once-only marks -------------------------------------------------------------------------------------

bool ZVNErrorsReporting::hasMissingIbanForAccountAlreadyBeenReported(const QString& account) const
{
    std::lock_guard lock(mutex_);
    const auto marks = alreadyReportedErrors_->value(ArchiveValue(kIbanNotFoundKey)).toDictionary();
    return marks && !account.isNull() && marks->contains(ArchiveValue(account));
}

void ZVNErrorsReporting::reportMissingIbanForAccount(const QString& account)
{
    if (account.isNull())
        return;
    std::lock_guard lock(mutex_);
    auto marks = alreadyReportedErrors_->value(ArchiveValue(kIbanNotFoundKey)).toDictionary();
    if (!marks) {
        marks = ArchiveDictionary::make(true);
        alreadyReportedErrors_->insert(ArchiveValue(kIbanNotFoundKey), ArchiveValue(marks));
    }
    marks->insert(ArchiveValue(account), ArchiveValue::null());
}

// ---- maintenance -----------------------------------------------------------------------------------------

void ZVNErrorsReporting::save()
{
    std::lock_guard lock(mutex_);
    saveLocked();
}

void ZVNErrorsReporting::saveLocked()
{
    // Every copy of the program, of any user of the database, writes this one file: the save takes in what
    // the others wrote since, under the file's guard, so that no copy's reports replace another's.
    const QString target = path();
    const SharedFileGuard guard(target);
    if (!guard.held()) {
        noteSaveFailure(QStringLiteral("Could not write the errorsReporting to disk, the error is:\n%1")
                            .arg(guard.errorString()));
        return;
    }
    takeInOtherProcessesEntriesLocked(target);
    QString error;
    const std::shared_ptr<ZVNErrorsReporting> self = weak_from_this().lock();
    const QByteArray data =
        self ? KeyedArchiver::archivedDataWithRootObject(ArchiveValue(self), &error) : QByteArray();
    if (!self)
        error = QStringLiteral("the log is not held by a shared pointer");
    if (data.isEmpty()) {
        noteSaveFailure(
            QStringLiteral("Could not archive the errorsReporting, the error is:\n%1").arg(error));
        return;
    }
    AtomicFile file(target);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        noteSaveFailure(
            QStringLiteral("Could not write the errorsReporting to disk, the error is:\n%1").arg(reason));
        return;
    }
    fileStamp_ = SharedFileGuard::stampOf(target);
    rememberEntriesLocked();
    saveFailure_.clear();
}

void ZVNErrorsReporting::noteSaveFailure(const QString& message)
{
    // Reported once per run of failures, in memory only: saving this report would fail again.
    if (saveFailure_.isEmpty())
        appendEntry(message, kSaveContext.toUtf8().constData(), QString());
    saveFailure_ = message;
}

void ZVNErrorsReporting::clear()
{
    std::lock_guard lock(mutex_);
    errorsReporting_ = ArchiveDictionary::make(true);
    saveLocked();
}

void ZVNErrorsReporting::clearAlreadyReportedErrors()
{
    std::lock_guard lock(mutex_);
    alreadyReportedErrors_ = ArchiveDictionary::make(true);
    saveLocked();
}

std::shared_ptr<ArchiveDictionary> ZVNErrorsReporting::errorsReporting() const
{
    std::lock_guard lock(mutex_);
    return mutableCopy(errorsReporting_);
}

std::shared_ptr<ArchiveDictionary> ZVNErrorsReporting::alreadyReportedErrors() const
{
    std::lock_guard lock(mutex_);
    return mutableCopy(alreadyReportedErrors_);
}

QString ZVNErrorsReporting::lastSaveFailure() const
{
    std::lock_guard lock(mutex_);
    return saveFailure_;
}

void ZVNErrorsReporting::trimLocked()
{
    size_t total = 0;
    for (const auto& entry : errorsReporting_->entries)
        total += entry.second.elements().size();
    // Oldest first: filed groups in the order they were filed, the new entries last.
    while (total > size_t(maxEntries) && !errorsReporting_->entries.empty()) {
        auto it = std::find_if(errorsReporting_->entries.begin(), errorsReporting_->entries.end(),
                               [](const auto& e) { return !e.first.isNull(); });
        if (it == errorsReporting_->entries.end())
            it = errorsReporting_->entries.begin();
        auto group = it->second.toArray();
        const size_t excess = total - size_t(maxEntries);
        if (!group || group->items.size() <= excess) {
            total -= it->second.elements().size();
            errorsReporting_->entries.erase(it);
            continue;
        }
        group->items.erase(group->items.begin(), group->items.begin() + qsizetype(excess));
        total -= excess;
    }
}
