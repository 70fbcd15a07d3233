// The binary property-list form ("bplist00"), read and written by our own code so that every length,
// reference and nesting level is checked against the limits before use, and sharing inside the file stays
// sharing in memory (an object referenced from many places is decoded once). Used through PropertyList.
#pragma once

#include "platform/PropertyList.h"

namespace ArchiveBinaryPlist {

bool looksBinary(const QByteArray& data);
std::optional<PlistValue> read(const QByteArray& data, const PlistLimits& limits, QString* error);
// Equal strings, numbers, dates and UIDs are stored once; a container shared by several parents too.
QByteArray write(const PlistValue& value, QString* error);

} // namespace ArchiveBinaryPlist
