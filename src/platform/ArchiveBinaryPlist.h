// The binary property-list form ("bplist00"), read and written by our own code so that every length,
// reference and nesting level is checked against the limits before use, and sharing inside the file stays
// sharing in memory (an object referenced from many places is decoded once). Used through PropertyList.
#pragma once

#include "platform/PropertyList.h"

#include <QAnyStringView>
#include <QByteArrayView>
#include <span>

namespace ArchiveBinaryPlist {

bool looksBinary(const QByteArray& data);
std::optional<PlistValue> read(const QByteArray& data, const PlistLimits& limits, QString* error);
// Equal strings, numbers, dates and UIDs are stored once; a container shared by several parents too.
QByteArray write(const PlistValue& value, QString* error);

} // namespace ArchiveBinaryPlist

// Writes a binary property list object by object, children before their containers, for writers of large
// flat structures that need no value tree first (the keyed archiver). Each call returns the new object's
// reference (equal texts, numbers, dates and UIDs return the reference they got the first time); finish()
// takes the top object and gives the bytes. References are `refSize` bytes wide: 4 fits any object count
// this program writes.
class ArchiveBinaryPlistWriter
{
public:
    explicit ArchiveBinaryPlistWriter(int refSize = 4, qsizetype reserve = 0);
    ~ArchiveBinaryPlistWriter();
    ArchiveBinaryPlistWriter(const ArchiveBinaryPlistWriter&) = delete;
    ArchiveBinaryPlistWriter& operator=(const ArchiveBinaryPlistWriter&) = delete;

    uint32_t string(QAnyStringView text);
    uint32_t integer(int64_t value);
    uint32_t unsignedInteger(uint64_t value);
    uint32_t real(double value);
    uint32_t date(double secondsSince2001);
    uint32_t boolean(bool value);
    uint32_t uid(uint64_t value);
    uint32_t data(QByteArrayView bytes);
    uint32_t array(std::span<const uint32_t> items);
    uint32_t dictionary(std::span<const std::pair<uint32_t, uint32_t>> keysAndValues);
    uint32_t value(const PlistValue& value); // any value; a container shared by identity is written once
    QByteArray finish(uint32_t top);

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};
