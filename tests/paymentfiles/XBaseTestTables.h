// Tables for the xBase tests: built byte by byte from the documented layouts, or written by python3-dbf and
// read back by python3-dbfread, the independent reader the library is compared with.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace xbasetest {

struct FieldSpec
{
    QByteArray name;
    char type;
    int length;
    int decimals = 0;
};

inline void putLE(QByteArray& bytes, int at, quint32 value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes[at + i] = char((value >> (8 * i)) & 0xFF);
}

// A 32-byte-header table: version, fields, records (each without its deletion byte; `deleted` marks them).
inline QByteArray table(unsigned char version, const QList<FieldSpec>& fields, const QList<QByteArray>& records,
                        const QList<int>& deleted = {}, int headerRecordLength = -1, int headerCount = -1,
                        unsigned char languageDriver = 0)
{
    const int headerLength = 32 + 32 * int(fields.size()) + 1;
    int recordLength = 1;
    for (const auto& f : fields)
        recordLength += f.length;
    QByteArray bytes(headerLength, '\0');
    bytes[0] = char(version);
    bytes[1] = 124, bytes[2] = 5, bytes[3] = 1;
    putLE(bytes, 4, headerCount < 0 ? quint32(records.size()) : quint32(headerCount), 4);
    putLE(bytes, 8, quint32(headerLength), 2);
    putLE(bytes, 10, quint32(headerRecordLength < 0 ? recordLength : headerRecordLength), 2);
    bytes[29] = char(languageDriver);
    for (int i = 0; i < fields.size(); ++i) {
        const int at = 32 + 32 * i;
        for (int c = 0; c < fields[i].name.size() && c < 10; ++c)
            bytes[at + c] = fields[i].name[c];
        bytes[at + 11] = fields[i].type;
        bytes[at + 16] = char(fields[i].length & 0xFF);
        bytes[at + 17] = char(fields[i].type == 'C' ? (fields[i].length >> 8) : fields[i].decimals);
    }
    bytes[headerLength - 1] = 0x0D;
    for (int r = 0; r < records.size(); ++r) {
        bytes += deleted.contains(r) ? '*' : ' ';
        const int stored = headerRecordLength < 0 ? recordLength : headerRecordLength;
        QByteArray record = records[r].leftJustified(stored - 1, ' ', true);
        bytes += record;
    }
    bytes += char(0x1A);
    return bytes;
}

inline bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

inline QString python()
{
    return QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3") : QString();
}

// Whether python3-dbf and python3-dbfread can be imported; the reason when not.
inline bool havePythonModules(QString* reason)
{
    if (python().isEmpty()) {
        *reason = QStringLiteral("/usr/bin/python3 is missing");
        return false;
    }
    QProcess process;
    process.start(python(), {QStringLiteral("-c"), QStringLiteral("import dbf, dbfread")});
    process.waitForFinished(60000);
    if (process.exitCode() != 0) {
        *reason = QStringLiteral("python3-dbf and python3-dbfread (Debian packages) are not installed");
        return false;
    }
    return true;
}

inline QByteArray runPython(const QByteArray& script, const QStringList& arguments, QString* error = nullptr)
{
    QProcess process;
    process.start(python(), QStringList{QStringLiteral("-c"), QString::fromUtf8(script)} + arguments);
    process.waitForFinished(120000);
    if (process.exitCode() != 0 && error)
        *error = QString::fromUtf8(process.readAllStandardError());
    return process.readAllStandardOutput();
}

// dbfread's view of a table: one object per record not marked deleted, each field as a tagged text
// ("s:" hex bytes in the table's code page, "i:", "f:" six decimals, "d:", "t:", "L:T"/"L:F", "N:" none).
inline QJsonArray dbfreadRecords(const QString& path, QString* error)
{
    static const QByteArray script = R"(
import sys, json, datetime, decimal, dbfread
t = dbfread.DBF(sys.argv[1], ignore_missing_memofile=True, char_decode_errors='surrogateescape')
enc = t.encoding
def tag(v):
    if v is None: return 'N:'
    if isinstance(v, bool): return 'L:T' if v else 'L:F'
    if isinstance(v, int): return 'i:%d' % v
    if isinstance(v, (float, decimal.Decimal)): return 'f:%.6f' % float(v)
    if isinstance(v, datetime.datetime): return 't:' + v.strftime('%Y%m%d%H%M%S')
    if isinstance(v, datetime.date): return 'd:%04d%02d%02d' % (v.year, v.month, v.day)
    if isinstance(v, bytes): return 's:' + v.hex()
    return 's:' + v.encode(enc, 'surrogateescape').hex()
print(json.dumps([{k: tag(v) for k, v in r.items()} for r in t]))
)";
    const QByteArray out = runPython(script, {path}, error);
    return QJsonDocument::fromJson(out).array();
}

} // namespace xbasetest
