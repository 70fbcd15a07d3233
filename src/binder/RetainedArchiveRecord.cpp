/*
 * Keeps an archived object as an ordered list of fields, so that it can be written back key by key
 * without its class being understood. initWithCoder() notes for each key whether the raw value was
 * a reference or stood in the object, and encodeWithCoder() uses that flag to choose the encoding.
 * value(), setValue() and hasSameContents() work on the same list, and readers take a field's
 * value through currentValue(), which settles where it is held.
 */
#include "binder/RetainedArchiveRecord.h"

#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"

ArchiveValue RetainedArchiveRecord::Field::currentValue() const
{
    // The weak pointer comes first: while the container lives it is the answer. Once it is gone
    // the result is `value`, which initWithCoder() left nil for such a field.
    if (const std::shared_ptr<ArchiveObject> object = containingObject.lock())
        return ArchiveValue(object);
    return value;
}

void RetainedArchiveRecord::encodeWithCoder(KeyedArchiver& coder) const
{
    for (const Field& field : fields_) {
        if (!field.storedInPlace) {
            const ArchiveValue value = field.currentValue();
            // A reference whose container has been destroyed gives nil here, and its key is left
            // out of the output.
            if (!value.isNil())
                coder.encodeObjectForKey(value, field.key);
            continue;
        }
        // The typed calls keep these four kinds in the object itself; encodeObjectForKey() handles
        // whatever other kind carries the flag.
        switch (field.value.kind()) {
        case ArchiveValue::Kind::Integer:
            coder.encodeInt64ForKey(field.value.toInt64(), field.key);
            break;
        case ArchiveValue::Kind::Real:
            coder.encodeDoubleForKey(field.value.toDouble(), field.key);
            break;
        case ArchiveValue::Kind::Boolean:
            coder.encodeBoolForKey(field.value.toBool(), field.key);
            break;
        case ArchiveValue::Kind::Data:
            coder.encodeBytesForKey(field.value.toData(), field.key);
            break;
        default:
            coder.encodeObjectForKey(field.value, field.key);
        }
    }
}

bool RetainedArchiveRecord::initWithCoder(KeyedUnarchiver& coder)
{
    // Reading again replaces the earlier fields instead of adding to them. After a failure the
    // fields read so far remain, so a false result means a partial record.
    fields_.clear();
    const PlistValue& raw = coder.rawObject();
    for (const QString& key : coder.allKeys()) {
        Field field;
        field.key = key;
        // The form is taken from the raw value, since the decoded one does not tell whether it
        // came through a reference.
        field.storedInPlace = !raw.value(key).isUid();
        field.value = field.storedInPlace ? coder.decodePlainValueForKey(key) : coder.decodeObjectForKey(key);
        if (coder.hasFailed())
            return false;
        // This can be asked only after decoding, when the object is known. `value` is then
        // emptied, because a strong pointer left there would keep the cycle alive despite the weak
        // one.
        if (!field.storedInPlace && coder.isBeingDecoded(field.value)) {
            field.containingObject = field.value.toObject();
            field.value = ArchiveValue();
            fields_.push_back(std::move(field));
            continue;
        }
        if (!field.value.isNil())
            fields_.push_back(std::move(field));
    }
    return true;
}

ArchiveValue RetainedArchiveRecord::value(const QString& key) const
{
    for (const Field& field : fields_)
        if (field.key == key)
            return field.currentValue();
    return ArchiveValue();
}

void RetainedArchiveRecord::setValue(const QString& key, const ArchiveValue& value, bool storedInPlace)
{
    for (auto it = fields_.begin(); it != fields_.end(); ++it) {
        if (it->key != key)
            continue;
        // erase() invalidates the iterator, so the loop must end right after it. Assigning a whole
        // new Field keeps the key's position and also clears containingObject, which would
        // otherwise hide the new value in currentValue().
        if (value.isNil())
            fields_.erase(it);
        else
            *it = Field{key, value, storedInPlace};
        return;
    }
    if (!value.isNil())
        fields_.push_back(Field{key, value, storedInPlace});
}

bool RetainedArchiveRecord::hasSameContents(const RetainedArchiveRecord& other) const
{
    if (archiveClassName() != other.archiveClassName() || fields_.size() != other.fields_.size())
        return false;
    // Fields are compared by position, so keys a, b against b, a count as different even with
    // equal values.
    for (size_t i = 0; i < fields_.size(); ++i) {
        const Field& a = fields_[i];
        const Field& b = other.fields_[i];
        if (a.key != b.key || a.storedInPlace != b.storedInPlace ||
            !ArchiveValue::deepEquals(a.currentValue(), b.currentValue()))
            return false;
    }
    return true;
}

std::shared_ptr<RetainedEDocumentsManager> RetainedEDocumentsManager::makeNew()
{
    return std::make_shared<RetainedEDocumentsManager>();
}

std::shared_ptr<RetainedEDocument> RetainedEDocument::makeNew()
{
    return std::make_shared<RetainedEDocument>();
}

std::shared_ptr<RetainedBankEntry> RetainedBankEntry::makeNew()
{
    return std::make_shared<RetainedBankEntry>();
}
