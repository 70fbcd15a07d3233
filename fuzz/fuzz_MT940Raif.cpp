// links: zv_statements
// The correction of overlapping RAIF downloads on arbitrary statements: the input is the previous file,
// a line "~~~", then the file to correct (without the line, a small previous file is used). No input may
// crash it; a statement that added up must still add up after its already-known entries are dropped.
#include "statements/mt940/MT940PreParser.h"
#include "statements/mt940/MT940Utilities.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>

namespace {

// One statement that adds up, read by the pre-parser without refusals; nullopt otherwise.
std::optional<MT940PreParser::Statement> raifSoleBalancedStatement(const QString& text)
{
    int refusals = 0;
    MT940PreParser preParser([&refusals](const QString&, const char*) { ++refusals; });
    preParser.parseString(text);
    if (refusals > 0 || preParser.files().size() != 1)
        return std::nullopt;
    const MT940PreParser::Statement& statement = preParser.files().first();
    Decimal balance = statement.openingBalance;
    for (const MT940PreParser::Entry& entry : statement.entries)
        balance = balance + entry.amount;
    if (!(balance == statement.closingBalance))
        return std::nullopt;
    return statement;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 64 * 1024)
        return 0;
    static QTemporaryDir folder;
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    const qsizetype cut = bytes.indexOf("\n~~~\n");
    const QByteArray previous = cut >= 0 ? bytes.left(cut)
                                         : QByteArray(":20:X\n:25:1\n:28C:1\n:60F:C210101CHF0,00\n"
                                                      ":61:2101050105C1,00NTRF\n:62F:C210105CHF1,00\n");
    const QString text = MT940Utilities::stringFromBytes(cut >= 0 ? bytes.mid(cut + 5) : bytes);
    const QString previousPath = QDir(folder.path()).filePath(QStringLiteral("2021010520210101.STA"));
    {
        QFile file(previousPath);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(previous);
    }
    const QString path = QDir(folder.path()).filePath(QStringLiteral("2021020520210201.STA"));
    MT940Utilities utilities;
    utilities.addPaths({previousPath, path});
    const QString fixed = utilities.fixedMT940StringAtPath(text, path);
    if (fixed.isNull() != text.isNull())
        abort();
    if (raifSoleBalancedStatement(text) && fixed != text) {
        const auto after = raifSoleBalancedStatement(fixed);
        int refusals = 0;
        MT940PreParser preParser([&refusals](const QString&, const char*) { ++refusals; });
        preParser.parseString(fixed);
        // The corrected statement is read without refusals and still adds up.
        if (!after && refusals == 0 && preParser.files().size() == 1)
            abort();
    }
    return 0;
}
