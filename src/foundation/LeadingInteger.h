// A whole number read from the front of a text the way C's integer reading does it, for texts from
// outside that carry a number with more behind it or none at all.
#pragma once

#include <QString>

// Blanks skipped, an optional sign, then the digits up to the first other character; 0 when no digit
// follows. A value beyond the 64-bit range is clamped to it.
qint64 leadingIntegerValue(const QString& text);
