#include "platform/KeyedArchiver.h"

#include "platform/AtomicFile.h"
#include "platform/FlatHashMap.h"
#include "platform/LocalTimeOffsets.h"
#include "platform/PagedArray.h"
#include "platform/Processors.h"

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

// Named, not anonymous: a write finished elsewhere keeps its thread in a state declared in the header.
namespace KeyedArchiverFiles {

// Writes pieces of a file, in the order given, on a thread of its own while the caller goes on encoding.
// After the first failed write the rest is dropped; finish() says whether all was written.
class FileWritingThread
{
public:
    explicit FileWritingThread(QIODevice& file)
        : file_(file), atomic_(qobject_cast<AtomicFile*>(&file)), thread_([this] { run(); })
    {}
    ~FileWritingThread() { finish(); }
    void add(QByteArray&& piece)
    {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            pieces_.push_back(std::move(piece));
        }
        changed_.notify_one();
    }
    bool finish()
    {
        endAndThen({});
        if (thread_.joinable())
            thread_.join();
        return written_;
    }
    // No more pieces: once the last is written, `then` runs on this thread with whether all were written.
    void endAndThen(std::function<void(bool)> then)
    {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            if (done_)
                return;
            done_ = true;
            then_ = std::move(then);
        }
        changed_.notify_one();
    }

private:
    void run()
    {
        for (;;) {
            QByteArray piece;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                changed_.wait(lock, [this] { return done_ || !pieces_.empty(); });
                if (pieces_.empty()) {
                    std::function<void(bool)> then = std::move(then_);
                    lock.unlock();
                    if (then)
                        then(written_);
                    return;
                }
                piece = std::move(pieces_.front());
                pieces_.pop_front();
            }
            if (written_ && file_.write(piece) != piece.size())
                written_ = false;
            ArchiveBinaryPlistWriter::reuseBuffer(std::move(piece));
            // While the next pieces are still being encoded, what was written goes to the disk: the sync
            // at the end then waits for the last bytes only, not for the whole file.
            if (written_ && atomic_) {
                bool idle = false;
                {
                    const std::lock_guard<std::mutex> lock(mutex_);
                    idle = pieces_.empty() && !done_;
                }
                if (idle)
                    atomic_->syncWrittenIfMany();
            }
        }
    }

    QIODevice& file_;
    AtomicFile* const atomic_; // synced as it goes, when it is one
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<QByteArray> pieces_;
    bool done_ = false;
    std::function<void(bool)> then_;
    bool written_ = true; // read by others only after the thread has ended
    std::thread thread_;  // last: started once the rest is set up
};

} // namespace KeyedArchiverFiles

using KeyedArchiverFiles::FileWritingThread;

namespace {

// The keys and class names every archive writes again and again; their references are taken once.
enum KeyName {
    Class,
    ClassName,
    Classes,
    Time,
    Exponent,
    Length,
    Negative,
    Compact,
    MantissaByteOrder,
    Mantissa,
    Objects,
    Keys,
    String,
    Data,
    KeyCount
};
constexpr QLatin1StringView kKeyNames[KeyCount] = {
    QLatin1StringView("$class"),      QLatin1StringView("$classname"),  QLatin1StringView("$classes"),
    QLatin1StringView("NS.time"),     QLatin1StringView("NS.exponent"), QLatin1StringView("NS.length"),
    QLatin1StringView("NS.negative"), QLatin1StringView("NS.compact"),  QLatin1StringView("NS.mantissa.bo"),
    QLatin1StringView("NS.mantissa"), QLatin1StringView("NS.objects"),  QLatin1StringView("NS.keys"),
    QLatin1StringView("NS.string"),   QLatin1StringView("NS.data")};

enum FoundationClass { MutableString, MutableData, Null, Date, DecimalNumber, FoundationCount };
constexpr QLatin1StringView kFoundationNames[FoundationCount] = {
    QLatin1StringView("NSMutableString"), QLatin1StringView("NSMutableData"), QLatin1StringView("NSNull"),
    QLatin1StringView("NSDate"), QLatin1StringView("NSDecimalNumber")};

constexpr uint32_t kNoKey = ~0u;

uint64_t doubleBits(double d)
{
    uint64_t bits = 0;
    memcpy(&bits, &d, sizeof bits);
    return bits;
}

QStringList chainFor(const QString& name)
{
    if (name == QLatin1String("NSDecimalNumber"))
        return {name, QStringLiteral("NSNumber"), QStringLiteral("NSValue"), QStringLiteral("NSObject")};
    if (name.startsWith(QLatin1String("NSMutable")))
        return {name, QStringLiteral("NS") + name.mid(9), QStringLiteral("NSObject")};
    return {name, QStringLiteral("NSObject")};
}

// Decimals are shared by the form they are written in: mantissa, exponent and sign of the compacted value
// (every not-a-number is one value). Nearly all fit one 64-bit key.
struct DecimalKey
{
    Decimal::Mantissa mantissa = 0;
    int exponent = 0;
    bool negative = false;
    bool nan = false;
    bool operator==(const DecimalKey&) const = default;
    // 53 bits of mantissa, 9 of exponent, the sign and not-a-number.
    bool isSmall() const
    {
        return mantissa < Decimal::Mantissa(1) << 53 && exponent >= -256 && exponent < 256;
    }
    uint64_t small() const
    {
        return uint64_t(mantissa) << 11 | uint64_t(exponent + 256) << 2 | uint64_t(negative) << 1 |
               uint64_t(nan);
    }
};

// The bytes of Decimal::archiveMantissa() without allocating them for every decimal.
struct MantissaBytes
{
    char bytes[16];
    operator QByteArrayView() const { return QByteArrayView(bytes, sizeof bytes); }
};

MantissaBytes mantissaBytes(const Decimal& d)
{
    MantissaBytes m;
    const Decimal::Mantissa mantissa = d.isNaN() ? 0 : d.mantissa();
    qToLittleEndian(uint64_t(mantissa), m.bytes);
    qToLittleEndian(uint64_t(mantissa >> 64), m.bytes + 8);
    Q_ASSERT(QByteArrayView(m) == d.archiveMantissa());
    return m;
}

// Decimal::archiveLength() from the highest set bit: the 16-bit words of the mantissa up to its last
// non-zero one.
int archiveLengthOf(const Decimal& d)
{
    if (d.isNaN())
        return 0;
    const auto high = uint64_t(d.mantissa() >> 64);
    const auto low = uint64_t(d.mantissa());
    const int bits = high ? 128 - std::countl_zero(high) : 64 - std::countl_zero(low);
    const int length = (bits + 15) / 16;
    Q_ASSERT(length == d.archiveLength());
    return length;
}

// A large collection's members are alike (a binder's payments, a list of records): the tables of values
// written once are made as large as the first few members promise for all of them, at once, instead of
// growing step by step (each step moves every entry into freshly faulted memory).
constexpr size_t kLargeCollection = 1024;
constexpr size_t kSampledMembers = 64;

size_t promised(size_t now, size_t before, size_t members)
{
    return now + (now - before) * (members - kSampledMembers) / kSampledMembers;
}

struct DecimalKeyHash
{
    uint64_t operator()(const DecimalKey& k, uint64_t seed) const
    {
        return FlatHash::mix(k.small() ^ seed, uint64_t(k.mantissa >> 53));
    }
};

} // namespace

struct KeyedArchiver::Tables
{
    // Collections and stored objects are known again by their address, so each one keyed stays alive until
    // the archive is written: records hand over collections built for the occasion, and a freed one's
    // address would otherwise come back for the next and be written as a reference to the first. So values
    // built for the occasion are written by value, shared ones once.
    FlatHashMap<const void*, uint32_t> byIdentity;
    std::vector<ArchiveValue> keyed;
    std::vector<std::vector<ArchiveValue>> keyedByParts; // what joined parts keyed, kept the same way
    FlatHashMap<QString, uint32_t> classes;
    // The writer writes each text, integer, real and boolean once, so its reference stands for the value:
    // the UID of each plain value by that reference (0: none yet), and of each mutable text by its text's.
    PagedArray<uint32_t> plainByRef;
    PagedArray<uint32_t> mutableTextByRef;
    FlatHashMap<uint32_t, uint32_t> parentRefs[2]; // a part's UIDs of its parent's plain and mutable texts
    FlatHashMap<uint64_t, uint32_t> dates;
    LocalTimeOffsets localTimes; // one zone look-up per day of the records' local-time dates
    FlatHashMap<uint64_t, uint32_t> decimals;
    FlatHashMap<DecimalKey, uint32_t, DecimalKeyHash> wideDecimals;
    // A decimal object's dictionary has the same keys, class and constants in every decimal, and amounts
    // take few exponents and lengths: once the general path has written one, later decimals of a 64-bit
    // mantissa whose exponent and length it met are written from these references (the same objects, in
    // the same order, as the general path writes, since each of them stands for a value written before).
    struct DecimalLayout
    {
        static constexpr int kExponents = 64; // -32 to 31
        bool ready = false;
        uint32_t classUid = 0; // the reference of the UID of the class
        uint32_t compact = 0;
        uint32_t byteOrder = 0;
        uint32_t negative[2] = {kNoKey, kNoKey};
        uint32_t lengths[5] = {kNoKey, kNoKey, kNoKey, kNoKey, kNoKey}; // of 1 to 4 16-bit words
        uint32_t exponents[kExponents];
        // The dictionary as written, its references in 4 bytes: the marker, the 7 keys, then the 7 values,
        // of which the exponent's, the length's, the sign's and the mantissa's change.
        static constexpr size_t kDictionaryBytes = 1 + 2 * 7 * 4;
        static constexpr size_t kValueAt = 1 + 7 * 4;
        static constexpr uint32_t kDataBytes = 3 + 16; // a 16-byte data object
        char image[kDictionaryBytes];
        DecimalLayout() { std::fill(std::begin(exponents), std::end(exponents), kNoKey); }
    } decimalLayout;
    // Records share many texts, by implicit sharing (an account, a file name read once) or as literals (a
    // currency, a bank): a text met again at the same place is known by that place, without hashing it or
    // looking it up among the written ones. A text of its own heap block is held by the slot, so that the
    // block can neither be freed nor changed while the slot names it: the place alone tells. Texts on data
    // they do not own (literals, raw data) are compared with the slot's own copy, since raw data may be
    // freed and other texts come where it lay.
    struct SharedText
    {
        const QChar* place = nullptr;
        qsizetype size = -1;
        bool held = false; // `text` holds the block at `place`; else it is a copy of the characters
        QString text;
        uint32_t uid = 0;
    };
    SharedText sharedTexts[256];
    // Texts of their own heap block written the first time, by place, for a moment: a record's text is often
    // written again right after it (an index key that is the record's own identifier, sharing its
    // characters). Held, as above; an entry is overwritten by the next text that comes to its place.
    struct FreshText
    {
        const QChar* place = nullptr;
        qsizetype size = -1;
        QString text;
        uint32_t uid = 0;
    };
    FreshText freshTexts[32];
    // The references of the keys of each KeyList met, by its serial (kNoKey: not written yet).
    std::vector<std::vector<uint32_t>> listKeys;
    size_t lastList = ~size_t(0); // the serial of the list of the last key put, and its references
    uint32_t* lastListKeys = nullptr;
    uint32_t null = 0;
    uint32_t keys[KeyCount];
    uint32_t foundation[FoundationCount] = {};
    // The entries of the stored objects being encoded, one per nesting level, kept for the next object.
    std::vector<std::vector<Entry>> frames;
    std::vector<uint64_t> frameKeyBits; // bit (key reference % 64) of each key in the frame
    size_t openFrames = 0;
    // Records gathered on other threads name their keys by each thread's own texts: room for the keys of
    // several threads, so that they do not keep pushing each other out.
    KeyCacheSlot keyCache[512];
    // Collections built by hand come by the hundred thousand, nearly all of one class: its name (held, so
    // that its text cannot be freed and another take its place) and UID, and room for their references.
    QString lastCollectionClass;
    uint64_t lastCollectionClassUid = 0;
    QString lastObjectClass; // the class of the last stored object, and its UID
    uint64_t lastObjectClassUid = 0;
    std::vector<uint32_t> collectionRefs;

    Tables() { std::fill(std::begin(keys), std::end(keys), kNoKey); }
};

KeyedArchiver::KeyedArchiver()
    : writer_(std::make_unique<ArchiveBinaryPlistWriter>(4, 1 << 16)), tables_(std::make_unique<Tables>())
{}

KeyedArchiver::KeyedArchiver(const KeyedArchiver& parent, size_t bytes)
    : writer_(std::make_unique<ArchiveBinaryPlistWriter>(*parent.writer_, parent.nextUid(), bytes)),
      tables_(std::make_unique<Tables>()), parent_(&parent), firstOwnUid_(parent.nextUid()),
      firstOwnRef_(parent.writer_->objectCount()), depth_(parent.depth_), maxDepth_(parent.maxDepth_),
      failed_(parent.failed_), error_(parent.error_)
{
    // The parent's keys and foundation classes are its objects: found, never written again.
    std::copy(std::begin(parent.tables_->keys), std::end(parent.tables_->keys), std::begin(tables_->keys));
    std::copy(std::begin(parent.tables_->foundation), std::end(parent.tables_->foundation),
              std::begin(tables_->foundation));
}

KeyedArchiver::~KeyedArchiver() = default;

std::vector<std::unique_ptr<KeyedArchiver>> KeyedArchiver::parts(size_t count, size_t bytesEach) const
{
    Q_ASSERT(!parent_); // parts of parts are not joined
    std::vector<std::unique_ptr<KeyedArchiver>> made;
    made.reserve(count);
    for (size_t i = 0; i < count; ++i)
        made.push_back(std::unique_ptr<KeyedArchiver>(new KeyedArchiver(*this, bytesEach)));
    return made;
}

void KeyedArchiver::joinParts(std::vector<std::unique_ptr<KeyedArchiver>>& parts)
{
    uint64_t uids = nextUid();
    uint64_t refs = writer_->objectCount();
    std::vector<const ArchiveBinaryPlistWriter*> writers;
    std::vector<uint64_t> firstUids;
    for (const auto& part : parts) {
        Q_ASSERT(part->parent_ == this);
        if (part->failed_)
            fail(part->error_);
        writers.push_back(part->writer_.get());
        firstUids.push_back(uids);
        uids += part->objects_.size();
        refs += part->writer_->objectCount() - part->firstOwnRef_;
    }
    // UIDs and references are written in 4 bytes.
    if (uids > UINT32_MAX || refs > UINT32_MAX)
        fail(QStringLiteral("The objects to archive are too many for one archive."));
    if (failed_)
        return;
    const std::vector<ArchiveBinaryPlistWriter::PartPlace> places = writer_->reserveParts(writers, firstUids);
    const size_t firstObject = objects_.size();
    objects_.resize(objects_.size() + size_t(uids - nextUid()));
    runConcurrently(parts.size(), [&](size_t k) {
        KeyedArchiver& part = *parts[k];
        writer_->takePart(*part.writer_, places[k]);
        const uint32_t refShift = places[k].firstRef - part.firstOwnRef_;
        uint32_t* to = objects_.data() + firstObject + (firstUids[k] - firstUids.front());
        for (const uint32_t ref : part.objects_)
            *to++ = ref >= part.firstOwnRef_ ? ref + refShift : ref;
    });
    for (size_t k = 0; k < parts.size(); ++k) {
        KeyedArchiver& part = *parts[k];
        part.uidShift_ = firstUids[k] - part.firstOwnUid_;
        // What the part encoded stays alive with the archive, as what this archiver encoded does.
        tables_->keyedByParts.push_back(std::move(part.tables_->keyed));
    }
    if (handOut_)
        writer_->handOverJoined(handOut_);
}

void KeyedArchiver::shareReferences(std::span<const uint64_t> uids)
{
    for (const uint64_t uid : uids)
        writer_->uid(uid);
}

unsigned KeyedArchiver::encodingThreads()
{
    // One processor is left to the thread that writes the file meanwhile.
    const int usable = usableProcessorCount();
    return unsigned(usable >= 4 ? usable - 1 : usable);
}

void KeyedArchiver::runConcurrently(size_t count, const std::function<void(size_t)>& work, unsigned threads)
{
    if (threads == 0)
        threads = encodingThreads();
    threads = unsigned(std::min<size_t>(threads, count));
    std::atomic<size_t> next{0};
    const auto run = [&] {
        for (size_t i = next++; i < count; i = next++)
            work(i);
    };
    std::vector<std::thread> helpers;
    for (unsigned t = 1; t < threads; ++t)
        helpers.emplace_back(run);
    run();
    for (std::thread& helper : helpers)
        helper.join();
}

bool KeyedArchiver::archive(const ArchiveValue& root, QString* error, int maxDepth,
                            const std::function<bool(ArchiveBinaryPlistWriter&, uint32_t)>& finish,
                            const std::function<void(QByteArray&&)>& handOut)
{
    if (root.isNil()) {
        if (error)
            *error = QStringLiteral("There is no object to archive.");
        return false;
    }
    KeyedArchiver archiver;
    archiver.maxDepth_ = maxDepth;
    archiver.handOut_ = handOut;
    archiver.objects_.push_back(archiver.writer_->string(u"$null"));
    const uint64_t rootUid = archiver.reference(root);
    if (archiver.failed_) {
        if (error)
            *error = archiver.error_;
        return false;
    }
    ArchiveBinaryPlistWriter& w = *archiver.writer_;
    const uint32_t objects = w.array(archiver.objects_);
    const Entry top[] = {{w.string(u"root"), w.uid(rootUid)}};
    const uint32_t topRef = w.dictionary(top);
    const Entry plist[] = {
        {w.string(u"$version"), w.integer(100000)},
        {w.string(u"$archiver"), w.string(u"NSKeyedArchiver")},
        {w.string(u"$top"), topRef},
        {w.string(u"$objects"), objects},
    };
    return finish(w, w.dictionary(plist));
}

QByteArray KeyedArchiver::archivedDataWithRootObject(const ArchiveValue& root, QString* error, int maxDepth)
{
    QByteArray data;
    archive(root, error, maxDepth, [&](ArchiveBinaryPlistWriter& w, uint32_t top) {
        data = w.finish(top);
        return true;
    });
    return data;
}

bool KeyedArchiver::archiveRootObjectToFile(const ArchiveValue& root, const QString& path, QString* error)
{
    if (root.isNil())
        return archive(root, error, 0, nullptr);
    AtomicFile file(path);
    const auto fileFailed = [&] {
        if (error)
            *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        file.cancelWriting();
        return false;
    };
    if (!file.open(QIODevice::WriteOnly))
        return fileFailed();
    // What is final is written while the rest is encoded: a large archive is neither copied into one block
    // nor written only at the end.
    FileWritingThread writing(file);
    const auto take = [&](QByteArray&& piece) { writing.add(std::move(piece)); };
    const bool encoded = archive(
        root, error, 2000,
        [&](ArchiveBinaryPlistWriter& w, uint32_t top) {
            w.finish(top, take);
            return true;
        },
        take);
    const bool written = writing.finish();
    if (!encoded) {
        file.cancelWriting();
        return false;
    }
    if (!written || !file.commit())
        return fileFailed();
    return true;
}

// --- Finished on another thread -------------------------------------------------------------------------

struct FinishingArchiveWrite::State
{
    explicit State(const QString& path) : file(path) {}
    AtomicFile file;
    std::unique_ptr<FileWritingThread> writing;
    std::thread encoding; // of a copy archived elsewhere; it hands the end of the file to `writing`
    // Set on the writing thread before it ends; read by others only once it has been joined.
    bool succeeded = false;
    QString error;
};

FinishingArchiveWrite::FinishingArchiveWrite(std::unique_ptr<State> state) : d_(std::move(state)) {}

FinishingArchiveWrite::~FinishingArchiveWrite()
{
    wait();
}

bool FinishingArchiveWrite::wait(QString* error)
{
    if (d_->encoding.joinable())
        d_->encoding.join();
    if (d_->writing) {
        d_->writing->finish();
        d_->writing.reset();
    }
    if (!d_->succeeded && error)
        *error = d_->error;
    return d_->succeeded;
}

std::unique_ptr<FinishingArchiveWrite> KeyedArchiver::archiveRootObjectToFileFinishingElsewhere(
    const ArchiveValue& root, const QString& path, std::function<void(bool, const QString&)> finished,
    QString* error)
{
    if (root.isNil()) {
        archive(root, error, 0, nullptr);
        return nullptr;
    }
    auto state = std::make_unique<FinishingArchiveWrite::State>(path);
    AtomicFile& file = state->file;
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        file.cancelWriting();
        return nullptr;
    }
    state->writing = std::make_unique<FileWritingThread>(file);
    FileWritingThread& writing = *state->writing;
    const auto take = [&](QByteArray&& piece) { writing.add(std::move(piece)); };
    const bool encoded = archive(
        root, error, 2000,
        [&](ArchiveBinaryPlistWriter& w, uint32_t top) {
            w.finish(top, take);
            return true;
        },
        take);
    if (!encoded) {
        writing.finish();
        file.cancelWriting();
        return nullptr;
    }
    // From here on the state belongs to the writing thread until it ends: the flush and the rename (which
    // the file's fsync makes the long part) happen there, the outcome kept for wait().
    FinishingArchiveWrite::State* shared = state.get();
    writing.endAndThen([shared, path, finished = std::move(finished)](bool written) {
        if (written && shared->file.commit()) {
            shared->succeeded = true;
        } else {
            shared->error = QStringLiteral("%1: %2").arg(path, shared->file.errorString());
            shared->file.cancelWriting();
        }
        if (finished)
            finished(shared->succeeded, shared->error);
    });
    return std::unique_ptr<FinishingArchiveWrite>(new FinishingArchiveWrite(std::move(state)));
}

std::unique_ptr<FinishingArchiveWrite> KeyedArchiver::archiveSnapshotToFileElsewhere(
    ArchiveValue snapshot, const QString& path, std::function<void(bool, const QString&)> finished,
    QString* error)
{
    if (snapshot.isNil()) {
        archive(snapshot, error, 0, nullptr);
        return nullptr;
    }
    auto state = std::make_unique<FinishingArchiveWrite::State>(path);
    AtomicFile& file = state->file;
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        file.cancelWriting();
        return nullptr;
    }
    state->writing = std::make_unique<FileWritingThread>(file);
    FinishingArchiveWrite::State* shared = state.get();
    try {
        // The copy goes with the thread and is freed there: a large graph's copy takes a while to free too.
        shared->encoding = std::thread([shared, snapshot = std::move(snapshot), path,
                                        finished = std::move(finished)]() mutable {
            FileWritingThread& writing = *shared->writing;
            const auto take = [&](QByteArray&& piece) { writing.add(std::move(piece)); };
            QString reason;
            const bool encoded = archive(
                snapshot, &reason, 2000,
                [&](ArchiveBinaryPlistWriter& w, uint32_t top) {
                    w.finish(top, take);
                    return true;
                },
                take);
            snapshot = ArchiveValue();
            writing.endAndThen([shared, encoded, reason, path, finished = std::move(finished)](bool written) {
                if (encoded && written && shared->file.commit()) {
                    shared->succeeded = true;
                } else {
                    shared->error = encoded ? QStringLiteral("%1: %2").arg(path, shared->file.errorString())
                                            : reason;
                    shared->file.cancelWriting();
                }
                if (finished)
                    finished(shared->succeeded, shared->error);
            });
        });
    } catch (const std::system_error& e) {
        state->writing->finish();
        file.cancelWriting();
        if (error)
            *error = QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(e.what()));
        return nullptr;
    }
    return std::unique_ptr<FinishingArchiveWrite>(new FinishingArchiveWrite(std::move(state)));
}

void KeyedArchiver::fail(const QString& message)
{
    if (!failed_)
        error_ = message;
    failed_ = true;
}

uint64_t KeyedArchiver::newObject()
{
    objects_.push_back(0);
    return firstOwnUid_ + objects_.size() - 1;
}

uint32_t KeyedArchiver::key(int which)
{
    uint32_t& ref = tables_->keys[which];
    if (ref == kNoKey)
        ref = writer_->string(kKeyNames[which]);
    return ref;
}

uint64_t KeyedArchiver::classReference(const QString& name, const ArchiveObject* object)
{
    if (parent_) {
        if (const uint32_t* uid = parent_->tables_->classes.find(name))
            return *uid;
    }
    if (const uint32_t* uid = tables_->classes.find(name))
        return *uid;
    const QStringList chain = object ? object->archiveClassChain() : chainFor(name);
    std::vector<uint32_t> names;
    names.reserve(size_t(chain.size()));
    for (const QString& c : chain)
        names.push_back(writer_->string(c));
    const uint64_t uid = newObject();
    const Entry description[] = {{key(ClassName), writer_->string(name)},
                                 {key(Classes), writer_->array(names)}};
    setObject(uid, writer_->dictionary(description));
    tables_->classes.insert(name, uint32_t(uid));
    return uid;
}

uint64_t KeyedArchiver::foundationClass(int which)
{
    uint32_t& uid = tables_->foundation[which];
    if (uid == 0)
        uid = uint32_t(classReference(QString(kFoundationNames[which]), nullptr));
    return uid;
}

// A dictionary of "$class" and `keys`, of one of the foundation classes or else of the class `name`.
uint32_t KeyedArchiver::foundationObject(int which, const QString& name, std::initializer_list<Entry> keys)
{
    Entry entries[8];
    Q_ASSERT(keys.size() < std::size(entries));
    const uint32_t classKey = key(Class);
    entries[0] = {classKey,
                  writer_->uid(which >= 0 ? foundationClass(which) : classReference(name, nullptr))};
    std::copy(keys.begin(), keys.end(), entries + 1);
    return writer_->dictionary(std::span<const Entry>(entries, keys.size() + 1));
}

uint32_t KeyedArchiver::references(const std::vector<ArchiveValue>& values)
{
    std::vector<uint32_t> refs;
    refs.reserve(values.size());
    const bool sized = values.size() >= kLargeCollection;
    const Tables& t = *tables_;
    const auto counts = writer_->valueCounts();
    const size_t objects = objects_.size(), identities = t.byIdentity.size(), dates = t.dates.size(),
                 decimals = t.decimals.size();
    for (const ArchiveValue& v : values) {
        refs.push_back(writer_->uid(reference(v)));
        if (sized && refs.size() == kSampledMembers)
            sizeTablesFor(values.size(), counts, objects, identities, dates, decimals);
    }
    return writer_->array(refs);
}

void KeyedArchiver::sizeTablesFor(size_t members, const ArchiveBinaryPlistWriter::ValueCounts& counts,
                                  size_t objects, size_t identities, size_t dates, size_t decimals)
{
    // Room only: what is written stays the same.
    Tables& t = *tables_;
    const auto now = writer_->valueCounts();
    writer_->reserveValues({promised(now.texts, counts.texts, members),
                            promised(now.integers, counts.integers, members),
                            promised(now.reals, counts.reals, members)});
    objects_.reserve(promised(objects_.size(), objects, members));
    t.byIdentity.reserve(promised(t.byIdentity.size(), identities, members));
    t.keyed.reserve(promised(t.keyed.size(), identities, members));
    t.dates.reserve(promised(t.dates.size(), dates, members));
    t.decimals.reserve(promised(t.decimals.size(), decimals, members));
}

// The UID slot of the value written as object `written` (0: none yet). A part keeps the UIDs of its own
// values by their references from its first one on, and those of the parent's values that the parent gave
// no UID aside; the parent's UIDs are taken as they are.
uint32_t& KeyedArchiver::uidByRef(int table, uint32_t written)
{
    PagedArray<uint32_t>& own = table == 0 ? tables_->plainByRef : tables_->mutableTextByRef;
    if (written >= firstOwnRef_)
        return own.grownTo(written - firstOwnRef_);
    const Tables& parent = *parent_->tables_;
    const PagedArray<uint32_t>& theirs = table == 0 ? parent.plainByRef : parent.mutableTextByRef;
    uint32_t& slot = *tables_->parentRefs[table].insert(written, 0).first;
    if (slot == 0 && written < theirs.size())
        slot = theirs[written];
    return slot;
}

uint64_t KeyedArchiver::plainReference(uint32_t written)
{
    // A value the parent wrote and gave a UID (the values every part shares) is taken as it is, without
    // filing it among the part's own.
    if (written < firstOwnRef_) {
        const PagedArray<uint32_t>& theirs = parent_->tables_->plainByRef;
        if (written < theirs.size() && theirs[written] != 0)
            return theirs[written];
    }
    uint32_t& uid = uidByRef(0, written);
    if (uid == 0) {
        uid = uint32_t(newObject());
        setObject(uid, written);
    }
    return uid;
}

uint64_t KeyedArchiver::textReference(const QString& text, bool isMutable)
{
    if (!isMutable) {
        const QChar* place = text.constData();
        const uint64_t placeHash = reinterpret_cast<uintptr_t>(place) * 0x9E3779B97F4A7C15ull;
        Tables::SharedText& slot =
            tables_->sharedTexts[placeHash >> 56 & (std::size(tables_->sharedTexts) - 1)];
        if (slot.place == place && slot.size == text.size() &&
            (slot.held || memcmp(slot.text.constData(), place, size_t(text.size()) * sizeof(QChar)) == 0))
            return slot.uid;
        const bool held = text.data_ptr().isMutable();
        Tables::FreshText& fresh = tables_->freshTexts[placeHash >> 59];
        uint32_t uid = 0;
        bool again = false;
        if (held && fresh.place == place && fresh.size == text.size()) {
            uid = fresh.uid;
            again = true;
        } else {
            const uint32_t objectsBefore = writer_->objectCount();
            const uint32_t written = writer_->string(text);
            uid = uint32_t(plainReference(written));
            again = written < objectsBefore;
            if (!again && held) {
                fresh.text = text;
                fresh.place = place;
                fresh.size = text.size();
                fresh.uid = uid;
            }
        }
        // A text met the second time is likely shared by many records; one met the first time is taken as
        // one of a kind, so that unique texts do not pay for a slot.
        if (again) {
            slot.held = held;
            slot.text = held ? text : QString(place, text.size());
            slot.place = place;
            slot.size = text.size();
            slot.uid = uid;
        }
        return uid;
    }
    const uint32_t textKey = key(String);
    const uint32_t written = writer_->string(text);
    uint32_t& uid = uidByRef(1, written);
    if (uid == 0) {
        uid = uint32_t(newObject());
        const uint32_t object = foundationObject(MutableString, QString(), {{textKey, written}});
        setObject(uid, object);
    }
    return uid;
}

uint64_t KeyedArchiver::dateReference(double secondsSince2001)
{
    if (parent_) {
        if (const uint32_t* uid = parent_->tables_->dates.find(doubleBits(secondsSince2001)))
            return *uid;
    }
    const auto [found, inserted] = tables_->dates.insert(doubleBits(secondsSince2001), nextUid());
    const uint64_t uid = *found;
    if (inserted) {
        newObject();
        const Entry time{key(Time), writer_->real(secondsSince2001)};
        const uint32_t object = foundationObject(Date, QString(), {time});
        setObject(uid, object);
    }
    return uid;
}

uint64_t KeyedArchiver::decimalReference(const Decimal& value)
{
    // Amounts have 64-bit mantissas: their compacted form is found with 64-bit division, and a decimal
    // written before is known again without compacting it.
    if (!value.isNaN() && value.mantissa() != 0 && value.mantissa() >> 64 == 0) {
        auto mantissa = uint64_t(value.mantissa());
        int exponent = value.exponent();
        while (mantissa % 10 == 0 && exponent < Decimal::maxExponent) {
            mantissa /= 10;
            ++exponent;
        }
        const DecimalKey k{mantissa, exponent, value.isNegative(), false};
        if (k.isSmall()) {
            if (parent_) {
                if (const uint32_t* uid = parent_->tables_->decimals.find(k.small()))
                    return *uid;
            }
            const auto [found, inserted] = tables_->decimals.insert(k.small(), nextUid());
            if (!inserted)
                return *found;
            if (const uint64_t uid = writtenFromLayout(mantissa, exponent, value.isNegative()))
                return uid;
            // Written the general way below, under the UID just kept for it.
        }
    }
    const Decimal d = value.compacted();
    const DecimalKey k = d.isNaN() ? DecimalKey{0, 0, false, true}
                                   : DecimalKey{d.mantissa(), d.exponent(), d.isNegative(), false};
    if (parent_) {
        const Tables& parent = *parent_->tables_;
        if (const uint32_t* uid = k.isSmall() ? parent.decimals.find(k.small()) : parent.wideDecimals.find(k))
            return *uid;
    }
    const uint32_t next = nextUid();
    const auto [found, inserted] =
        k.isSmall() ? tables_->decimals.insert(k.small(), next) : tables_->wideDecimals.insert(k, next);
    const uint64_t uid = *found;
    if (inserted || uid == next) {
        newObject();
        ArchiveBinaryPlistWriter& w = *writer_;
        const int length = archiveLengthOf(d);
        const bool negative = d.isNaN() || d.isNegative();
        const Entry keys[] = {
            {key(Exponent), w.integer(d.exponent())}, {key(Length), w.integer(length)},
            {key(Negative), w.boolean(negative)},     {key(Compact), w.boolean(true)},
            {key(MantissaByteOrder), w.integer(1)},   {key(Mantissa), w.data(mantissaBytes(d))}};
        const uint32_t object = foundationObject(DecimalNumber, QString(),
                                                 {keys[0], keys[1], keys[2], keys[3], keys[4], keys[5]});
        setObject(uid, object);
        // What this decimal wrote stands for the same values in every later one.
        Tables::DecimalLayout& layout = tables_->decimalLayout;
        layout.classUid = w.uid(foundationClass(DecimalNumber));
        layout.compact = keys[3].second;
        layout.byteOrder = keys[4].second;
        layout.negative[negative] = keys[2].second;
        if (length <= 4)
            layout.lengths[length] = keys[1].second;
        if (const int e = d.exponent() + Tables::DecimalLayout::kExponents / 2;
            e >= 0 && e < Tables::DecimalLayout::kExponents)
            layout.exponents[e] = keys[0].second;
        layout.ready = w.referenceSize() == 4;
        char* p = layout.image;
        *p++ = char(0xD7);
        for (const Entry& e :
             {Entry{key(Class), layout.classUid}, keys[0], keys[1], keys[2], keys[3], keys[4], keys[5]}) {
            qToBigEndian(e.first, p);
            qToBigEndian(e.second, p + 7 * 4);
            p += 4;
        }
    }
    return uid;
}

uint64_t KeyedArchiver::writtenFromLayout(uint64_t mantissa, int exponent, bool negative)
{
    const Tables::DecimalLayout& layout = tables_->decimalLayout;
    const int length = (64 - std::countl_zero(mantissa) + 15) / 16;
    const int e = exponent + Tables::DecimalLayout::kExponents / 2;
    if (!layout.ready || e < 0 || e >= Tables::DecimalLayout::kExponents || layout.exponents[e] == kNoKey ||
        layout.lengths[length] == kNoKey || layout.negative[negative] == kNoKey)
        return 0;
    const uint64_t uid = newObject();
    // The mantissa's data, then the dictionary, as data() and dictionary() write them.
    static constexpr uint32_t sizes[] = {Tables::DecimalLayout::kDataBytes,
                                         Tables::DecimalLayout::kDictionaryBytes};
    uint32_t data = 0;
    char* p = writer_->objectsInPlace(sizes, &data);
    p[0] = char(0x4F);
    p[1] = char(0x10);
    p[2] = char(16);
    qToLittleEndian(mantissa, p + 3);
    memset(p + 11, 0, 8);
    p += Tables::DecimalLayout::kDataBytes;
    memcpy(p, layout.image, sizeof layout.image);
    char* values = p + Tables::DecimalLayout::kValueAt;
    qToBigEndian(layout.exponents[e], values + 1 * 4);
    qToBigEndian(layout.lengths[length], values + 2 * 4);
    qToBigEndian(layout.negative[negative], values + 3 * 4);
    qToBigEndian(data, values + 6 * 4);
    setObject(uid, data + 1);
    return uid;
}

uint64_t KeyedArchiver::reference(const ArchiveValue& value)
{
    if (failed_)
        return 0;
    if (snapshot_) {
        fail(QStringLiteral("A graph encoded by references cannot be copied for another thread."));
        return 0;
    }
    // Plain values are stored in "$objects" as themselves and written once per value.
    ArchiveBinaryPlistWriter& w = *writer_;
    switch (value.kind()) {
    case ArchiveValue::Kind::Nil:
        return 0;
    case ArchiveValue::Kind::String:
        return textReference(value.toString(), value.isMutable());
    case ArchiveValue::Kind::Integer:
        return plainReference(w.integer(value.toInt64()));
    case ArchiveValue::Kind::Real:
        return plainReference(w.real(value.toDouble()));
    case ArchiveValue::Kind::Boolean:
        return plainReference(w.boolean(value.toBool()));
    case ArchiveValue::Kind::Data: {
        const uint64_t uid = newObject();
        uint32_t written = 0;
        if (value.isMutable()) {
            const Entry bytes{key(Data), w.data(value.toData())};
            written = foundationObject(MutableData, QString(), {bytes});
        } else {
            written = w.data(value.toData());
        }
        setObject(uid, written);
        return uid;
    }
    case ArchiveValue::Kind::Null:
        if (parent_ && parent_->tables_->null != 0)
            return parent_->tables_->null;
        if (tables_->null == 0) {
            tables_->null = uint32_t(newObject());
            const uint32_t object = foundationObject(Null, QString(), {});
            setObject(tables_->null, object);
        }
        return tables_->null;
    case ArchiveValue::Kind::Date:
        return dateReference(value.toDate().secondsSince2001);
    case ArchiveValue::Kind::Decimal:
        return decimalReference(*value.toDecimal());
    case ArchiveValue::Kind::Array:
    case ArchiveValue::Kind::Set:
    case ArchiveValue::Kind::Dictionary:
    case ArchiveValue::Kind::Object:
        return encodeShared(value, value.sharedIdentity());
    }
    return 0;
}

uint64_t KeyedArchiver::encodeShared(const ArchiveValue& value, const void* identity)
{
    if (parent_) {
        if (const uint32_t* uid = parent_->tables_->byIdentity.find(identity))
            return *uid;
    }
    if (const uint32_t* uid = tables_->byIdentity.find(identity))
        return *uid;
    if (depth_ >= maxDepth_) {
        fail(QStringLiteral("The objects to archive nest deeper than %1 levels.").arg(maxDepth_));
        return 0;
    }
    // The UID is taken before the contents are encoded, so a reference back to this object finds it.
    const uint64_t uid = newObject();
    tables_->byIdentity.insert(identity, uint32_t(uid));
    tables_->keyed.push_back(value);
    ++depth_;
    uint32_t written = 0;
    if (const auto object = value.toObject()) {
        Tables& t = *tables_;
        if (t.openFrames == t.frames.size()) {
            t.frames.emplace_back().reserve(24);
            t.frameKeyBits.push_back(0);
        }
        const size_t level = t.openFrames++;
        t.frames[level].clear();
        // Stored objects come in runs of one class (the records of a store): its UID is kept for the next.
        const QString className = object->archiveClassName();
        if (t.lastObjectClassUid == 0 || className != t.lastObjectClass) {
            t.lastObjectClassUid = classReference(className, object.get());
            t.lastObjectClass = className;
        }
        const uint32_t classRef = writer_->uid(t.lastObjectClassUid);
        t.frames[level].emplace_back(key(Class), classRef);
        t.frameKeyBits[level] = uint64_t(1) << (key(Class) % 64);
        object->encodeWithCoder(*this);
        written = writer_->dictionary(t.frames[level]); // frames may have moved while encoding
        --t.openFrames;
    } else if (const auto dictionary = value.toDictionary()) {
        std::vector<uint32_t> refs;
        refs.reserve(dictionary->entries.size());
        for (const auto& entry : dictionary->entries)
            refs.push_back(writer_->uid(reference(entry.first)));
        const uint32_t keyRefs = writer_->array(refs);
        refs.clear();
        for (const auto& entry : dictionary->entries)
            refs.push_back(writer_->uid(reference(entry.second)));
        const uint32_t valueRefs = writer_->array(refs);
        const Entry keys{key(Keys), keyRefs};
        const Entry objects{key(Objects), valueRefs};
        written = foundationObject(-1, value.archiveClassName(), {keys, objects});
    } else {
        const uint32_t refs = references(value.elements());
        const Entry objects{key(Objects), refs};
        written = foundationObject(-1, value.archiveClassName(), {objects});
    }
    --depth_;
    setObject(uid, written);
    return uid;
}

void KeyedArchiver::expectRecords(size_t records)
{
    if (snapshot_) {
        reserveSnapshot(records);
        encodeLater([records](KeyedArchiver& later) { later.expectRecords(records); });
        return;
    }
    // A record brings about one text, one number and one date or amount of its own, and a few objects.
    writer_->reserveValues(records);
    tables_->byIdentity.reserve(tables_->byIdentity.size() + records);
    tables_->keyed.reserve(tables_->keyed.size() + records);
    tables_->dates.reserve(tables_->dates.size() + records);
    objects_.reserve(objects_.size() + records * 4);
}

void KeyedArchiver::prefetchReference(uint64_t uid) const
{
    writer_->prefetchUid(uid);
}

uint64_t KeyedArchiver::encodedCollection(const QString& className, std::span<const uint64_t> members)
{
    if (failed_)
        return 0;
    if (snapshot_) {
        fail(QStringLiteral("A graph encoded by references cannot be copied for another thread."));
        return 0;
    }
    Tables& t = *tables_;
    const uint64_t uid = newObject();
    std::vector<uint32_t>& refs = t.collectionRefs;
    refs.resize(members.size());
    for (size_t i = 0; i < members.size(); ++i)
        refs[i] = writer_->uid(members[i]);
    // Written in the order foundationObject writes: the members' references, then the class.
    const Entry objects{key(Objects), writer_->array(refs)};
    const uint32_t classKey = key(Class);
    if (t.lastCollectionClassUid == 0 || className.constData() != t.lastCollectionClass.constData() ||
        className.size() != t.lastCollectionClass.size()) {
        t.lastCollectionClassUid = classReference(className, nullptr);
        t.lastCollectionClass = className;
    }
    const Entry entries[] = {{classKey, writer_->uid(t.lastCollectionClassUid)}, objects};
    setObject(uid, writer_->dictionary(entries));
    return uid;
}

uint64_t KeyedArchiver::encodedDictionary(const QString& className, std::span<const uint64_t> keys,
                                          std::span<const uint64_t> values)
{
    if (failed_)
        return 0;
    if (snapshot_) {
        fail(QStringLiteral("A graph encoded by references cannot be copied for another thread."));
        return 0;
    }
    if (keys.size() != values.size()) {
        fail(QStringLiteral("A dictionary to archive has %1 keys for %2 values.")
                 .arg(keys.size())
                 .arg(values.size()));
        return 0;
    }
    const uint64_t uid = newObject();
    std::vector<uint32_t> refs;
    refs.reserve(keys.size());
    for (const uint64_t k : keys)
        refs.push_back(writer_->uid(k));
    const uint32_t keyRefs = writer_->array(refs);
    refs.clear();
    for (const uint64_t v : values)
        refs.push_back(writer_->uid(v));
    const uint32_t valueRefs = writer_->array(refs);
    const Entry keyEntry{key(Keys), keyRefs};
    const Entry objects{key(Objects), valueRefs};
    const uint32_t written = foundationObject(-1, className, {keyEntry, objects});
    setObject(uid, written);
    return uid;
}

void KeyedArchiver::encodeReferenceForKey(uint64_t uid, QAnyStringView key)
{
    if (snapshot_) {
        fail(QStringLiteral("A graph encoded by references cannot be copied for another thread."));
        return;
    }
    if (uid != 0)
        put(key, writer_->uid(uid));
}

uint32_t KeyedArchiver::keyReference(QAnyStringView key)
{
    // Classes write their keys as literal texts, the same few for every object: a key seen at the same
    // address, with the same size, encoding and contents, has the reference it had.
    const auto bytes = size_t(key.size_bytes());
    if (!key.data() || bytes > sizeof(KeyCacheSlot::bytes))
        return writer_->string(key);
    const int encoding = key.visit([](auto k) {
        using View = decltype(k);
        return std::is_same_v<View, QStringView> ? 2 : std::is_same_v<View, QLatin1StringView> ? 1 : 0;
    });
    const auto address = reinterpret_cast<uintptr_t>(key.data());
    KeyCacheSlot& slot = tables_->keyCache[((address ^ bytes) * 0x9E3779B97F4A7C15ull) >> 55 &
                                           (std::size(tables_->keyCache) - 1)];
    if (slot.data == key.data() && slot.size == key.size() && slot.encoding == encoding &&
        memcmp(slot.bytes, key.data(), bytes) == 0)
        return slot.ref;
    slot.ref = writer_->string(key);
    slot.data = key.data();
    slot.size = key.size();
    slot.encoding = encoding;
    memcpy(slot.bytes, key.data(), bytes);
    return slot.ref;
}

KeyedArchiver::KeyList::KeyList(std::initializer_list<QLatin1StringView> names) : names_(names)
{
    static std::atomic<size_t> lists{0};
    serial_ = lists++;
}

// Inlined into the puts: records write tens of values each.
inline void KeyedArchiver::putReference(uint32_t keyRef, uint32_t value)
{
    Tables& t = *tables_;
    std::vector<Entry>& frame = t.frames[t.openFrames - 1];
    uint64_t& keyBits = t.frameKeyBits[t.openFrames - 1];
    const uint64_t bit = uint64_t(1) << (keyRef % 64);
    if (keyBits & bit)
        for (Entry& entry : frame)
            if (entry.first == keyRef) { // the same key again replaces the value
                entry.second = value;
                return;
            }
    keyBits |= bit;
    frame.emplace_back(keyRef, value);
}

void KeyedArchiver::put(QAnyStringView key, uint32_t value)
{
    if (tables_->openFrames == 0) {
        fail(QStringLiteral("A value for \"%1\" was encoded outside of an object.").arg(key.toString()));
        return;
    }
    putReference(keyReference(key), value);
}

void KeyedArchiver::put(Key key, uint32_t value)
{
    Tables& t = *tables_;
    if (t.openFrames == 0) {
        put(keyText(key), value);
        return;
    }
    if (key.list->serial_ != t.lastList) { // by serial: a list may come where a freed one lay
        const KeyList& list = *key.list;
        if (list.serial_ >= t.listKeys.size())
            t.listKeys.resize(list.serial_ + 1);
        std::vector<uint32_t>& refs = t.listKeys[list.serial_];
        if (refs.empty())
            refs.assign(list.names_.size(), kNoKey);
        t.lastList = list.serial_;
        t.lastListKeys = refs.data(); // stays where it is: each list's vector is filled once
    }
    uint32_t& keyRef = t.lastListKeys[size_t(key.index)];
    if (keyRef == kNoKey) // written, or found, where the key given as text would be
        keyRef = keyReference(key.list->names_[size_t(key.index)]);
    putReference(keyRef, value);
}

// Each value is written before its key, as the archive has always been laid out.
template <typename K> void KeyedArchiver::encodeObject(const ArchiveValue& object, K key)
{
    if (snapshot_) {
        if (!object.isNil())
            recorded(keyText(key), Recorded::Object, snapshotValue(object));
        return;
    }
    if (!object.isNil()) {
        const uint32_t value = writer_->uid(reference(object));
        put(key, value);
    }
}

template <typename K> void KeyedArchiver::encodeString(const QString& text, K key, bool isMutable)
{
    if (text.isNull())
        return;
    if (snapshot_) {
        recorded(keyText(key), isMutable ? Recorded::MutableText : Recorded::Text, ArchiveValue(text));
        return;
    }
    const uint32_t value = writer_->uid(failed_ ? 0 : textReference(text, isMutable));
    put(key, value);
}

template <typename K> void KeyedArchiver::encodeInteger(int64_t value, K key, bool is64)
{
    if (recorded(keyText(key), is64 ? Recorded::Int64 : Recorded::Int,
                 is64 ? ArchiveValue(value) : ArchiveValue(int(value))))
        return;
    const uint32_t written = writer_->integer(value);
    put(key, written);
}

template <typename K> void KeyedArchiver::encodeDate(const QDateTime& moment, K key)
{
    // As PlistDate::fromDateTime counts: milliseconds since 2001-01-01T00:00Z, in seconds.
    static constexpr qint64 kKeyedArchiverMSecsOf2001 = 978307200000;
    if (!moment.isValid())
        return;
    if (snapshot_) {
        recorded(keyText(key), Recorded::Date, ArchiveValue(), moment);
        return;
    }
    const uint32_t value = writer_->uid(
        failed_
            ? 0
            : dateReference(double(tables_->localTimes.msecsSinceEpoch(moment) - kKeyedArchiverMSecsOf2001) /
                            1000.0));
    put(key, value);
}

template <typename K> void KeyedArchiver::encodeDecimal(const Decimal& value, K key)
{
    if (recorded(keyText(key), Recorded::Decimal, ArchiveValue(value)))
        return;
    const uint32_t written = writer_->uid(failed_ ? 0 : decimalReference(value));
    put(key, written);
}

void KeyedArchiver::encodeObjectForKey(const ArchiveValue& object, QAnyStringView key)
{
    encodeObject(object, key);
}

void KeyedArchiver::encodeObjectForKey(const ArchiveValue& object, Key key)
{
    encodeObject(object, key);
}

void KeyedArchiver::encodeStringForKey(const QString& text, QAnyStringView key)
{
    encodeString(text, key, false);
}

void KeyedArchiver::encodeStringForKey(const QString& text, Key key)
{
    encodeString(text, key, false);
}

void KeyedArchiver::encodeMutableStringForKey(const QString& text, QAnyStringView key)
{
    encodeString(text, key, true);
}

void KeyedArchiver::encodeIntForKey(int value, QAnyStringView key)
{
    encodeInteger(value, key, false);
}

void KeyedArchiver::encodeIntForKey(int value, Key key)
{
    encodeInteger(value, key, false);
}

void KeyedArchiver::encodeInt64ForKey(int64_t value, QAnyStringView key)
{
    encodeInteger(value, key, true);
}

void KeyedArchiver::encodeInt64ForKey(int64_t value, Key key)
{
    encodeInteger(value, key, true);
}

void KeyedArchiver::encodeBoolForKey(bool value, QAnyStringView key)
{
    if (recorded(key, Recorded::Bool, ArchiveValue(value)))
        return;
    put(key, writer_->boolean(value));
}

void KeyedArchiver::encodeDoubleForKey(double value, QAnyStringView key)
{
    if (recorded(key, Recorded::Double, ArchiveValue(value)))
        return;
    put(key, writer_->real(value));
}

void KeyedArchiver::encodeDateForKey(const QDateTime& moment, QAnyStringView key)
{
    encodeDate(moment, key);
}

void KeyedArchiver::encodeDateForKey(const QDateTime& moment, Key key)
{
    encodeDate(moment, key);
}

void KeyedArchiver::encodeDataForKey(const QByteArray& data, QAnyStringView key)
{
    encodeObjectForKey(ArchiveValue::data(data), key);
}

void KeyedArchiver::encodeBytesForKey(const QByteArray& bytes, QAnyStringView key)
{
    if (recorded(key, Recorded::Bytes, ArchiveValue::data(bytes)))
        return;
    put(key, writer_->data(bytes));
}

void KeyedArchiver::encodeDecimalForKey(const Decimal& value, QAnyStringView key)
{
    encodeDecimal(value, key);
}

void KeyedArchiver::encodeDecimalForKey(const Decimal& value, Key key)
{
    encodeDecimal(value, key);
}
