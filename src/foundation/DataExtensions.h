// Base64 of bytes as the banks' files and archives use it: standard alphabet, "=" padding, no line breaks.
#pragma once

#include <QByteArray>

// The bytes in Base64 (ASCII bytes); empty data gives empty data.
QByteArray base64EncodedData(const QByteArray& data);

// The bytes that Base64 text encodes. Lenient by design: a length below 4 or not a multiple of 4 gives
// empty data, and a byte outside the alphabet decodes as 0 rather than failing.
QByteArray dataWithBase64Data(const QByteArray& base64);
