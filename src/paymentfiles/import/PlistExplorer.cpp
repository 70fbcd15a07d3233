/*
 * Decodes keyed archives into value graphs in which a foreign class appears as a Morphic, and
 * flattens such a graph into text tokens. crackData and crackFile share one class set and one set
 * of limits; during decoding each Morphic fills itself through initWithCoder. logYourself then
 * walks the graph with an explicit stack and takes the text of plain values from logString.
 * Decoding and walking fail separately, so a caller has to check the result of both.
 */
#include "paymentfiles/import/PlistExplorer.h"
#include <cmath>

#include "platform/KeyedUnarchiver.h"

#include <QLocale>
#include <algorithm>
#include <unordered_set>

namespace {

std::shared_ptr<ArchiveObject> makeMorphic(const QString& className)
{
    return std::make_shared<Morphic>(className);
}

// Built on the first call and shared afterwards; C++ guards the initialization of a local static,
// so conversions on several threads may call this at once.
const ArchiveClassSet& explorerClasses()
{
    static const ArchiveClassSet classes =
        ArchiveClassSet()
            .addFoundation({QStringLiteral("NSString"), QStringLiteral("NSNumber"),
                            QStringLiteral("NSDecimalNumber"), QStringLiteral("NSDate"), QStringLiteral("NSData"),
                            QStringLiteral("NSNull"), QStringLiteral("NSArray"), QStringLiteral("NSSet"),
                            QStringLiteral("NSDictionary")})
            .readForeignClassesWith(&makeMorphic);
    return classes;
}

// Keys with their values in ascending order of the keys' texts (by code point); equal keys keep their order.
template <typename Pairs, typename KeyText> std::vector<size_t> sortedIndexes(const Pairs& pairs, KeyText keyText)
{
    // Sorts positions and leaves the pairs where they are. For the keys b, A, a at 0, 1, 2 the
    // result is 1, 2, 0.
    std::vector<size_t> order(pairs.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Two dictionary keys can have the same text, such as the number 1 and the string "1"; without
    // a stable sort their order in the dump would be left open.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return QString::compare(keyText(pairs[a]), keyText(pairs[b]), Qt::CaseSensitive) < 0;
    });
    return order;
}

} // namespace

bool Morphic::initWithCoder(KeyedUnarchiver& coder)
{
    // Stored like an ordinary pair, so it is sorted with the others: "$" lies before digits and
    // letters, which puts the entry ahead of keys beginning with those.
    if (PlistExplorer::kRecordsListTheirClass)
        data_.emplace_back(QStringLiteral("$class"), ArchiveValue(className_));
    coder.decodeAllKeys([this](const QString& key, const ArchiveValue& value) {
        // The text keeps a present but nil value apart from a missing key, for which valueForKey
        // returns a real nil.
        data_.emplace_back(key, value.isNil() ? ArchiveValue(QStringLiteral("nil")) : value);
    });
    return !coder.hasFailed();
}

ArchiveValue Morphic::valueForKey(const QString& key) const
{
    for (const auto& [k, v] : data_)
        if (k == key)
            return v;
    return ArchiveValue();
}

ArchiveLimits PlistExplorer::limits()
{
    ArchiveLimits limits;
    limits.maxBytes = 64 * 1024 * 1024;
    limits.maxObjects = 1000 * 1000;
    limits.maxDepth = 32;
    return limits;
}

ArchiveValue PlistExplorer::crackData(const QByteArray& bytes, QString* error)
{
    const ArchiveLimits bounds = limits();
    return KeyedUnarchiver::unarchivedObjectOfClasses(explorerClasses(), bytes, error, bounds);
}

ArchiveValue PlistExplorer::crackFile(const QString& path, QString* error)
{
    const ArchiveLimits bounds = limits();
    return KeyedUnarchiver::unarchivedObjectFromFile(explorerClasses(), path, error, bounds);
}

QString PlistExplorer::logString(const ArchiveValue& value)
{
    switch (value.kind()) {
    case ArchiveValue::Kind::Nil:
        return QStringLiteral("nil");
    case ArchiveValue::Kind::Null:
        return QStringLiteral("<null>");
    case ArchiveValue::Kind::String:
        return value.toString();
    case ArchiveValue::Kind::Integer:
        return QString::number(value.toInt64());
    case ArchiveValue::Kind::Real: {
        // A number's description: positional below 10^16, so that an amount of a million reads "1000000", not
        // "1e+06" (which no amount reader takes); an exponent only where a number cannot be an amount.
        const double number = value.toDouble();
        const double size = std::abs(number);
        // 1234.5 gives "1234.5", while 0.00005 lies below the lower bound and gives "5e-05". Zero
        // is named separately because it fails that bound too.
        const bool positional = number == 0 || (size >= 1e-4 && size < 1e16);
        return QString::number(number, positional ? 'f' : 'g', QLocale::FloatingPointShortest);
    }
    case ArchiveValue::Kind::Boolean:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case ArchiveValue::Kind::Date: {
        const QDateTime moment = value.toDateTime();
        // The offset is literal text in the format, so it is true only because the moment is
        // converted to UTC first.
        return moment.isValid() ? moment.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss +0000"))
                                : QStringLiteral("nil");
    }
    case ArchiveValue::Kind::Data:
        return QStringLiteral("NSData with: %1 Bytes").arg(value.toData().size());
    case ArchiveValue::Kind::Decimal:
        return value.toDecimal() ? value.toDecimal()->toString() : QString();
    case ArchiveValue::Kind::Array:
    case ArchiveValue::Kind::Set:
    case ArchiveValue::Kind::Dictionary:
    case ArchiveValue::Kind::Object:
        break;
    }
    // logYourself expands collections and Morphics itself; this name still serves as the sorting
    // text when a dictionary key is one of them.
    return value.archiveClassName();
}

qsizetype PlistExplorer::maximumStepsForSize(qint64 bytes)
{
    constexpr qint64 kStepsPerByte = 16;
    constexpr qint64 kSmallest = 64 * 1024;
    if (bytes <= 0)
        return kSmallest;
    // Comparing with the quotient avoids overflow in the product below. 1,000 bytes get the
    // minimum of 65,536 steps, 100,000 bytes get 1,600,000, and from 524,288 bytes on the maximum
    // applies.
    if (bytes >= kMaximumSteps / kStepsPerByte)
        return kMaximumSteps;
    return qsizetype(std::max(kSmallest, bytes * kStepsPerByte));
}

std::optional<QStringList> PlistExplorer::logYourself(const ArchiveValue& root, QString* error,
                                                      qsizetype maximumSteps, const std::atomic<bool>* cancelled)
{
    // Walked with a stack of its own, in the order of the recursive definition: graphs from outside may be
    // deep (shared objects met in key order rather than in the order they were decoded).
    struct Step
    {
        ArchiveValue value;
        QString token;
        bool isToken = false;
    };
    QStringList tokens;
    std::vector<Step> steps;
    // Holds Morphics only. Collections are not remembered, so a shared one is expanded at each
    // place and only the step limit bounds it.
    std::unordered_set<const ArchiveObject*> visited;
    // A nil root gives an empty list, not the token "nil".
    if (!root.isNil())
        steps.push_back(Step{root, {}, false});
    qsizetype taken = 0;
    while (!steps.empty()) {
        // Moved out before anything is pushed: value below refers to this local, which stays valid
        // when the vector grows.
        Step step = std::move(steps.back());
        steps.pop_back();
        if (++taken > maximumSteps) {
            if (error)
                *error = QStringLiteral("The archive's contents expand past %1 entries.").arg(maximumSteps);
            return std::nullopt;
        }
        // Looks at the flag at steps 1, 4097, 8193 and so on. Relaxed order is enough because no
        // other data is read on the strength of the flag.
        if (cancelled && (taken & 0xfff) == 1 && cancelled->load(std::memory_order_relaxed)) {
            if (error)
                *error = QStringLiteral("The reading was cancelled.");
            return std::nullopt;
        }
        if (step.isToken) {
            tokens.append(step.token);
            continue;
        }
        const ArchiveValue& value = step.value;
        switch (value.kind()) {
        case ArchiveValue::Kind::Array:
        case ArchiveValue::Kind::Set: {
            const auto& items = value.elements();
            // The stack returns the last entry first, so elements are pushed backwards to come out
            // in their stored order.
            for (auto it = items.rbegin(); it != items.rend(); ++it)
                steps.push_back(Step{*it, {}, false});
            break;
        }
        case ArchiveValue::Kind::Dictionary: {
            const auto dictionary = value.toDictionary();
            const auto& entries = dictionary->entries;
            const std::vector<size_t> order =
                sortedIndexes(entries, [](const auto& entry) { return logString(entry.first); });
            for (auto it = order.rbegin(); it != order.rend(); ++it) {
                // The value goes in before its key, so that the key is taken out first.
                steps.push_back(Step{entries[*it].second, {}, false});
                steps.push_back(Step{entries[*it].first, {}, false});
            }
            break;
        }
        case ArchiveValue::Kind::Object: {
            std::shared_ptr<ArchiveObject> object = value.toObject();
            // A back reference is replaced by the object it points to; if that object is gone, the
            // null pointer yields "nil" below.
            if (const auto back = std::dynamic_pointer_cast<ArchiveBackReference>(object))
                object = back->target.lock();
            const auto morphic = std::dynamic_pointer_cast<Morphic>(object);
            if (!morphic) {
                tokens.append(object ? object->archiveClassName() : QStringLiteral("nil"));
                break;
            }
            // The mark is never removed, so an object shared by two places without any cycle is
            // also expanded only the first time.
            if (!visited.insert(morphic.get()).second) {
                tokens.append(QStringLiteral("(recursion)"));
                break;
            }
            tokens.append(morphic->archiveClassName());
            const auto& data = morphic->data();
            const std::vector<size_t> order = sortedIndexes(data, [](const auto& entry) { return entry.first; });
            for (auto it = order.rbegin(); it != order.rend(); ++it) {
                steps.push_back(Step{data[*it].second, {}, false});
                // A record Foo with the key a and the value 1 gives Foo, $class, Foo, a, 1: five
                // tokens in five steps.
                steps.push_back(Step{{}, data[*it].first, true});
            }
            break;
        }
        default:
            tokens.append(logString(value));
        }
    }
    return tokens;
}
