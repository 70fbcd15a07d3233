/*
 * Turns a keyed archive back into a graph of values. run opens the property list, finds "$objects"
 * and the root UID, and decodeReference follows UIDs recursively; state_ and decoded_ give each
 * UID one value, so shared objects stay shared. A stored object gets a frame on frames_, and its
 * initWithCoder calls back into the decode...ForKey methods, which search the top frame. Keys are
 * compared by numbers this reader hands out, cached by address, reference and whole key layout.
 * The first failure message is kept and turns later decoding away. A flat collection may be split
 * with a second reader on another thread.
 */
#include "platform/KeyedUnarchiver.h"

#include "platform/FileReading.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>
#include <thread>

namespace {

// Left out wherever an object's keys are listed; its number, classKey_, lets the faster paths
// recognise it without comparing texts.
const QString kClass = QStringLiteral("$class");

// rawObject returns a reference, so its failure paths need an empty value that outlives the call.
const PlistValue& noValue()
{
    static const PlistValue none;
    return none;
}

using Type = BinaryPlistView::Type;

// True for a value that is complete in itself. References, arrays and dictionaries need further
// look-ups and are left to the callers.
bool isPlainScalar(const BinaryPlistView::Object& o)
{
    return o.type != Type::Uid && o.type != Type::Array && o.type != Type::Dictionary;
}

// The Foundation class a plain value stands for: 0 NSString, 1 NSNumber, 2 NSData, 3 NSDate.
int plainClass(const BinaryPlistView::Object& o)
{
    if (o.isString())
        return 0;
    // Integers, reals and booleans all fall through to 1. So would an array or a UID, which is why
    // decodeObjectAt asks isPlainScalar first.
    return o.type == Type::Data ? 2 : o.type == Type::Date ? 3 : 1;
}

// `plain` must be 0 to 3, in the order plainClass gives; plainAllowed_ is indexed the same way.
const QString& plainClassName(int plain)
{
    static const QString names[4] = {QStringLiteral("NSString"), QStringLiteral("NSNumber"),
                                     QStringLiteral("NSData"), QStringLiteral("NSDate")};
    return names[plain];
}

} // namespace

// One reader serves one call. run counts a nil root as a failure, so a nil result comes with a
// message, and `error` is written only then.
ArchiveValue KeyedUnarchiver::unarchivedObjectOfClasses(const ArchiveClassSet& classes,
                                                        const QByteArray& data, QString* error,
                                                        const ArchiveLimits& limits)
{
    KeyedUnarchiver unarchiver(classes, limits);
    ArchiveValue root = unarchiver.run(data);
    // Asked again after run, because finishing steps run after run's own last check and may report
    // a failure too.
    if (unarchiver.hasFailed()) {
        if (error)
            *error = unarchiver.error_;
        return ArchiveValue();
    }
    return root;
}

// Only the too-large case words its own message here; for a missing or unreadable file `error` was
// handed to readAtMost. Failures of decoding get the path put in front.
ArchiveValue KeyedUnarchiver::unarchivedObjectFromFile(const ArchiveClassSet& classes, const QString& path,
                                                       QString* error, const ArchiveLimits& limits)
{
    QByteArray data;
    switch (FileReading::readAtMost(path, limits.maxBytes, &data, error)) {
    case FileReading::Outcome::Missing:
    case FileReading::Outcome::Unreadable:
        return ArchiveValue();
    case FileReading::Outcome::TooLarge:
        if (error)
            *error =
                QStringLiteral("%1: the archive is larger than %2 bytes.").arg(path).arg(limits.maxBytes);
        return ArchiveValue();
    case FileReading::Outcome::Read:
        break;
    }
    // Collected apart from `error` so that the path can be prefixed once the decoding has failed.
    QString message;
    ArchiveValue root = unarchivedObjectOfClasses(classes, data, &message, limits);
    if (root.isNil() && error)
        *error = QStringLiteral("%1: %2").arg(path, message);
    return root;
}

// Keeps the first message, since later failures tend to be consequences of it, and returns nil so
// that a caller can fail and return in one statement.
ArchiveValue KeyedUnarchiver::fail(const QString& message)
{
    if (error_.isEmpty())
        error_ = message;
    return ArchiveValue();
}

// For stored classes to refuse their contents. An empty message is replaced, because fail takes an
// empty error_ to mean that nothing was reported yet.
void KeyedUnarchiver::failWithError(const QString& message)
{
    fail(message.isEmpty() ? QStringLiteral("An object of the archive refused its contents.") : message);
}

// Leaves view_ open on the binary form of the archive, converting the XML form first. The
// converted bytes go into the member converted_, not a local, so they outlast this call as the use
// of view_ does.
bool KeyedUnarchiver::openPlist(const QByteArray& data)
{
    // The object bound follows the byte bound: a limit of 1000 bytes allows 1000 objects, while a
    // limit of 10 bytes still allows 64.
    PlistLimits plistLimits;
    plistLimits.maxBytes = limits_.maxBytes;
    plistLimits.maxObjects = std::max<qint64>(limits_.maxBytes, 64); // each object takes at least a byte
    plistLimits.maxDepth = 16; // a keyed archive nests by reference, never deeply in place
    QString plistError;
    const QByteArray* binary = &data;
    if (!ArchiveBinaryPlist::looksBinary(data)) {
        // The XML form is rare (hand-made or very old files): read as a value tree, then viewed in the
        // binary form like any other archive.
        std::optional<PlistValue> plist = PropertyList::read(data, &plistError, plistLimits);
        if (plist) {
            converted_ = PropertyList::write(*plist, PropertyList::Format::Binary, &plistError);
            binary = &converted_;
        }
    }
    // A message left by reading or converting the XML form keeps the view from being opened and
    // ends up in the same failure text as one from open itself.
    if (plistError.isEmpty() && view_.open(*binary, plistLimits, &plistError))
        return true;
    fail(QStringLiteral("The archive is not readable: %1").arg(plistError));
    return false;
}

// Reads an object of the property list and leaves the reader failed when it cannot. The quiet
// first try spares the common case a message; a failing read is repeated to get its reason.
// Callers that want no failure use view_.object directly.
bool KeyedUnarchiver::plistObject(uint64_t ref, PlistObject* out)
{
    if (view_.object(ref, out, nullptr)) // the message is made only when there is one to give
        return true;
    QString message;
    view_.object(ref, out, &message);
    fail(QStringLiteral("The archive is not readable: %1").arg(message));
    return false;
}

// Forgets every value and lays out places for `count` new ones. Swapping with a temporary gives
// the memory back, which clear() would not. The blocks themselves are made when first touched.
void KeyedUnarchiver::DecodedTable::reset(uint64_t count)
{
    std::vector<std::unique_ptr<ArchiveValue[]>>().swap(blocks_);
    // Rounds up to whole blocks: if a block held 1024 values, 1024 would need (1023 >> 10) + 1 = 1
    // block and 1025 would need 2. A count of 0 is kept out because count - 1 would wrap around.
    if (count > 0)
        blocks_.resize(size_t(((count - 1) >> kShift) + 1));
}

// `uid` must be below the count given to reset; nothing is checked here. Even a read makes the
// block, with nil values, so memory follows the regions of the archive that are really visited.
// Blocks do not move once made.
ArchiveValue& KeyedUnarchiver::DecodedTable::operator[](uint64_t uid)
{
    std::unique_ptr<ArchiveValue[]>& block = blocks_[size_t(uid >> kShift)];
    if (!block)
        block = std::make_unique<ArchiveValue[]>(size_t(1) << kShift);
    return block[size_t(uid & ((uint64_t(1) << kShift) - 1))];
}

// Gives a key text its number, handing out 0, 1, 2 and so on in the order texts are first met. A
// key that is merely asked for gets one too, whether or not the archive holds it. Numbers mean
// something only within this reader.
uint32_t KeyedUnarchiver::keyNumber(QAnyStringView key)
{
    // Readers ask for their keys by literal texts, the same few again and again: a key seen at the same
    // address, with the same size and the same contents, has the number it had.
    const auto unitBytes = size_t(key.size_bytes());
    // The encoding belongs to the cache check because the same bytes can be different texts: C3 A9
    // is one letter in UTF-8 and two in Latin-1.
    const int encoding = key.visit([](auto k) {
        using View = decltype(k);
        return std::is_same_v<View, QStringView> ? 2 : std::is_same_v<View, QLatin1StringView> ? 1 : 0;
    });
    KeyCacheSlot* slot = nullptr;
    // Texts that are null or too long for a slot's copy bypass the cache and are looked up each
    // time. The copy is needed since an address alone proves nothing: a buffer may have been
    // filled with another key since.
    if (key.data() && unitBytes <= sizeof(KeyCacheSlot::bytes)) {
        const auto address = reinterpret_cast<uintptr_t>(key.data());
        // Each text has one possible slot. Two that meet in it replace each other, which costs a
        // look-up in keyNumbers_ but never gives a wrong number, as the whole content is compared.
        slot = &keyCache_[(address ^ (address >> 7) ^ unitBytes) % std::size(keyCache_)];
        if (slot->data == key.data() && slot->size == key.size() && slot->encoding == encoding &&
            memcmp(slot->bytes, key.data(), unitBytes) == 0)
            return slot->number;
    }
    const auto numberOf = [this](auto text) {
        if (const uint32_t* known = keyNumbers_.find(text))
            return *known;
        // Taken before the insertion, so numbers are dense from 0. findKeys relies on that when it
        // uses them as indexes into a small table.
        const auto number = uint32_t(keyNumbers_.size());
        keyNumbers_.insert(text.toString(), number);
        return number;
    };
    const uint32_t number = key.visit([&](auto k) {
        using View = decltype(k);
        if constexpr (std::is_same_v<View, QUtf8StringView>) {
            // Keys are ASCII nearly always: then their bytes are their Latin-1 text.
            const auto* bytes = reinterpret_cast<const uchar*>(k.data());
            if (std::all_of(bytes, bytes + k.size(), [](uchar c) { return c < 0x80; }))
                return numberOf(QLatin1StringView(k.data(), k.size()));
            // Bytes from 0x80 up mean other characters in UTF-8 than in Latin-1, so this text has
            // to be converted before it is looked up.
            const QString text = k.toString();
            return numberOf(QStringView(text));
        } else {
            return numberOf(k);
        }
    });
    if (slot) {
        slot->data = key.data();
        slot->size = key.size();
        slot->encoding = encoding;
        memcpy(slot->bytes, key.data(), unitBytes);
        slot->number = number;
    }
    return number;
}

// Gives the number of the key object at `ref`, asking a small direct cache, then keyNumberByRef_,
// then the object itself. A key object that is not a text succeeds with kNotAKey. With `report`
// false an unreadable object returns false without failing the reader, so the caller can try
// another way.
bool KeyedUnarchiver::keyNumberOfRef(uint64_t ref, uint32_t* number, bool report)
{
    std::pair<uint64_t, uint32_t>& cached = refKeyCache_[ref % std::size(refKeyCache_)];
    // References are stored plus one, so that an unused slot, holding 0, is not taken for
    // reference 0.
    if (cached.first == ref + 1) {
        *number = cached.second;
        return true;
    }
    if (const uint32_t* known = keyNumberByRef_.find(ref)) {
        *number = *known;
    } else {
        PlistObject key;
        if (report ? !plistObject(ref, &key) : !view_.object(ref, &key, nullptr))
            return false;
        *number = key.isString() ? keyNumber(view_.string(key)) : kNotAKey;
        keyNumberByRef_.insert(ref, *number);
    }
    cached = {ref + 1, *number};
    return true;
}

// A list is meant to be made once and used for many objects: its serial is what the tables of
// positions are kept under.
KeyedUnarchiver::KeyList::KeyList(std::initializer_list<QLatin1StringView> names) : names_(names)
{
    // Counted from 1, which leaves 0 free to mean "no list" in lastKeyList_ and in a layout's
    // listSerial. Atomic because lists may be made on several threads.
    static std::atomic<uint64_t> serials{0};
    serial_ = ++serials;
    Q_ASSERT(names_.size() <= 64);
    // Places in the list are used as bits of a 64-bit mask and as indexes into the 64 slots of
    // decodeKeys. Where Q_ASSERT is compiled out, names past the 64th are dropped.
    if (names_.size() > 64)
        names_.resize(64);
}

// Finds or builds what is known about a dictionary's run of key references, which records of one
// class usually share. Null for no keys, for more than 64 and for an unreadable key; callers then
// go key by key. The result is good only until another dictionary takes its slot, so it must not
// be held while values are decoded.
KeyedUnarchiver::KeyLayout* KeyedUnarchiver::keyLayout(const PlistObject& dict)
{
    const uint64_t n = dict.length;
    if (n == 0 || n > 64)
        return nullptr;
    const size_t size = size_t(n) * size_t(view_.referenceSize());
    // Only the references of the keys are compared, not those of the values: dictionaries that
    // differ just in their values share one layout.
    const uchar* bytes = view_.referenceBytes(dict);
    // The hash mixes the length with the first and last eight bytes only. For ten keys of two
    // bytes each, bytes 8 to 11 of the 20 are not looked at; the full comparison below tells such
    // layouts apart.
    uint64_t h = n * 0x9E3779B97F4A7C15ull;
    if (size >= 8) {
        uint64_t first = 0, last = 0;
        memcpy(&first, bytes, 8);
        memcpy(&last, bytes + size - 8, 8);
        h = (h ^ first) * 0xff51afd7ed558ccdull;
        h = (h ^ last) * 0xc4ceb9fe1a85ec53ull;
    } else {
        for (size_t i = 0; i < size; ++i)
            h = (h ^ bytes[i]) * 0x100000001b3ull;
    }
    KeyLayout& layout = keyLayouts_[(h ^ (h >> 32)) % std::size(keyLayouts_)];
    if (layout.bytes.size() == size && memcmp(layout.bytes.data(), bytes, size) == 0)
        return &layout;
    // Gathered in a local first: if a key cannot be read, the slot keeps its old, still consistent
    // layout. The read is quiet because the caller's slower path meets the same key again and
    // reports it.
    std::vector<uint32_t> numbers(size_t(n), kNotAKey);
    for (uint64_t i = 0; i < n; ++i) {
        if (!keyNumberOfRef(view_.reference(dict, i), &numbers[size_t(i)], false))
            return nullptr;
    }
    layout.bytes.assign(bytes, bytes + size);
    layout.numbers = std::move(numbers);
    layout.mask = 0;
    layout.classPosition = -1;
    for (size_t i = 0; i < layout.numbers.size(); ++i) {
        const uint32_t number = layout.numbers[i];
        if (number == kNotAKey)
            continue;
        // One bit per number modulo 64: number 70 sets bit 6, as number 6 does. A clear bit proves
        // a key absent, while a set bit still has to be confirmed by a search.
        layout.mask |= uint64_t(1) << (number % 64);
        // The first "$class" counts if there are several; the position stays -1 when there is
        // none.
        if (number == classKey_ && layout.classPosition < 0)
            layout.classPosition = int(i);
    }
    // What was worked out for the slot's previous dictionary, the matching with a key list and the
    // key texts, does not fit the new keys. Serial 0 belongs to no list, so findKeys matches
    // again.
    layout.listSerial = 0;
    layout.listSlots.clear();
    layout.named.reset();
    return &layout;
}

// Looks up all keys of a list in one pass. Bit i of `found` says that objects[i] was filled; the
// other entries are left untouched and must not be read. False means the reader has failed,
// whereas an absent key is only a clear bit.
bool KeyedUnarchiver::findKeys(const PlistObject& dict, const KeyList& keys, PlistObject* objects,
                               uint64_t* found)
{
    *found = 0;
    // Records of one class come one after the other, each with its few decimals: the last list is kept.
    if (keys.serial_ != lastKeyList_ || !lastKeyListPositions_) {
        lastKeyListPositions_ = &keyListPositions_[keys.serial_]; // node-based: stays valid
        lastKeyList_ = keys.serial_;
    }
    std::vector<uint8_t>& positions = *lastKeyListPositions_;
    // Indexed by key number, each entry is the place in the list plus one, and 0 means not in the
    // list. With "a" numbered 7 and "b" numbered 3, the list {a, b} gives eight entries with [7] =
    // 1 and [3] = 2.
    if (positions.empty()) {
        for (size_t i = keys.names_.size(); i-- > 0;) { // the first of two equal names wins
            const uint32_t number = keyNumber(keys.names_[i]);
            if (positions.size() <= number)
                positions.resize(number + 1, 0);
            positions[number] = uint8_t(i + 1);
        }
    }
    const uint64_t n = dict.length;
    if (KeyLayout* layout = keyLayout(dict)) {
        // Matching the layout with the list is done once and serves the following records of the
        // same shape. A layout asked with another list is matched anew, since it remembers one
        // list at a time.
        if (layout->listSerial != keys.serial_) {
            // For each key of the dictionary, its place in the list, or -1. Places are below 64,
            // so a signed byte holds them.
            layout->listSlots.assign(size_t(n), -1);
            uint64_t taken = 0;
            for (size_t i = 0; i < size_t(n); ++i) {
                const uint32_t number = layout->numbers[i];
                if (number >= positions.size() || positions[number] == 0)
                    continue;
                const int index = positions[number] - 1;
                if (taken & (uint64_t(1) << index))
                    continue; // a key stored twice: its first value
                taken |= uint64_t(1) << index;
                layout->listSlots[i] = int8_t(index);
            }
            layout->listSerial = keys.serial_;
        }
        const int8_t* listSlots = layout->listSlots.data();
        for (uint64_t i = 0; i < n; ++i) {
            const int index = listSlots[i];
            if (index < 0)
                continue;
            // A dictionary's references are its n keys followed by its n values, so the value of
            // key i lies at n + i: with three keys, the value of key 1 is reference 4.
            const uint64_t valueRef = view_.reference(dict, n + i);
            // smallObject is a quick attempt whose refusal is no failure; plistObject then reads
            // the object in full and reports what is wrong.
            if (!view_.smallObject(valueRef, &objects[index]) && !plistObject(valueRef, &objects[index]))
                return false;
            *found |= uint64_t(1) << index;
        }
        return true;
    }
    // The same search without a layout, for dictionaries of more than 64 keys or with an
    // unreadable key, which is reported here.
    for (uint64_t i = 0; i < n; ++i) {
        uint32_t number = kNotAKey;
        if (!keyNumberOfRef(view_.reference(dict, i), &number))
            return false;
        if (number >= positions.size() || positions[number] == 0)
            continue;
        const int index = positions[number] - 1;
        if (*found & (uint64_t(1) << index))
            continue;
        const uint64_t valueRef = view_.reference(dict, n + i);
        if (!view_.smallObject(valueRef, &objects[index]) && !plistObject(valueRef, &objects[index]))
            return false;
        *found |= uint64_t(1) << index;
    }
    return true;
}

// Decodes the keys of a list from the current object: values[i] receives the value of key i, so
// the array needs room for the whole list. Entries of absent keys keep what the caller put there,
// and decoding stops at the first failure.
void KeyedUnarchiver::decodeKeys(const KeyList& keys, ArchiveValue* values)
{
    if (frames_.empty() || hasFailed())
        return;
    // Left uninitialised: only the slots of found keys are written and read.
    union Slots {
        Slots() {}
        PlistObject objects[64];
    } unset;
    PlistObject* objects = unset.objects;
    uint64_t found = 0;
    // A copy of the dictionary: decoding a value pushes frames of its own.
    const PlistObject dict = frames_.back().dict;
    // All look-ups are finished before the first value is decoded, because nested objects may take
    // over the layout that findKeys reads.
    if (!findKeys(dict, keys, objects, &found))
        return;
    for (qsizetype i = 0; i < keys.size() && !hasFailed(); ++i) {
        if (found & (uint64_t(1) << i))
            values[i] = decodeValue(objects[i]);
    }
}

std::optional<Decimal> KeyedUnarchiver::decimalOfValue(const ArchiveValue& value)
{
    if (value.kind() == ArchiveValue::Kind::Real)
        return Decimal::fromDouble(value.toDouble()); // an amount an earlier edition stored as a double
    return value.toDecimal();
}

bool KeyedUnarchiver::find(const PlistObject& dict, uint64_t& cursor, QAnyStringView key, PlistObject* value)
{
    return findNumber(dict, cursor, keyNumber(key), value);
}

// Finds the reference to the root in "$top". False may mean simply absent; run then supplies the
// message.
bool KeyedUnarchiver::rootOf(const PlistObject& topObjects, PlistObject* root)
{
    if (!classes_.foreignFactory()) {
        uint64_t cursor = 0;
        return find(topObjects, cursor, u"root", root);
    }
    // Another program's archive may name its root otherwise: its first top-level key is taken.
    if (topObjects.length == 0)
        return false;
    PlistObject key;
    if (!plistObject(view_.reference(topObjects, 0), &key) || !key.isString())
        return false;
    // The first value follows the last key: with two keys the references are key, key, value,
    // value, and this is number 2.
    return plistObject(view_.reference(topObjects, topObjects.length), root);
}

// Searches for a key number from `cursor` on, wrapping round once. With four keys and the cursor
// at 2 the order is 2, 3, 0, 1. The cursor is left behind the match, so keys asked in stored order
// are found at the first step. False means absent or failed, which hasFailed tells apart.
bool KeyedUnarchiver::findNumber(const PlistObject& dict, uint64_t& cursor, uint32_t wanted, PlistObject* value)
{
    const uint64_t n = dict.length;
    for (uint64_t k = 0, i = cursor < n ? cursor : 0; k < n; ++k, i = i + 1 < n ? i + 1 : 0) {
        uint32_t number = kNotAKey;
        if (!keyNumberOfRef(view_.reference(dict, i), &number))
            return false;
        if (number == wanted) {
            cursor = i + 1;
            return plistObject(view_.reference(dict, n + i), value);
        }
    }
    return false;
}

// Numbers the keys of the top frame, when its first key is asked for. The numbers live in keyIds_
// by nesting depth, so the vector of a depth is reused by the next object at that depth. `frame`
// must be the last of frames_.
bool KeyedUnarchiver::learnFrameKeys(Frame& frame)
{
    const size_t depth = frames_.size() - 1;
    if (keyIds_.size() <= depth)
        keyIds_.resize(depth + 1);
    std::vector<uint32_t>& ids = keyIds_[depth];
    if (const KeyLayout* layout = keyLayout(frame.dict)) {
        // Copied, because the layout's slot may go to a nested object's dictionary while this
        // frame is still being read.
        ids.assign(layout->numbers.begin(), layout->numbers.end());
        frame.keyMask = layout->mask;
        frame.keysKnown = true;
        return true;
    }
    ids.clear();
    ids.reserve(size_t(frame.dict.length));
    uint64_t mask = 0;
    for (uint64_t i = 0; i < frame.dict.length; ++i) {
        uint32_t number = kNotAKey;
        if (!keyNumberOfRef(view_.reference(frame.dict, i), &number))
            return false;
        ids.push_back(number);
        if (number != kNotAKey)
            mask |= uint64_t(1) << (number % 64);
    }
    frame.keyMask = mask;
    frame.keysKnown = true;
    return true;
}

// Decodes the whole archive once: opens it, checks its outer form, sizes the tables, decodes from
// the root and drops the tables. Finishing steps come last, when the graph is complete.
ArchiveValue KeyedUnarchiver::run(const QByteArray& data)
{
    if (data.size() > limits_.maxBytes)
        return fail(QStringLiteral("The archive is larger than %1 bytes.").arg(limits_.maxBytes));
    if (!openPlist(data))
        return ArchiveValue();
    PlistObject top, archiver, topObjects, root;
    // One cursor serves all three keys of the top dictionary; the search wraps round, so their
    // order in the file does not matter.
    uint64_t cursor = 0;
    if (!plistObject(view_.top(), &top))
        return ArchiveValue();
    if (top.type != Type::Dictionary || !find(top, cursor, u"$archiver", &archiver) ||
        !view_.equals(archiver, u"NSKeyedArchiver"))
        return hasFailed() ? ArchiveValue() : fail(QStringLiteral("The data is not a keyed archive."));
    if (!find(top, cursor, u"$objects", &objects_) || objects_.type != Type::Array ||
        !find(top, cursor, u"$top", &topObjects) || topObjects.type != Type::Dictionary ||
        !rootOf(topObjects, &root) || root.type != Type::Uid)
        return hasFailed() ? ArchiveValue()
                           : fail(QStringLiteral("The keyed archive lacks its objects or its root."));
    // Checked before the tables are laid out, since their size follows the number of objects.
    if (qint64(objects_.length) > limits_.maxObjects)
        return fail(QStringLiteral("The archive holds more than %1 objects.").arg(limits_.maxObjects));
    const char* plainNames[4] = {"NSString", "NSNumber", "NSData", "NSDate"};
    // Asked once here, because the answer is needed for each plain value in "$objects".
    for (int i = 0; i < 4; ++i)
        plainAllowed_[i] = classes_.allowsFoundation(QString::fromLatin1(plainNames[i]));
    decoded_.reset(objects_.length);
    // 0 is not met yet, 1 is being decoded, 2 is decoded with its value in decoded_.
    state_.assign(size_t(objects_.length), 0);
    // Must be set before the first object is decoded: keyLayout compares with it to find the place
    // of "$class".
    classKey_ = keyNumber(kClass);
    ArchiveValue result = decodeReference(root.unsignedInteger);
    if (result.isNil() && !hasFailed())
        fail(QStringLiteral("The archive holds no root object."));
    // Dropping the tables frees every object not reachable from the result, and all of them on failure.
    decoded_.reset(0);
    std::vector<uint8_t>().swap(state_);
    classInfo_.clear();
    keyNames_.clear();
    keyNumbers_ = {};
    keyNumberByRef_ = {};
    keyIds_.clear();
    for (KeyLayout& layout : keyLayouts_)
        layout = KeyLayout();
    keyListPositions_.clear();
    lastKeyList_ = 0;
    lastKeyListPositions_ = nullptr;
    localDates_ = {};
    // Moved out before the check, so that a failed run drops the steps without running them. Each
    // entry also holds its object, which therefore lives at least until the steps are done.
    auto finishing = std::move(finishing_);
    if (hasFailed())
        return ArchiveValue();
    // Steps run in the order they were registered.
    for (auto& [object, step] : finishing)
        step();
    return result;
}

// Gives the value of a UID, decoding it on first use. A UID referred to twice gets the value in
// decoded_ the second time, which is how sharing in the archive becomes sharing in the graph. Nil
// stands for UID 0 and for failure.
ArchiveValue KeyedUnarchiver::decodeReference(uint64_t uid)
{
    if (hasFailed())
        return ArchiveValue();
    // Comes before state_ and decoded_ are indexed, as neither checks its bounds.
    if (uid >= objects_.length)
        return fail(QStringLiteral("The archive refers to object %1, past its %2 objects.")
                        .arg(uid)
                        .arg(objects_.length));
    if (uid == 0)
        return ArchiveValue(); // "$null"
    if (state_[uid] == 2)
        return decoded_[uid];
    if (state_[uid] == 1) {
        // A stored object still being decoded: the reference back to it gets the object itself.
        if (decoded_[uid].kind() == ArchiveValue::Kind::Object) {
            // Only a stored object registers itself before its contents are read. A collection
            // still has nil in its place, so a way back to it ends in the failure below.
            if (!classes_.foreignFactory())
                return decoded_[uid];
            // With a foreign factory the way back arrives as an object of its own kind, so the
            // receiver can tell it from an ordinary reference.
            auto back = std::make_shared<ArchiveBackReference>();
            back->target = decoded_[uid].toObject();
            return ArchiveValue(back);
        }
        return fail(QStringLiteral("Object %1 of the archive contains itself.").arg(uid));
    }
    // Each level is a real recursion through decodeObjectAt, so this limit also bounds the use of
    // the stack.
    if (depth_ >= limits_.maxDepth)
        return fail(QStringLiteral("The archive nests objects deeper than %1 levels.").arg(limits_.maxDepth));
    const uint64_t ref = view_.reference(objects_, uid);
    PlistObject stored;
    if (!plistObject(ref, &stored))
        return ArchiveValue();
    state_[uid] = 1;
    ++depth_;
    ArchiveValue value = decodeObjectAt(uid, ref, stored);
    --depth_;
    // The entry stays at state 1 after a failure. That has no effect, since the check at the top
    // turns all later calls away.
    if (hasFailed())
        return ArchiveValue();
    decoded_[uid] = value;
    state_[uid] = 2;
    return value;
}

bool KeyedUnarchiver::requireFoundation(const QString& name)
{
    if (classes_.allowsFoundation(name))
        return true;
    fail(QStringLiteral("The archive holds an object of class %1, which is not allowed here.").arg(name));
    return false;
}

// Converts a value that needs no reference followed. UIDs, arrays and dictionaries give nil, which
// decodeReferences takes as the sign of an element that is no object.
ArchiveValue KeyedUnarchiver::plainValue(const PlistObject& v) const
{
    switch (v.type) {
    case Type::Latin1String:
    case Type::Utf16String:
    case Type::Utf8String:
        return ArchiveValue(view_.string(v));
    case Type::Integer:
        return ArchiveValue(v.integer);
    case Type::UnsignedInteger: // beyond the signed range: kept as its nearest real
        // For example 18446744073709551615 becomes 18446744073709551616.0, as a double has 53 bits
        // of precision.
        return ArchiveValue(double(v.unsignedInteger));
    case Type::Real:
        return ArchiveValue(v.real);
    case Type::Boolean:
        return ArchiveValue(v.integer != 0);
    case Type::Data:
        return ArchiveValue::data(view_.data(v));
    case Type::Date:
        return ArchiveValue(PlistDate{v.real});
    default:
        return ArchiveValue();
    }
}

// Decodes an entry of "$objects" after checking its class: a plain value by the class it stands
// for, a dictionary by the class its "$class" names. Arrays and references directly in "$objects"
// are refused.
ArchiveValue KeyedUnarchiver::decodeObjectAt(uint64_t uid, uint64_t ref, const PlistObject& stored)
{
    // A flatBase_ of 0 or more marks the second reader of decodeFlatCollection. Its failure only
    // makes the first reader decode those elements itself, so this message does not reach the
    // caller.
    if (flatBase_ >= 0 && isPlainScalar(stored) && !flatReads(stored, nullptr))
        return fail(QStringLiteral("Left to the first reader."));
    if (isPlainScalar(stored)) {
        const int plain = plainClass(stored);
        if (!plainAllowed_[plain])
            return fail(QStringLiteral("The archive holds an object of class %1, which is not allowed here.")
                            .arg(plainClassName(plain)));
        return plainValue(stored);
    }
    const ClassInfo* info = stored.type == Type::Dictionary ? classOf(uid, stored) : nullptr;
    if (!info)
        return hasFailed()
                   ? ArchiveValue()
                   : fail(QStringLiteral("Object %1 of the archive is not an archived object.").arg(uid));
    // Asked after classOf, since the answer depends on the class.
    if (flatBase_ >= 0 && !flatReads(stored, info))
        return fail(QStringLiteral("Left to the first reader."));
    if (info->form == Form::Stored)
        return decodeStoredObject(uid, ref, *info, stored);
    return decodeFoundation(uid, *info, stored);
}

// Null without a failure when the dictionary has no "$class" (the caller says it is no archived object).
const KeyedUnarchiver::ClassInfo* KeyedUnarchiver::classOf(uint64_t uid, const PlistObject& dict)
{
    uint64_t cursor = 0;
    PlistObject classRef;
    // The layout knows the place of "$class", so objects of one shape need no search for it.
    if (const KeyLayout* layout = keyLayout(dict)) {
        if (layout->classPosition < 0 ||
            !plistObject(view_.reference(dict, dict.length + uint64_t(layout->classPosition)), &classRef))
            return nullptr;
    } else if (!findNumber(dict, cursor, classKey_, &classRef)) {
        return nullptr;
    }
    const uint64_t classUid = classRef.unsignedInteger;
    // UID 0 is "$null" and cannot describe a class.
    if (classRef.type != Type::Uid || classUid == 0 || classUid >= objects_.length) {
        fail(QStringLiteral("Object %1 of the archive has no valid class reference.").arg(uid));
        return nullptr;
    }
    // Kept by the UID of the class description: a thousand objects of one class have its name and
    // chain checked once.
    if (auto it = classInfo_.find(classUid); it != classInfo_.end())
        return &it->second;
    PlistObject description, name, chain, ignored;
    if (!plistObject(view_.reference(objects_, classUid), &description))
        return nullptr;
    const auto damaged = [&] {
        if (!hasFailed())
            fail(QStringLiteral("The class description of object %1 of the archive is damaged.").arg(uid));
        return nullptr;
    };
    if (description.type != Type::Dictionary)
        return damaged();
    cursor = 0;
    const bool hasChain = find(description, cursor, u"$classes", &chain);
    cursor = 0;
    // A description that has a "$class" of its own is an ordinary archived object, not a class
    // description, and is refused with the other malformed ones.
    if (!find(description, cursor, u"$classname", &name) || !name.isString() ||
        find(description, cursor, kClass, &ignored) || (hasChain && chain.type != Type::Array))
        return damaged();
    ClassInfo info{view_.string(name), {}};
    for (uint64_t i = 0; hasChain && i < chain.length; ++i) {
        PlistObject c;
        if (!plistObject(view_.reference(chain, i), &c))
            return nullptr;
        const QString className = c.isString() ? view_.string(c) : QString();
        // Refuses entries that are no text, repeated names and a 65th name. The bound also keeps
        // the linear search for repeats short.
        if (className.isNull() || info.chain.contains(className) || info.chain.size() >= 64) {
            fail(QStringLiteral("The class chain of %1 in the archive is damaged or repeats itself.")
                     .arg(info.name));
            return nullptr;
        }
        info.chain.append(className);
    }
    // A find above may have returned false because of an unreadable key, not an absent one; only
    // this check tells the two apart.
    if (hasFailed())
        return nullptr;
    // Without "$classes" the chain is taken to be the class itself and NSObject, so a placeholder
    // still has one.
    if (info.chain.isEmpty())
        info.chain = QStringList{info.name, QStringLiteral("NSObject")};

    // Foundation classes are checked against the allowed set and read here by form. Others need a
    // factory, the foreign factory or toleration, so a class that is not allowed fails before an
    // object of it is made.
    if (ArchiveClassSet::isFoundationClass(info.name)) {
        if (!requireFoundation(info.name))
            return nullptr;
        static const QHash<QString, Form> forms = {
            {QStringLiteral("NSArray"), Form::Array},
            {QStringLiteral("NSSet"), Form::Set},
            {QStringLiteral("NSDictionary"), Form::Dictionary},
            {QStringLiteral("NSString"), Form::String},
            {QStringLiteral("NSData"), Form::Data},
            {QStringLiteral("NSDate"), Form::Date},
            {QStringLiteral("NSNull"), Form::Null},
            {QStringLiteral("NSDecimalNumber"), Form::Decimal},
        };
        // The family decides how the contents are read and the name's prefix whether the result is
        // mutable. A family missing from the table becomes Unreadable, which decodeFoundation
        // reports.
        info.form = forms.value(ArchiveClassSet::familyName(info.name), Form::Unreadable);
        info.isMutable = info.name.startsWith(QLatin1String("NSMutable"));
    } else {
        info.factory = classes_.factory(info.name);
        info.foreign = !info.factory && classes_.foreignFactory() != nullptr;
        if (!info.factory && !info.foreign && !classes_.tolerates(info.name)) {
            fail(QStringLiteral("The archive holds an object of class %1, which is not allowed here.")
                     .arg(info.name));
            return nullptr;
        }
    }
    // Callers go on using this pointer while nested objects add classes, so the table must keep
    // its entries in place when it grows.
    return &classInfo_.emplace(classUid, std::move(info)).first->second;
}

// Decodes the list under `key` in stored order. References to "$null" stay in it as nil, so
// positions still match between a dictionary's keys and values. Any failure gives an empty list,
// and callers ask hasFailed to tell it from an empty collection.
std::vector<ArchiveValue> KeyedUnarchiver::decodeReferences(const PlistObject& dict, uint64_t& cursor,
                                                            QAnyStringView key, const QString& className)
{
    std::vector<ArchiveValue> values;
    PlistObject list;
    if (!find(dict, cursor, key, &list) || list.type != Type::Array) {
        if (!hasFailed())
            fail(QStringLiteral("A %1 of the archive lacks its elements.").arg(className));
        return values;
    }
    values.reserve(size_t(list.length));
    for (uint64_t i = 0; i < list.length; ++i) {
        PlistObject item;
        if (!plistObject(view_.reference(list, i), &item))
            return {};
        // The test for state 1 comes before decodeReference, which would hand back the unfinished
        // object instead of failing. With a foreign factory it is let through and arrives wrapped
        // as a back reference.
        if (item.type != Type::Uid) {
            values.push_back(plainValue(item)); // written in place by some writers
            // Nil here means an array or dictionary written in place, which no collection may
            // hold.
            if (values.back().isNil() && !hasFailed())
                fail(QStringLiteral("A %1 of the archive holds an element that is not an object.")
                         .arg(className));
        } else if (item.unsignedInteger < state_.size() && state_[item.unsignedInteger] == 1 &&
                   !classes_.foreignFactory()) {
            // A collection owns its elements: one that leads back to an object still being decoded would
            // be an ownership cycle, which cannot be held.
            fail(QStringLiteral("A %1 of the archive contains an object that contains the %1.")
                     .arg(className));
        } else {
            values.push_back(decodeReference(item.unsignedInteger));
        }
        if (hasFailed())
            return {};
    }
    return values;
}

// Builds the value of a Foundation object from its "NS." keys. Each form checks that its parts are
// there and of the right type; where a find returned false because the reader failed, the earlier
// message stands.
ArchiveValue KeyedUnarchiver::decodeFoundation(uint64_t uid, const ClassInfo& info, const PlistObject& dict)
{
    const QString& name = info.name;
    uint64_t cursor = 0;
    PlistObject v;
    switch (info.form) {
    case Form::Array:
    case Form::Set: {
        std::vector<ArchiveValue> items = decodeReferences(dict, cursor, u"NS.objects", name);
        if (hasFailed())
            return ArchiveValue();
        if (info.form == Form::Array)
            return ArchiveValue(ArchiveArray::make(std::move(items), info.isMutable));
        return ArchiveValue(ArchiveSet::make(std::move(items), info.isMutable));
    }
    case Form::Dictionary: {
        std::vector<ArchiveValue> keys = decodeReferences(dict, cursor, u"NS.keys", name);
        std::vector<ArchiveValue> values = decodeReferences(dict, cursor, u"NS.objects", name);
        if (hasFailed())
            return ArchiveValue();
        // Keys and values are paired by position, so lists of different length cannot be matched.
        if (keys.size() != values.size())
            return fail(QStringLiteral("A %1 of the archive has %2 keys for %3 values.")
                            .arg(name)
                            .arg(keys.size())
                            .arg(values.size()));
        auto dictionary = ArchiveDictionary::make(info.isMutable);
        dictionary->entries.reserve(keys.size());
        for (size_t i = 0; i < keys.size(); ++i)
            dictionary->entries.emplace_back(std::move(keys[i]), std::move(values[i]));
        return ArchiveValue(dictionary);
    }
    case Form::String: {
        // decodeValue takes the text either in place or through a reference. The kind is checked
        // on the decoded value, so both ways follow one rule.
        const ArchiveValue text = find(dict, cursor, u"NS.string", &v) ? decodeValue(v) : ArchiveValue();
        if (text.kind() != ArchiveValue::Kind::String)
            return hasFailed() ? ArchiveValue()
                               : fail(QStringLiteral("A %1 of the archive (object %2) has no text.")
                                          .arg(name)
                                          .arg(uid));
        return ArchiveValue(text.toString(), info.isMutable);
    }
    case Form::Data: {
        const ArchiveValue data = find(dict, cursor, u"NS.data", &v) ? decodeValue(v) : ArchiveValue();
        if (data.kind() != ArchiveValue::Kind::Data)
            return hasFailed() ? ArchiveValue()
                               : fail(QStringLiteral("A %1 of the archive (object %2) has no bytes.")
                                          .arg(name)
                                          .arg(uid));
        return ArchiveValue::data(data.toData(), info.isMutable);
    }
    case Form::Date:
        // Whole seconds may be stored as an integer: 86400 becomes 86400.0, one day after the
        // start of 2001.
        if (!find(dict, cursor, u"NS.time", &v) ||
            (v.type != Type::Real && v.type != Type::Integer && v.type != Type::UnsignedInteger))
            return hasFailed()
                       ? ArchiveValue()
                       : fail(QStringLiteral("An NSDate of the archive (object %1) has no time.").arg(uid));
        return ArchiveValue(PlistDate{v.type == Type::Real      ? v.real
                                      : v.type == Type::Integer ? double(v.integer)
                                                                : double(v.unsignedInteger)});
    case Form::Null:
        return ArchiveValue::null();
    case Form::Decimal: {
        // Stores hold a decimal or two per record: the five keys are found in one pass.
        static const KeyList decimalKeys{QLatin1StringView("NS.exponent"), QLatin1StringView("NS.length"),
                                         QLatin1StringView("NS.negative"), QLatin1StringView("NS.mantissa.bo"),
                                         QLatin1StringView("NS.mantissa")};
        PlistObject objects[5];
        uint64_t found = 0;
        if (!findKeys(dict, decimalKeys, objects, &found) || hasFailed())
            return ArchiveValue();
        const PlistObject& exponent = objects[0];
        const PlistObject& length = objects[1];
        const PlistObject& mantissa = objects[4];
        // The bits follow the order of decimalKeys: 1 exponent, 2 length, 4 negative, 8 byte
        // order, 16 mantissa.
        const bool hasExponent = found & 1;
        const bool hasLength = found & 2;
        // A sign that is absent or not a boolean reads as positive.
        const bool isNegative = (found & 4) && objects[2].type == Type::Boolean && objects[2].integer != 0;
        // Without a usable byte order the mantissa is taken as big-endian. An integer 1 says so
        // explicitly, and any other integer means the opposite order.
        const bool bigEndian = !(found & 8) || objects[3].type != Type::Integer || objects[3].integer == 1;
        const bool hasMantissa = found & 16;
        std::optional<Decimal> d;
        // Ranges are checked on the 64-bit values before they are narrowed: an exponent of
        // 4294967296 would otherwise become 0 and pass.
        if (hasExponent && hasLength && hasMantissa && exponent.type == Type::Integer &&
            length.type == Type::Integer && mantissa.type == Type::Data &&
            exponent.integer >= Decimal::minExponent && exponent.integer <= Decimal::maxExponent &&
            length.integer >= 0 && length.integer <= 8)
            d = Decimal::fromArchive(view_.rawData(mantissa), int(exponent.integer), int(length.integer),
                                     isNegative, bigEndian);
        if (!d)
            return fail(QStringLiteral("An NSDecimalNumber of the archive (object %1) is damaged.").arg(uid));
        return ArchiveValue(*d);
    }
    // Stored does not arrive here, as decodeObjectAt sends it to decodeStoredObject; it is listed
    // to complete the switch.
    case Form::Unreadable:
    case Form::Stored:
        break;
    }
    return fail(QStringLiteral("An %1 of the archive (object %2) has a form this program does not read.")
                    .arg(name)
                    .arg(uid));
}

// Makes the object, registers it and lets it read its own keys. The object comes from the class's
// factory, from the foreign factory, or is a placeholder for a tolerated class.
ArchiveValue KeyedUnarchiver::decodeStoredObject(uint64_t uid, uint64_t ref, const ClassInfo& info,
                                                 const PlistObject& dict)
{
    std::shared_ptr<ArchiveObject> object;
    if (info.factory) {
        object = info.factory();
    } else if (info.foreign) {
        object = classes_.foreignFactory()(info.name);
        if (!object)
            return fail(QStringLiteral("The %1 of the archive (object %2) could not be made.")
                            .arg(info.name)
                            .arg(uid));
    } else {
        // Keeps the name and class chain, so the object still tells what it was although no class
        // for it is known.
        auto placeholder = std::make_shared<ArchivePlaceholder>();
        placeholder->className = info.name;
        placeholder->classChain = info.chain;
        object = placeholder;
    }
    decoded_[uid] = ArchiveValue(object); // registered before its keys, so references back find it
    // The frame makes this object the one that the decode...ForKey calls of its initWithCoder read
    // from. Nested objects push and pop their own frames above it, so it is on top again whenever
    // a call returns.
    frames_.push_back(Frame{object, dict, ref, 0, nullptr, 0, false});
    const bool ok = object->initWithCoder(*this);
    frames_.pop_back();
    // fail keeps the first message, so a more exact reason given by initWithCoder wins over this
    // general one.
    if (!ok)
        failWithError(QStringLiteral("The %1 of the archive (object %2) could not be decoded.")
                          .arg(info.name)
                          .arg(uid));
    return hasFailed() ? ArchiveValue() : ArchiveValue(object);
}

// Finds the stored value of a key in the top frame without decoding it. False without a failure
// means the key is absent.
bool KeyedUnarchiver::currentValue(QAnyStringView key, PlistObject* value)
{
    if (frames_.empty() || hasFailed())
        return false;
    // This reference holds only until a frame is pushed, which may move the vector. That is why
    // the value is handed back undecoded and nothing here decodes.
    Frame& frame = frames_.back();
    if (!frame.keysKnown && !learnFrameKeys(frame))
        return false;
    const uint32_t wanted = keyNumber(key);
    // Answers for many absent keys without a search. A set bit may come from another key 64
    // numbers apart, so the loop still compares.
    if (!(frame.keyMask & (uint64_t(1) << (wanted % 64))))
        return false;
    const std::vector<uint32_t>& ids = keyIds_[frames_.size() - 1];
    const uint64_t n = frame.dict.length;
    // Starts behind the last key found, so an object that asks in stored order finds each key at
    // once; other orders still work because the search wraps round.
    for (uint64_t k = 0, i = frame.cursor < n ? frame.cursor : 0; k < n; ++k, i = i + 1 < n ? i + 1 : 0) {
        if (ids[size_t(i)] == wanted) {
            frame.cursor = i + 1;
            const uint64_t valueRef = view_.reference(frame.dict, n + i);
            return view_.smallObject(valueRef, value) || plistObject(valueRef, value);
        }
    }
    return false;
}

// Lets an object notice that a value leads back to itself or to one that contains it. Objects are
// compared by identity. An ArchiveBackReference is no frame's object, so it gives false here.
bool KeyedUnarchiver::isBeingDecoded(const ArchiveValue& value) const
{
    const std::shared_ptr<ArchiveObject> object = value.toObject();
    if (!object)
        return false;
    for (const Frame& frame : frames_)
        if (frame.object == object)
            return true;
    return false;
}

// For work that needs the complete graph, such as following references to objects still unfinished
// now. Outside initWithCoder there is no current object and the step is dropped.
void KeyedUnarchiver::finishAfterDecoding(std::function<void()> step)
{
    if (!frames_.empty() && step)
        finishing_.emplace_back(frames_.back().object, std::move(step));
}

// The current object's dictionary as a value tree, read once and kept in its frame. The tree is
// held by pointer, so the reference stays good when frames_ grows, but it ends with the frame.
const PlistValue& KeyedUnarchiver::rawObject()
{
    if (frames_.empty() || hasFailed())
        return noValue();
    Frame& frame = frames_.back();
    if (!frame.raw) {
        PlistLimits limits;
        limits.maxDepth = 16;
        QString message;
        std::optional<PlistValue> raw = ArchiveBinaryPlist::readObject(view_, frame.ref, limits, &message);
        if (!raw) {
            fail(QStringLiteral("The archive is not readable: %1").arg(message));
            return noValue();
        }
        frame.raw = std::make_unique<PlistValue>(std::move(*raw));
    }
    return *frame.raw;
}

// A key stored with a reference to "$null" counts as present, although it decodes to nil.
bool KeyedUnarchiver::containsValueForKey(QAnyStringView key)
{
    PlistObject ignored;
    return currentValue(key, &ignored);
}

// Key texts in stored order, without "$class"; a key stored twice is listed twice. The texts are
// kept by reference in keyNames_, so objects sharing key objects read them once.
QStringList KeyedUnarchiver::allKeys()
{
    QStringList keys;
    if (frames_.empty() || hasFailed())
        return keys;
    const PlistObject& dict = frames_.back().dict;
    keys.reserve(qsizetype(dict.length));
    for (uint64_t i = 0; i < dict.length; ++i) {
        const uint64_t ref = view_.reference(dict, i);
        auto it = keyNames_.find(ref);
        if (it == keyNames_.end()) {
            PlistObject key;
            if (!plistObject(ref, &key))
                return {};
            it = keyNames_.emplace(ref, view_.string(key)).first;
        }
        if (!it->second.isNull() && it->second != kClass)
            keys.append(it->second);
    }
    return keys;
}

// Unique across all readers and threads, counted from 1. Each reader numbers its keys for itself,
// and the serial tells whose numbers they are.
uint64_t KeyedUnarchiver::nextSerial()
{
    static std::atomic<uint64_t> serials{0};
    return ++serials;
}

void KeyedUnarchiver::decodeAllKeys(const std::function<void(const QString&, const ArchiveValue&)>& take)
{
    decodeAllKeysWith([&take](const QString& key, uint32_t, const ArchiveValue& value) { take(key, value); });
}

// The number is the same for equal keys throughout this reader. Another reader starts its own from
// 0, so numbers must not be carried from one to the other.
void KeyedUnarchiver::decodeAllKeys(
    const std::function<void(const QString&, uint32_t, const ArchiveValue&)>& take)
{
    decodeAllKeysWith([&take](const QString& key, uint32_t number, const ArchiveValue& value) {
        take(key, number, value);
    });
}

// Hands each key but "$class", with its decoded value, to `take` in stored order and stops after a
// failure. A key stored twice is handed over twice.
template <class Take> void KeyedUnarchiver::decodeAllKeysWith(Take&& take)
{
    if (frames_.empty() || hasFailed())
        return;
    // A copy: decoding a value pushes frames of its own.
    const PlistObject dict = frames_.back().dict;
    // Records of a class share their keys: the layout's numbers and texts serve them all, without a
    // look-up per key.
    if (KeyLayout* layout = keyLayout(dict)) {
        if (!layout->named) {
            auto named = std::make_shared<KeyLayout::NamedKeys>();
            named->numbers = layout->numbers;
            named->names.resize(named->numbers.size());
            for (size_t i = 0; i < named->names.size(); ++i) {
                // The name stays null, which is how the loop below recognises entries to pass
                // over.
                if (named->numbers[i] == kNotAKey || named->numbers[i] == classKey_)
                    continue;
                PlistObject key;
                if (!plistObject(view_.reference(dict, i), &key))
                    return;
                named->names[i] = view_.string(key);
            }
            layout->named = std::move(named);
        }
        // A copy: the layout's place may be taken by another dictionary's while values are decoded.
        const std::shared_ptr<const KeyLayout::NamedKeys> named = layout->named;
        for (uint64_t i = 0; i < dict.length; ++i) {
            const QString& key = named->names[size_t(i)];
            if (key.isNull())
                continue;
            PlistObject value;
            const uint64_t valueRef = view_.reference(dict, dict.length + i);
            if (!view_.smallObject(valueRef, &value) && !plistObject(valueRef, &value))
                return;
            take(key, named->numbers[size_t(i)], decodeValue(value));
            // A value whose decoding failed has already reached `take` as nil; nothing is handed
            // over after it.
            if (hasFailed())
                return;
        }
        return;
    }
    // The same without a layout, for dictionaries of more than 64 keys or with a key that could
    // not be read.
    for (uint64_t i = 0; i < dict.length; ++i) {
        const uint64_t ref = view_.reference(dict, i);
        auto it = keyNames_.find(ref);
        if (it == keyNames_.end()) {
            PlistObject key;
            if (!plistObject(ref, &key))
                return;
            it = keyNames_.emplace(ref, view_.string(key)).first;
        }
        if (it->second.isNull() || it->second == kClass)
            continue;
        const QString key = it->second; // the table may grow while the value is decoded
        PlistObject value;
        if (!plistObject(view_.reference(dict, dict.length + i), &value))
            return;
        uint32_t number = kNotAKey;
        // The key object was read as a text just now, so numbering it does not fail; if it did, its text
        // gives the same number.
        if (!keyNumberOfRef(ref, &number, false) || number == kNotAKey)
            number = keyNumber(key);
        take(key, number, decodeValue(value));
        if (hasFailed())
            return;
    }
}

// Converts a date to local time, keeping the results so that records with the same moment are
// converted once. The table lasts until run drops it.
QDateTime KeyedUnarchiver::localDateTime(const ArchiveValue& date)
{
    if (date.kind() != ArchiveValue::Kind::Date)
        return QDateTime();
    const double seconds = date.toDate().secondsSince2001;
    // NaN has many bit patterns, so it is converted each time and kept out of the table.
    if (std::isnan(seconds))
        return date.toDateTime().toLocalTime();
    uint64_t bits = 0;
    // The exact bits are the key: 0.0 and -0.0 get an entry each, which does no harm as both give
    // the same moment.
    memcpy(&bits, &seconds, sizeof bits);
    if (const QDateTime* known = localDates_.find(bits))
        return *known;
    return *localDates_.insert(bits, date.toDateTime().toLocalTime()).first;
}

// Makes the second reader for half of a flat collection. It goes on from the opened view and the
// first reader's depth, so the nesting limit counts the same, but has empty tables: it knows
// nothing of what the first reader has met, and flatReads keeps it from needing to.
KeyedUnarchiver::KeyedUnarchiver(const KeyedUnarchiver& first, QLatin1StringView flatClass)
    : classes_(first.classes_), limits_(first.limits_), serial_(nextSerial()), view_(first.view_),
      objects_(first.objects_), depth_(first.depth_), flatBase_(first.depth_), flatClass_(flatClass)
{
    // Copied because this reader never goes through run, which fills them in.
    std::copy(std::begin(first.plainAllowed_), std::end(first.plainAllowed_), plainAllowed_);
    decoded_.reset(objects_.length);
    state_.assign(size_t(objects_.length), 0);
    // Asked anew, as the first reader's number for "$class" comes from a table this reader does
    // not share.
    classKey_ = keyNumber(kClass);
}

// What the second reader may decode: elements of the expected class, and inside them only plain
// values and simple Foundation objects. Anything that can be shared by identity, such as a
// collection or another stored object, is refused, since both readers might meet it and make two
// objects of one UID.
bool KeyedUnarchiver::flatReads(const PlistObject& stored, const ClassInfo* info) const
{
    // The elements are one level below the collection: if its flatBase_ is 3, they are decoded at
    // depth 4 and their fields at 5.
    if (depth_ == flatBase_ + 1)
        return info && info->form == Form::Stored && info->factory && info->name == flatClass_;
    if (!info)
        return isPlainScalar(stored);
    switch (info->form) {
    case Form::String:
    case Form::Data:
    case Form::Date:
    case Form::Null:
    case Form::Decimal:
        return true;
    default:
        return false;
    }
}

// Decodes a collection and hands each element with the total count to `take`, whichever path was
// used. `elementClass` and `minimum` only decide whether a second thread helps; the result has the
// same form without it.
ArchiveValue KeyedUnarchiver::decodeFlatCollectionForKey(QAnyStringView key, QLatin1StringView elementClass,
                                                         const ElementTaker& take, qsizetype minimum)
{
    PlistObject value;
    if (!currentValue(key, &value))
        return ArchiveValue();
    bool taken = false;
    ArchiveValue result;
    PlistObject stored;
    const uint64_t uid = value.unsignedInteger;
    // Values in place have nothing to split, and the second reader never splits again.
    if (value.type != Type::Uid || flatBase_ >= 0 || hasFailed())
        result = decodeValue(value);
    else if (uid == 0 || uid >= objects_.length || state_[uid] != 0 || depth_ >= limits_.maxDepth ||
             !view_.object(view_.reference(objects_, uid), &stored, nullptr))
        result = decodeReference(uid); // the general path, with its messages
    else
        result = decodeFlatCollection(uid, stored, elementClass, take, minimum, &taken);
    // decodeFlatCollection hands elements over while it reads. On the general path nothing was
    // handed over yet, so it is done here once the collection is complete.
    if (take && !taken && !hasFailed() && (result.toArray() || result.toSet())) {
        const std::vector<ArchiveValue>& elements = result.elements();
        for (const ArchiveValue& element : elements)
            take(element, qsizetype(elements.size()));
    }
    return result;
}

// Decodes the first half of the elements here and the second half on another thread. While `taken`
// is false the collection went through decodeReference and `take` has not been called.
ArchiveValue KeyedUnarchiver::decodeFlatCollection(uint64_t uid, const PlistObject& stored,
                                                   QLatin1StringView elementClass, const ElementTaker& take,
                                                   qsizetype minimum, bool* taken)
{
    const ClassInfo* info = stored.type == Type::Dictionary ? classOf(uid, stored) : nullptr;
    PlistObject list;
    uint64_t cursor = 0;
    // At least two elements are needed, so that each half has one.
    if (hasFailed() || !info || (info->form != Form::Array && info->form != Form::Set) ||
        !find(stored, cursor, u"NS.objects", &list) || list.type != Type::Array ||
        qsizetype(list.length) < std::max<qsizetype>(minimum, 2))
        return hasFailed() ? ArchiveValue() : decodeReference(uid);
    // The elements as UIDs of objects not met yet, each listed once; anything else takes the general path.
    std::vector<uint64_t> uids;
    uids.reserve(size_t(list.length));
    std::vector<bool> listed(size_t(objects_.length), false);
    for (uint64_t i = 0; i < list.length; ++i) {
        PlistObject item;
        const uint64_t ref = view_.reference(list, i);
        // Elements that are repeated, already met or not readable references need the shared
        // tables. state_[uid] is still 0 here, so decodeReference can begin the collection from
        // the start.
        if ((!view_.smallObject(ref, &item) && !view_.object(ref, &item, nullptr)) ||
            item.type != Type::Uid || item.unsignedInteger == 0 || item.unsignedInteger >= objects_.length ||
            item.unsignedInteger == uid || state_[item.unsignedInteger] != 0 || listed[item.unsignedInteger])
            return decodeReference(uid);
        listed[item.unsignedInteger] = true;
        uids.push_back(item.unsignedInteger);
    }
    std::vector<bool>().swap(listed);
    // Copied out of classInfo_ before the elements are decoded, as decoding them adds classes to
    // it.
    const QString name = info->name;
    const bool isArray = info->form == Form::Array;
    const bool isMutable = info->isMutable;
    const qsizetype count = qsizetype(uids.size());

    // From here as decodeReference and decodeReferences go. Each reader takes half: the second one decodes
    // more slowly (its tables and its memory are new), about as much as handing elements to `take` costs
    // this one.
    state_[uid] = 1;
    ++depth_;
    // Seven elements make 3 here and 4 for the second reader.
    const size_t split = uids.size() / 2;
    // Made before the thread starts, so the copying of this reader's members is over before either
    // goes on, and after depth_ was raised, so that elements lie at flatBase_ + 1.
    KeyedUnarchiver second(*this, elementClass);
    std::vector<ArchiveValue> secondValues;
    bool secondRead = false;
    const auto readSecondPart = [&second, &secondValues, &secondRead, &uids, split] {
        // An exception leaving a thread's function would end the program, so none may get out.
        try {
            secondValues.reserve(uids.size() - split);
            for (size_t i = split; i < uids.size() && !second.hasFailed(); ++i)
                secondValues.push_back(second.decodeReference(uids[i]));
            // Steps registered with the second reader would stay in its own list, which run does
            // not execute. Such elements are read again here.
            secondRead = !second.hasFailed() && second.finishing_.empty();
            // Its tables are freed on its own thread: the values it hands over hold what they need.
            second.decoded_.reset(0);
            second.classInfo_.clear();
        } catch (...) {
            secondRead = false; // read here instead, where a failure takes its usual course
        }
    };
    std::thread worker;
    try {
        worker = std::thread(readSecondPart);
    } catch (const std::system_error&) {
        // No thread to be had: everything is read here.
    }
    // Joined however this function is left: the other thread uses this frame's values.
    struct Joiner
    {
        // Declared after everything the thread uses, so it is destroyed first and the join comes
        // before those values go.
        std::thread& thread;
        ~Joiner()
        {
            if (thread.joinable())
                thread.join();
        }
    } joiner{worker};
    std::vector<ArchiveValue> values;
    values.reserve(uids.size());
    // Reads one element as decodeReferences does and hands it over at once. False stops the loops
    // below.
    const auto readHere = [&](size_t i) {
        const uint64_t element = uids[i];
        if (state_[element] == 1 && !classes_.foreignFactory()) {
            fail(QStringLiteral("A %1 of the archive contains an object that contains the %1.").arg(name));
            return false;
        }
        values.push_back(decodeReference(element));
        if (hasFailed())
            return false;
        if (take)
            take(values.back(), count);
        return true;
    };
    bool ok = true;
    for (size_t i = 0; i < split && ok; ++i)
        ok = readHere(i);
    // The results of the thread are looked at only after the join, which makes its writes visible
    // here.
    if (worker.joinable())
        worker.join();
    // If an object of the first half already led to one of these elements, taking the second
    // reader's copy would leave two objects for one UID, so the whole half is read here instead.
    if (ok && secondRead) {
        // Taken only when none of its elements was met here meanwhile (as an object inside the first part).
        for (size_t i = split; i < uids.size(); ++i)
            secondRead = secondRead && state_[uids[i]] == 0;
    }
    if (ok && secondRead) {
        for (size_t i = split; i < uids.size(); ++i) {
            // Entered in this reader's tables, so that later references to these UIDs find the
            // same objects.
            decoded_[uids[i]] = secondValues[i - split];
            state_[uids[i]] = 2;
            values.push_back(std::move(secondValues[i - split]));
            if (take)
                take(values.back(), count);
        }
    } else {
        // Reached when the second half was not usable or the first half failed; in the latter case
        // nothing more is read. Elements already met come out of decoded_.
        for (size_t i = split; i < uids.size() && ok; ++i)
            ok = readHere(i);
    }
    *taken = true;
    --depth_;
    if (!ok || hasFailed())
        return ArchiveValue();
    const ArchiveValue collection = isArray ? ArchiveValue(ArchiveArray::make(std::move(values), isMutable))
                                            : ArchiveValue(ArchiveSet::make(std::move(values), isMutable));
    // Registered only now. An element leading back to the collection meanwhile found state 1 and
    // no object, which decodeReference reports as containing itself.
    decoded_[uid] = collection;
    state_[uid] = 2;
    return collection;
}

ArchiveValue KeyedUnarchiver::decodeValue(const PlistObject& value)
{
    if (value.type == Type::Uid)
        return decodeReference(value.unsignedInteger);
    return plainValue(value);
}

// Nil for an absent key, for a reference to "$null" and after a failure; containsValueForKey and
// hasFailed tell them apart.
ArchiveValue KeyedUnarchiver::decodeObjectForKey(QAnyStringView key)
{
    PlistObject value;
    return currentValue(key, &value) ? decodeValue(value) : ArchiveValue();
}

// Looks at a value without decoding an object: a reference is followed one step, and only to a
// plain value. The tables of decoded objects stay untouched, and a target of another form gives
// nil, not a failure.
ArchiveValue KeyedUnarchiver::decodePlainValueForKey(QAnyStringView key)
{
    PlistObject value;
    if (!currentValue(key, &value))
        return ArchiveValue();
    if (value.type == Type::Uid) {
        PlistObject target;
        if (value.unsignedInteger == 0 || value.unsignedInteger >= objects_.length ||
            !plistObject(view_.reference(objects_, value.unsignedInteger), &target) || !isPlainScalar(target))
            return ArchiveValue();
        return plainValue(target);
    }
    return plainValue(value);
}

QString KeyedUnarchiver::decodeStringForKey(QAnyStringView key)
{
    return decodeObjectForKey(key).toString();
}

int KeyedUnarchiver::decodeIntForKey(QAnyStringView key)
{
    const int64_t v = decodeInt64ForKey(key);
    // For example 2147483648 fails the decoding instead of wrapping to a negative number.
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) {
        failWithError(
            QStringLiteral("The value of \"%1\" in the archive does not fit 32 bits.").arg(key.toString()));
        return 0;
    }
    return int(v);
}

int64_t KeyedUnarchiver::decodeInt64ForKey(QAnyStringView key)
{
    return decodeObjectForKey(key).toInt64();
}

bool KeyedUnarchiver::decodeBoolForKey(QAnyStringView key)
{
    return decodeObjectForKey(key).toBool();
}

double KeyedUnarchiver::decodeDoubleForKey(QAnyStringView key)
{
    return decodeObjectForKey(key).toDouble();
}

QDateTime KeyedUnarchiver::decodeDateForKey(QAnyStringView key)
{
    return decodeObjectForKey(key).toDateTime();
}

QByteArray KeyedUnarchiver::decodeDataForKey(QAnyStringView key)
{
    return decodeObjectForKey(key).toData();
}

// Goes through decimalOfValue, so an amount stored as a real is read as well as a decimal object.
std::optional<Decimal> KeyedUnarchiver::decodeDecimalForKey(QAnyStringView key)
{
    return decimalOfValue(decodeObjectForKey(key));
}
