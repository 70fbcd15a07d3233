// Payloads of QR-bills for the tests: the sample bill as lines, changed line by line by the cases, and the
// stored QR-bill fixtures.
#pragma once

#include "QRBillSample.h"

#include <QFile>
#include <QString>

namespace qrbilltest {

inline QString fixture(const QString& name)
{
    QFile file(QStringLiteral(ZV_TEST_DATA_DIR "/qrbill/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

} // namespace qrbilltest
