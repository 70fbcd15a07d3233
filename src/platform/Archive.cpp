/*
 * Unpacks zip and tar archives under limits, moves the unpacked items into place, and writes zip
 * and gzip data. extractToNewFolder() reads the archive twice: a survey compares the sizes with
 * the limits before anything is written, then the extraction counts the bytes it really gets. Its
 * result is a folder the caller owns, which moveContents() can merge into a target and then
 * delete. Output files go through AtomicFile and are committed as the last step, after the
 * compressor has finished. Failures come back as false, null or nullopt with a text in `error`.
 */
#include "platform/Archive.h"

#include "platform/AtomicFile.h"
#include "platform/ErrorOut.h"
#include "platform/FileSystem.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <archive.h>
#include <archive_entry.h>
#include <cerrno>
#include <functional>
#include <limits>
#include <memory>
#include <unistd.h>
#include <zlib.h>

namespace {

// Buffer size of the read, write and compression loops, so that large files pass through in pieces
// instead of being held in memory whole.
constexpr qint64 chunkSize = 64 * 1024;

using ErrorOut::fail;

// These closers let unique_ptr free libarchive's handles on each early return.
struct ReaderCloser
{
    void operator()(archive* a) const { archive_read_free(a); }
};
// Freeing a writer that was not closed also closes it, which may still write to its device. The
// device therefore has to outlive the writer, so callers declare it first. An error at that point
// is lost, which is why closeWriter() is called explicitly on success.
struct WriterCloser
{
    void operator()(archive* a) const { archive_write_free(a); }
};
struct EntryCloser
{
    void operator()(archive_entry* e) const { archive_entry_free(e); }
};
using ArchiveReader = std::unique_ptr<archive, ReaderCloser>;
using Writer = std::unique_ptr<archive, WriterCloser>;
using Entry = std::unique_ptr<archive_entry, EntryCloser>;

QString archiveError(archive* a)
{
    // libarchive gives null when it has recorded no error text.
    const char* text = archive_error_string(a);
    return text ? QString::fromUtf8(text) : QStringLiteral("unknown archive error");
}

// Prefers the name as UTF-8; where it cannot be converted, the raw bytes are decoded as a local
// file name. With neither, the empty result is refused by safeComponents().
QString entryName(archive_entry* entry)
{
    if (const char* utf8 = archive_entry_pathname_utf8(entry))
        return QString::fromUtf8(utf8);
    if (const char* raw = archive_entry_pathname(entry))
        return QFile::decodeName(raw);
    return QString();
}

// The member's path as safe relative components, or nullopt for a name that could leave the folder.
std::optional<QStringList> safeComponents(QString name, int maxDepth)
{
    // Backslashes become separators first, so that "a\..\b" is split and its ".." is seen instead
    // of passing as one odd file name.
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.contains(QChar(0)))
        return std::nullopt;
    QStringList components;
    // Empty parts and "." are dropped: "a//./b" gives "a" and "b". A ".." is refused wherever it
    // stands, even in "a/../b", which would stay inside the folder.
    for (const QString& part : name.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String(".."))
            return std::nullopt;
        if (part != QLatin1String("."))
            components << part;
    }
    // The depth includes the file name: with a maxDepth of 3, "a/b/c" passes and "a/b/c/d" does
    // not. A name made only of dots and slashes, such as "./", leaves no components and is refused
    // too.
    if (components.isEmpty() || components.size() > maxDepth)
        return std::nullopt;
    return components;
}

// The next member's header, counted against the limit of members: true with `entry` set, true with
// `entry` null at the end, false (with `error`) for a damaged archive or a member too many.
bool nextMember(archive* reader, const Archive::Limits& limits, int* members, archive_entry** entry,
                QString* error)
{
    const int status = archive_read_next_header(reader, entry);
    if (status == ARCHIVE_EOF) {
        *entry = nullptr;
        return true;
    }
    // libarchive's error codes are negative and fall with severity, so a mere warning lets the
    // member through while a failed or fatal status stops the reading.
    if (status < ARCHIVE_WARN)
        return fail(error, archiveError(reader));
    // Counts before comparing: with a limit of 3 the fourth member fails. The end of the archive
    // returned earlier and is not counted.
    if (++*members > limits.maxMembers)
        return fail(error, QStringLiteral("the archive holds more than %1 members").arg(limits.maxMembers));
    return true;
}

// Writes each member below `root` as it is read. A failure leaves behind what was written so far,
// so the caller has to discard the folder. limits.maxTotalSize has to be the final total already,
// with the expansion ratio worked in.
bool extractMembers(archive* reader, const QString& root, const Archive::Limits& limits, QString* error)
{
    const QDir rootDir(root);
    qint64 total = 0;
    int members = 0;
    archive_entry* entry = nullptr;
    QByteArray buffer(chunkSize, Qt::Uninitialized);
    for (;;) {
        if (!nextMember(reader, limits, &members, &entry, error))
            return false;
        if (!entry)
            return true;
        const QString name = entryName(entry);
        const auto components = safeComponents(name, limits.maxDepth);
        if (!components)
            return fail(error, QStringLiteral("refused member \"%1\": its path leaves the folder").arg(name));
        const mode_t type = archive_entry_filetype(entry);
        // Links are asked for separately because a hard link entry can carry the type of a plain
        // file. Refusing them keeps a later member from being written through a link made by an
        // earlier one.
        if (archive_entry_hardlink(entry) || archive_entry_symlink(entry) ||
            (type != AE_IFREG && type != AE_IFDIR))
            return fail(error, QStringLiteral("refused member \"%1\": not a plain file or folder").arg(name));
        // An early refusal by the stated size, before a file is created. The stated size may be
        // absent or wrong, so the read loop below counts again.
        if (archive_entry_size_is_set(entry) && archive_entry_size(entry) > limits.maxMemberSize)
            return fail(error, QStringLiteral("refused member \"%1\": larger than %2 bytes")
                                   .arg(name)
                                   .arg(limits.maxMemberSize));
        // Paths on disk are built from the checked components, not from the raw name, which serves
        // only for messages.
        const QString relative = components->join(QLatin1Char('/'));
        if (type == AE_IFDIR) {
            if (!FileSystem::makePath(rootDir.filePath(relative)))
                return fail(error, QStringLiteral("could not create the folder \"%1\"").arg(relative));
            continue;
        }
        // An archive need not list its folders: for "a/b/c.txt" this creates "a/b" even if no such
        // member came before. A file at the top level needs no folder.
        if (components->size() > 1 &&
            !FileSystem::makePath(rootDir.filePath(components->mid(0, components->size() - 1).join('/'))))
            return fail(error, QStringLiteral("could not create the folder of \"%1\"").arg(relative));
        QFile file(rootDir.filePath(relative));
        // A file whose name is already a folder here is refused. If two members share a file name,
        // the later one replaces the content of the earlier.
        if (QFileInfo(file.fileName()).isDir() || !file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return fail(error,
                        QStringLiteral("could not write \"%1\": %2").arg(relative, file.errorString()));
        FileSystem::applyNewFileMode(file.handle(), QFileInfo(file.fileName()).absolutePath());
        qint64 written = 0;
        for (;;) {
            const la_ssize_t read = archive_read_data(reader, buffer.data(), size_t(buffer.size()));
            if (read == 0)
                break;
            if (read < 0)
                return fail(error, QStringLiteral("\"%1\": %2").arg(relative, archiveError(reader)));
            written += read;
            total += read;
            // Both limits are checked before the chunk is written, so the bytes that pass a limit
            // do not reach the disk.
            if (written > limits.maxMemberSize)
                return fail(error, QStringLiteral("refused member \"%1\": larger than %2 bytes")
                                       .arg(name)
                                       .arg(limits.maxMemberSize));
            if (total > limits.maxTotalSize)
                return fail(
                    error,
                    QStringLiteral("the archive unpacks to more than %1 bytes").arg(limits.maxTotalSize));
            if (file.write(buffer.constData(), read) != read)
                return fail(error,
                            QStringLiteral("could not write \"%1\": %2").arg(relative, file.errorString()));
        }
        // QFile buffers its writes, so a full disk may show only now. Leaving it to the destructor
        // would lose the error and report a truncated file as extracted.
        if (!file.flush())
            return fail(error,
                        QStringLiteral("could not write \"%1\": %2").arg(relative, file.errorString()));
    }
}

// The total the archive unpacks to may not pass this many bytes (see Limits).
qint64 allowedTotal(const Archive::Limits& limits, qint64 archiveSize)
{
    // The ratio gives no bound when it is 0 or negative, or when the product would overflow; the
    // division tests that without multiplying. Take a ratio of 100, a floor of 1,000,000 and a
    // maxTotalSize of 1,000,000,000: an archive of 2,000 bytes gives 200,000, raised to the floor;
    // one of 50,000 bytes may unpack to 5,000,000; one of 20,000,000 bytes is held to
    // maxTotalSize.
    qint64 byRatio = std::numeric_limits<qint64>::max();
    if (limits.maxExpansionRatio > 0 && archiveSize < byRatio / limits.maxExpansionRatio)
        byRatio = std::max(limits.expansionFloor, archiveSize * limits.maxExpansionRatio);
    return std::min(limits.maxTotalSize, byRatio);
}

QString totalRefusal(qint64 allowed, const Archive::Limits& limits)
{
    // An allowance below maxTotalSize can only come from the ratio rule, so the message names the
    // rule that applied.
    return allowed < limits.maxTotalSize
               ? QStringLiteral("the archive unpacks to more than %1 bytes, over %2 times its own size")
                     .arg(allowed)
                     .arg(limits.maxExpansionRatio)
               : QStringLiteral("the archive unpacks to more than %1 bytes in all").arg(allowed);
}

// The first pass over the archive: its members' stated sizes (counted by reading, without writing, where
// the archive states none) against the limits, before anything is written.
bool membersWithinLimits(archive* reader, const Archive::Limits& limits, qint64 allowed, QString* error)
{
    qint64 total = 0;
    int members = 0;
    archive_entry* entry = nullptr;
    QByteArray buffer(chunkSize, Qt::Uninitialized);
    for (;;) {
        if (!nextMember(reader, limits, &members, &entry, error))
            return false;
        if (!entry)
            return true;
        const QString name = entryName(entry);
        if (archive_entry_filetype(entry) != AE_IFREG)
            continue; // folders hold no data; links and devices are refused by the extraction
        qint64 size = 0;
        if (archive_entry_size_is_set(entry)) {
            // A negative stated size counts as 0, so it cannot lower the total and make room for
            // other members.
            size = std::max<qint64>(0, archive_entry_size(entry));
        } else {
            for (;;) {
                const la_ssize_t read = archive_read_data(reader, buffer.data(), size_t(buffer.size()));
                if (read < 0)
                    return fail(error, QStringLiteral("\"%1\": %2").arg(name, archiveError(reader)));
                // Stops once the size counted so far is over a limit, without reading the rest of
                // the member. `size` is past the limit by then, so the checks below refuse it.
                if (read == 0 || size > limits.maxMemberSize || total + size > allowed)
                    break;
                size += read;
            }
        }
        // Checked before it is added, so that a huge stated size cannot overflow the total.
        if (size > limits.maxMemberSize)
            return fail(error, QStringLiteral("refused member \"%1\": larger than %2 bytes")
                                   .arg(name)
                                   .arg(limits.maxMemberSize));
        total += size;
        if (total > allowed)
            return fail(error, totalRefusal(allowed, limits));
    }
}

// Recognizes zip, tar and GNU tar, each also when compressed with gzip; other formats are not
// enabled and end in an error. The reader runs forward only, so each pass over the archive needs a
// new one.
ArchiveReader openArchiveReader(const QString& archivePath, QString* error)
{
    ArchiveReader reader(archive_read_new());
    archive_read_support_format_zip(reader.get());
    archive_read_support_format_tar(reader.get());
    archive_read_support_format_gnutar(reader.get());
    archive_read_support_filter_gzip(reader.get());
    if (archive_read_open_filename(reader.get(), QFile::encodeName(archivePath).constData(), 10240) !=
        ARCHIVE_OK) {
        fail(error, QStringLiteral("could not open the archive \"%1\": %2")
                        .arg(archivePath, archiveError(reader.get())));
        return nullptr;
    }
    return reader;
}

// Covers symbolic links and the Windows forms, shortcuts and junctions.
bool isLink(const QFileInfo& info)
{
    return info.isSymLink() || info.isShortcut() || info.isJunction();
}

// True only if both files could be read to the end and match. A file that cannot be read counts as
// different, so a caller that drops equal files keeps it.
bool sameFileContent(const QString& a, const QString& b)
{
    QFile first(a), second(b);
    // Comparing sizes first spares reading files that cannot be equal.
    if (first.size() != second.size() || !first.open(QIODevice::ReadOnly) ||
        !second.open(QIODevice::ReadOnly))
        return false;
    while (!first.atEnd()) {
        const QByteArray chunk = first.read(chunkSize);
        if (chunk.isEmpty() || chunk != second.read(chunkSize))
            return false;
    }
    // Two empty files skip the loop and are equal here.
    return second.atEnd();
}

// Moves the file to the first free name beside `target` ("name-2.ext", ...), never over an existing item.
bool moveToFreeName(const QString& file, const QString& target, QString* error)
{
    const QFileInfo given(target);
    // The number goes before the last suffix: "report.pdf" becomes "report-2.pdf", "data.tar.gz"
    // becomes "data.tar-2.gz", and "notes" becomes "notes-2".
    const QString suffix = given.suffix().isEmpty() ? QString() : QLatin1Char('.') + given.suffix();
    const QString base = given.suffix().isEmpty() ? given.fileName() : given.completeBaseName();
    constexpr int maxNames = 10000;
    for (int n = 2; n <= maxNames; ++n) {
        const QString candidate =
            given.dir().filePath(QStringLiteral("%1-%2%3").arg(base, QString::number(n), suffix));
        const QFileInfo info(candidate);
        // exists() follows links and is false for one whose target is gone, so the link itself is
        // asked for as well.
        if (info.exists() || info.isSymLink())
            continue;
        // link(2) fails when the name has been taken meanwhile, where rename(2) would replace.
        if (::link(QFile::encodeName(file).constData(), QFile::encodeName(candidate).constData()) != 0) {
            // Another process took the name between the check and the link; the next number is
            // tried.
            if (errno == EEXIST)
                continue;
            return fail(error, QStringLiteral("could not move \"%1\" beside \"%2\"").arg(file, target));
        }
        // For a moment both names refer to the same file, so its content has a name throughout the
        // move.
        QFile::remove(file);
        return true;
    }
    return fail(error, QStringLiteral("no free name beside \"%1\"").arg(target));
}

// Merges one folder level into another and calls itself for folders on both sides. If "docs"
// exists in the target and "new" does not, "new" is renamed in one step and "docs" is entered item
// by item. It stops at the first failure, and what was moved before stays moved.
bool moveItems(const QString& from, const QString& into, Archive::ExistingItems existing, QString* error)
{
    QDir source(from);
    // Hidden and system entries are listed too, because moveContents() deletes the source
    // afterwards and an item left out would be lost.
    const QFileInfoList items =
        source.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& item : items) {
        const QString target = into + QLatin1Char('/') + item.fileName();
        const QFileInfo targetInfo(target);
        const bool targetExists = targetInfo.exists() || targetInfo.isSymLink();
        // Refused in each mode, even Keep, since writing to the name or entering it as a folder
        // could reach outside the target.
        if (targetExists && isLink(targetInfo))
            return fail(error, QStringLiteral("\"%1\" is a link; not written through").arg(target));
        if (item.isDir()) {
            if (!targetExists) {
                if (!QDir().rename(item.filePath(), target))
                    return fail(error, QStringLiteral("could not move \"%1\"").arg(item.fileName()));
                continue;
            }
            // A folder does not replace a file, and further down a file does not replace a folder;
            // such a clash ends the move.
            if (!targetInfo.isDir())
                return fail(error, QStringLiteral("\"%1\" exists and is not a folder").arg(target));
            if (!moveItems(item.filePath(), target, existing, error))
                return false;
            continue;
        }
        if (targetExists) {
            if (targetInfo.isDir())
                return fail(error, QStringLiteral("\"%1\" exists and is a folder").arg(target));
            // The item stays in the source folder and goes when moveContents() removes that.
            if (existing == Archive::ExistingItems::Keep)
                continue;
            if (existing == Archive::ExistingItems::KeepBoth) {
                // With KeepBoth an identical file is not stored twice: a second "a.txt" with the
                // same content is dropped, one with other content becomes "a-2.txt". The remaining
                // mode falls through to the rename, which replaces the target.
                if (sameFileContent(item.filePath(), target))
                    continue;
                if (!moveToFreeName(item.filePath(), target, error))
                    return false;
                continue;
            }
        }
        // rename(2) replaces an existing file atomically.
        if (::rename(QFile::encodeName(item.filePath()).constData(), QFile::encodeName(target).constData()) !=
            0)
            return fail(error, QStringLiteral("could not move \"%1\" into place").arg(item.fileName()));
    }
    return true;
}

// Lets libarchive write an archive into a QIODevice.
la_ssize_t writeToDevice(archive*, void* device, const void* buffer, size_t length)
{
    const qint64 written =
        static_cast<QIODevice*>(device)->write(static_cast<const char*>(buffer), qint64(length));
    // -1 is how a write callback tells libarchive that it failed.
    return written < 0 ? -1 : la_ssize_t(written);
}

// Adds one file or folder entry; for a folder only the entry, as the caller walks its contents.
// The caller also ends a folder's name with a slash.
bool addFileToZip(archive* writer, const QFileInfo& info, const QString& name, QString* error)
{
    Entry entry(archive_entry_new());
    archive_entry_set_pathname_utf8(entry.get(), name.toUtf8().constData());
    archive_entry_set_mtime(entry.get(), info.lastModified().toSecsSinceEpoch(), 0);
    if (info.isDir()) {
        archive_entry_set_filetype(entry.get(), AE_IFDIR);
        // Permissions are fixed, 0755 for folders and 0644 for files, so those on disk do not
        // travel with the zip.
        archive_entry_set_perm(entry.get(), 0755);
        archive_entry_set_size(entry.get(), 0);
        if (archive_write_header(writer, entry.get()) != ARCHIVE_OK)
            return fail(error, archiveError(writer));
        return true;
    }
    QFile file(info.filePath());
    if (!file.open(QIODevice::ReadOnly))
        return fail(error,
                    QStringLiteral("could not read \"%1\": %2").arg(info.filePath(), file.errorString()));
    archive_entry_set_filetype(entry.get(), AE_IFREG);
    archive_entry_set_perm(entry.get(), 0644);
    // The size belongs to the entry's header, so it is taken from the opened file before the
    // header is written.
    archive_entry_set_size(entry.get(), file.size());
    if (archive_write_header(writer, entry.get()) != ARCHIVE_OK)
        return fail(error, archiveError(writer));
    while (!file.atEnd()) {
        const QByteArray chunk = file.read(chunkSize);
        // An empty chunk alone is no failure, but with an error set it has to end the loop, which
        // would otherwise go on without progress.
        if (chunk.isEmpty() && file.error() != QFile::NoError)
            return fail(error, file.errorString());
        if (archive_write_data(writer, chunk.constData(), size_t(chunk.size())) < 0)
            return fail(error, archiveError(writer));
    }
    return true;
}

// `device` has to be open for writing and stays the caller's: no close or free callback is passed,
// so libarchive only writes to it.
Writer newZipWriter(QIODevice* device, QString* error)
{
    Writer writer(archive_write_new());
    if (archive_write_set_format_zip(writer.get()) != ARCHIVE_OK ||
        archive_write_open2(writer.get(), device, nullptr, writeToDevice, nullptr, nullptr) != ARCHIVE_OK) {
        fail(error, archiveError(writer.get()));
        return nullptr;
    }
    return writer;
}

// Closing writes the zip's central directory, without which the archive cannot be opened normally.
// It therefore has to succeed before the output is committed or its bytes are used.
bool closeWriter(archive* writer, QString* error)
{
    if (archive_write_close(writer) != ARCHIVE_OK)
        return fail(error, archiveError(writer));
    return true;
}

} // namespace

namespace Archive {

// On success the caller owns the new folder and has to move or remove it; on failure it is gone
// already. Choosing a parent on the target's file system matters, because moveContents() relies on
// renames.
std::optional<QString> extractToNewFolder(const QString& archivePath, const QString& parentFolder,
                                          QString* error, const Limits& limits)
{
    if (!QFileInfo(parentFolder).isDir()) {
        fail(error, QStringLiteral("the folder \"%1\" does not exist").arg(parentFolder));
        return std::nullopt;
    }
    QTemporaryDir folder(QDir(parentFolder).filePath(QStringLiteral(".extract-XXXXXX")));
    if (!folder.isValid()) {
        fail(error, QStringLiteral("could not create a folder in \"%1\"").arg(parentFolder));
        return std::nullopt;
    }
    // The ratio is measured against the size of the archive file itself.
    const qint64 allowed = allowedTotal(limits, QFileInfo(archivePath).size());
    {
        // The first reader is used up by the survey and closed at the end of this block, before
        // the archive is opened again.
        const ArchiveReader survey = openArchiveReader(archivePath, error);
        if (!survey || !membersWithinLimits(survey.get(), limits, allowed, error))
            return std::nullopt;
    }
    const ArchiveReader reader = openArchiveReader(archivePath, error);
    if (!reader)
        return std::nullopt;
    // The extraction gets the lower total, so the ratio also holds for the bytes really unpacked
    // when the archive states sizes that are too small.
    Archive::Limits counted = limits;
    counted.maxTotalSize = allowed;
    if (!extractMembers(reader.get(), folder.path(), counted, error))
        return std::nullopt; // the temporary folder removes itself and whatever was written
    // Reached only after a complete extraction; from here on the folder outlives this function.
    folder.setAutoRemove(false);
    return folder.path();
}

bool moveContents(const QString& fromFolder, const QString& intoFolder, ExistingItems existing,
                  QString* error)
{
    const QFileInfo target(intoFolder);
    // Checked before makePath(), so that a linked target is refused before anything is created or
    // moved.
    if (isLink(target))
        return fail(error, QStringLiteral("\"%1\" is a link; not written through").arg(intoFolder));
    if (!FileSystem::makePath(intoFolder))
        return fail(error, QStringLiteral("could not create the folder \"%1\"").arg(intoFolder));
    const bool moved = moveItems(fromFolder, intoFolder, existing, error);
    // The source goes even when the move failed, along with the items not yet moved. A caller
    // cannot retry from the same folder and has to extract again.
    QDir(fromFolder).removeRecursively();
    return moved;
}

// Unpacks one or more gzip members, as a concatenated file holds, into a single output. `maxSize`
// bounds the sum of them all.
bool gunzipFile(const QString& gzipPath, const QString& outputPath, QString* error, qint64 maxSize)
{
    QFile input(gzipPath);
    if (!input.open(QIODevice::ReadOnly))
        return fail(error, QStringLiteral("could not read \"%1\": %2").arg(gzipPath, input.errorString()));
    // As when moving extracted items: a link under the output's name is not written through.
    if (isLink(QFileInfo(outputPath)))
        return fail(error, QStringLiteral("\"%1\" is a link; not written through").arg(outputPath));
    AtomicFile output(outputPath);
    if (!output.open(QIODevice::WriteOnly))
        return fail(error,
                    QStringLiteral("could not write \"%1\": %2").arg(outputPath, output.errorString()));
    z_stream stream{};
    // 15 is zlib's largest window, and adding 16 makes it accept only the gzip format.
    if (inflateInit2(&stream, 15 + 16) != Z_OK)
        return fail(error, QStringLiteral("zlib could not start"));
    std::unique_ptr<z_stream, int (*)(z_stream*)> guard(&stream, inflateEnd);
    QByteArray out(chunkSize, Qt::Uninitialized);
    qint64 produced = 0;
    // Kept across input chunks: when a member ends exactly with a chunk, only the next chunk shows
    // whether another follows.
    int status = Z_OK;
    bool sawData = false;
    while (!input.atEnd()) {
        QByteArray in = input.read(chunkSize);
        if (in.isEmpty())
            return fail(error,
                        QStringLiteral("could not read \"%1\": %2").arg(gzipPath, input.errorString()));
        sawData = true;
        stream.next_in = reinterpret_cast<Bytef*>(in.data());
        stream.avail_in = uInt(in.size());
        do {
            if (status == Z_STREAM_END) {
                // Comes up when the last output exactly filled the buffer: the loop runs once
                // more, but the member is finished and no input is left.
                if (stream.avail_in == 0)
                    break;
                // Bytes after a finished member have to start another one; anything else makes
                // inflate() report an error and the file is refused.
                if (inflateReset(&stream) != Z_OK) // another gzip member follows
                    return fail(error, QStringLiteral("zlib could not restart"));
            }
            stream.next_out = reinterpret_cast<Bytef*>(out.data());
            stream.avail_out = uInt(out.size());
            status = inflate(&stream, Z_NO_FLUSH);
            // Not damage: inflate() had neither input nor pending output left, as after a full
            // output buffer. The status goes back to Z_OK, so a file that stops here still counts
            // as incomplete at the end.
            if (status == Z_BUF_ERROR && stream.avail_in == 0) {
                status = Z_OK;
                break;
            }
            if (status != Z_OK && status != Z_STREAM_END)
                return fail(error,
                            QStringLiteral("\"%1\" is not valid gzip data: %2")
                                .arg(gzipPath, QString::fromLatin1(stream.msg ? stream.msg : "data error")));
            // The used part of the buffer: with 65,536 bytes of room and 60,000 left over, 5,536
            // were produced. The limit is tested before they are written.
            const qint64 count = out.size() - stream.avail_out;
            produced += count;
            if (produced > maxSize)
                return fail(
                    error, QStringLiteral("\"%1\" unpacks to more than %2 bytes").arg(gzipPath).arg(maxSize));
            if (output.write(out.constData(), count) != count)
                return fail(error, output.errorString());
        } while (stream.avail_in > 0 || stream.avail_out == 0);
    }
    // A file cut off inside a member ends with Z_OK instead of Z_STREAM_END, and an empty file has
    // no member at all. Both return before the commit.
    if (!sawData || status != Z_STREAM_END)
        return fail(error, QStringLiteral("\"%1\" is not complete gzip data").arg(gzipPath));
    if (!output.commit())
        return fail(error,
                    QStringLiteral("could not write \"%1\": %2").arg(outputPath, output.errorString()));
    return true;
}

namespace {

// Compresses what `read` hands over, chunk by chunk until it hands an empty chunk with `atEnd` set, into
// one gzip member given to `write`. False with `error` when zlib, a read or a write fails.
bool deflateGzip(const std::function<bool(QByteArray* chunk, bool* atEnd)>& read,
                 const std::function<bool(const char* data, qint64 size)>& write, QString* error)
{
    z_stream stream{};
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return fail(error, QStringLiteral("zlib could not start"));
    std::unique_ptr<z_stream, int (*)(z_stream*)> guard(&stream, deflateEnd);
    QByteArray out(chunkSize, Qt::Uninitialized);
    int flush = Z_NO_FLUSH;
    // Runs at least once, so empty input still gives a valid gzip member with no content.
    do {
        QByteArray in;
        bool atEnd = false;
        if (!read(&in, &atEnd))
            return false;
        // `atEnd` may come along with the last data; Z_FINISH then compresses that chunk and
        // writes the trailer.
        flush = atEnd ? Z_FINISH : Z_NO_FLUSH;
        stream.next_in = reinterpret_cast<Bytef*>(in.data());
        stream.avail_in = uInt(in.size());
        // A full output buffer means that more may be pending. It has to be drained before the
        // next round, because `in` and the bytes next_in points to are gone by then.
        do {
            stream.next_out = reinterpret_cast<Bytef*>(out.data());
            stream.avail_out = uInt(out.size());
            if (deflate(&stream, flush) == Z_STREAM_ERROR)
                return fail(error, QStringLiteral("zlib could not compress"));
            if (!write(out.constData(), out.size() - stream.avail_out))
                return false;
        } while (stream.avail_out == 0);
    } while (flush != Z_FINISH);
    return true;
}

} // namespace

bool gzipFile(const QString& path, const QString& gzipPath, QString* error)
{
    QFile input(path);
    if (!input.open(QIODevice::ReadOnly))
        return fail(error, QStringLiteral("could not read \"%1\": %2").arg(path, input.errorString()));
    AtomicFile output(gzipPath);
    if (!output.open(QIODevice::WriteOnly))
        return fail(error, QStringLiteral("could not write \"%1\": %2").arg(gzipPath, output.errorString()));
    const auto read = [&](QByteArray* chunk, bool* atEnd) {
        *chunk = input.read(chunkSize);
        // Tells a failed read from an empty file, which also gives an empty chunk but no error.
        if (chunk->isEmpty() && input.error() != QFile::NoError)
            return fail(error, input.errorString());
        *atEnd = input.atEnd();
        return true;
    };
    const auto write = [&](const char* data, qint64 size) {
        // A short write counts as a failure too; fail() sets the text and makes the result false.
        return output.write(data, size) == size || fail(error, output.errorString());
    };
    if (!deflateGzip(read, write, error))
        return false;
    if (!output.commit())
        return fail(error, QStringLiteral("could not write \"%1\": %2").arg(gzipPath, output.errorString()));
    return true;
}

// The same compression in memory. For 100,000 bytes the reader hands over 65,536 and then 34,464
// with `atEnd` set; for empty data it sets `atEnd` at once.
std::optional<QByteArray> gzipData(const QByteArray& data, QString* error)
{
    qsizetype offset = 0;
    const auto read = [&](QByteArray* chunk, bool* atEnd) {
        *chunk = data.mid(offset, chunkSize);
        offset += chunk->size();
        *atEnd = offset >= data.size();
        return true;
    };
    QByteArray packed;
    const auto write = [&](const char* bytes, qint64 size) {
        packed.append(bytes, size);
        return true;
    };
    if (!deflateGzip(read, write, error))
        return std::nullopt;
    return packed;
}

// Member names are relative to the item's parent, so the zip holds the item under its own name:
// for a folder "docs" with "a/b.txt" the members are "docs/", "docs/a/" and "docs/a/b.txt". Links
// inside the folder are left out, and a link as the item itself is refused.
bool createZip(const QString& itemPath, const QString& zipPath, QString* error)
{
    const QFileInfo item(itemPath);
    if (!item.exists() || isLink(item))
        return fail(error, QStringLiteral("\"%1\" is not a file or folder").arg(itemPath));
    AtomicFile output(zipPath);
    if (!output.open(QIODevice::WriteOnly))
        return fail(error, QStringLiteral("could not write \"%1\": %2").arg(zipPath, output.errorString()));
    // Declared after `output`, so it is freed first and an early return does not leave it writing
    // to a destroyed file.
    Writer writer = newZipWriter(&output, error);
    if (!writer)
        return false;
    const QString name = item.fileName();
    if (!addFileToZip(writer.get(), item, item.isDir() ? name + QLatin1Char('/') : name, error))
        return false;
    if (item.isDir()) {
        const QDir base(item.absolutePath());
        QDirIterator it(itemPath, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            const QFileInfo member = it.fileInfo();
            if (isLink(member))
                continue;
            QString relative = base.relativeFilePath(member.filePath());
            if (member.isDir())
                relative += QLatin1Char('/');
            if (!addFileToZip(writer.get(), member, relative, error))
                return false;
        }
    }
    // The order matters: closing writes the zip's last part into `output`, and the commit then
    // puts the finished file under its name.
    if (!closeWriter(writer.get(), error))
        return false;
    if (!output.commit())
        return fail(error, QStringLiteral("could not write \"%1\": %2").arg(zipPath, output.errorString()));
    return true;
}

std::optional<QByteArray> zipData(const QByteArray& data, const QString& memberName, QString* error)
{
    QByteArray bytes;
    // The buffer writes straight into `bytes`, which is a complete zip only after closeWriter().
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    Writer writer = newZipWriter(&buffer, error);
    if (!writer)
        return std::nullopt;
    Entry entry(archive_entry_new());
    archive_entry_set_pathname_utf8(entry.get(), memberName.toUtf8().constData());
    archive_entry_set_filetype(entry.get(), AE_IFREG);
    archive_entry_set_perm(entry.get(), 0644);
    archive_entry_set_size(entry.get(), data.size());
    // The member is dated now, so zipping the same data at another time can give different bytes.
    archive_entry_set_mtime(entry.get(), QDateTime::currentSecsSinceEpoch(), 0);
    if (archive_write_header(writer.get(), entry.get()) != ARCHIVE_OK ||
        archive_write_data(writer.get(), data.constData(), size_t(data.size())) < 0) {
        fail(error, archiveError(writer.get()));
        return std::nullopt;
    }
    if (!closeWriter(writer.get(), error))
        return std::nullopt;
    return bytes;
}

} // namespace Archive
