// Reads keyed archives another program wrote of its own classes, which this program does not have, and
// flattens what it read into one list of text tokens (the dump) that the importers read by position.
//
// Every class outside Foundation's value classes is read, in one pass, as an inert Morphic that carries the
// foreign class name and the record's keys with their values; nothing with behaviour is built from a name in
// the file. The archive's first top-level key is read, within the limits of archives from outside.
//
// The dump: a Morphic stands as its class name followed by its keys and values in ascending key order
// (compared by code point, capitals before small letters), nested objects expanded in place; an object met
// again stands as "(recursion)". An array (and a set) adds no token of its own: its elements follow in order;
// a dictionary adds its keys (in ascending order), each followed by its value. Other values stand as one
// token: a text as itself, a number as its shortest decimal form (booleans 1 and 0), a date as
// "yyyy-MM-dd HH:mm:ss +0000" in UTC, bytes as "NSData with: <count> Bytes", null as "<null>" and nil as
// "nil".
#pragma once

#include "platform/ArchiveObject.h"

#include <QString>
#include <QStringList>
#include <atomic>
#include <optional>
#include <utility>
#include <vector>

class Morphic : public ArchiveObject
{
public:
    explicit Morphic(const QString& className) : className_(className) {}
    QString archiveClassName() const override { return className_; }
    // Placeholders are never archived.
    void encodeWithCoder(KeyedArchiver&) const override {}
    bool initWithCoder(KeyedUnarchiver& coder) override;

    // The record's keys with their values, as stored; a nil value is the text "nil".
    const std::vector<std::pair<QString, ArchiveValue>>& data() const { return data_; }
    ArchiveValue valueForKey(const QString& key) const; // nil when absent

private:
    QString className_;
    std::vector<std::pair<QString, ArchiveValue>> data_;
};

class PlistExplorer
{
public:
    // Whether a record's keys include its "$class" entry, whose value stands in the dump as one token, the
    // class name. The importers' fixed token positions rest on it: a PayMaker Mac message's first line lies
    // 4 tokens after its "BKStringList" class name and 5 after its "Message" key, and an address's six
    // values 5, 7, ... 15 tokens after its "BeneficiaryAddress" key. Without the entry these would be 2, 3
    // and 3 ... 13; with it and a value of several tokens (the class description expanded) they would lie
    // further still. Only an entry of one token before the record's first key fits all three.
    static constexpr bool kRecordsListTheirClass = true;

    // The bounds of an archive from outside: 64 MiB, one million objects, 32 levels of nesting.
    static ArchiveLimits limits();
    // The decoded value of the archive's first top-level key; nil and a message when it cannot be read.
    static ArchiveValue crackData(const QByteArray& bytes, QString* error = nullptr);
    static ArchiveValue crackFile(const QString& path, QString* error = nullptr);

    // The dump of a value (see above); none, with a message, when walking it would take more than maximumSteps
    // (every value visited counts one step: each token, and each array, set, dictionary and object walked
    // through), or when `cancelled` is set meanwhile. The steps, not the tokens, are bounded: a collection
    // shared by several places expands at each of them, so a few kilobytes of arrays referring twice to the
    // next array down ask for billions of steps while adding no token at all.
    static std::optional<QStringList> logYourself(const ArchiveValue& value, QString* error = nullptr,
                                                  qsizetype maximumSteps = kMaximumSteps,
                                                  const std::atomic<bool>* cancelled = nullptr);
    static constexpr qsizetype kMaximumSteps = 8 * 1024 * 1024;
    // The steps the dump of an archive of `bytes` bytes may take. An archive without shared collections is
    // walked in at most about twice as many steps as it has bytes (each step follows a reference of at
    // least one byte or enters an object), so 16 steps per byte leave room for the shared collections an
    // archiver may write, and refuse a small file that would expand past all reason at once.
    static qsizetype maximumStepsForSize(qint64 bytes);
    // The one token a value other than an array, set, dictionary or Morphic stands as.
    static QString logString(const ArchiveValue& value);
};
