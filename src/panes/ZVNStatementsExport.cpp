/*
 * Turns statement entries into workbook rows, property list records, comma-separated bytes or a
 * zip archive. The workbook class supplies one row per entry to the common spreadsheet writer. The
 * property list records pass the whole list through the matcher once and then read the matches by
 * index. The comma-separated functions work on texts that are already formatted and only return
 * bytes, which writeFileAtomically can put on disk. The archive uses no matcher: it gathers its
 * content in a temporary folder and writes to the user's folder only as its last step.
 */
#include "panes/ZVNStatementsExport.h"

#include "binder/ZVNData.h"
#include "foundation/DateExtensions.h"
#include "foundation/Localization.h"
#include "model/MyAccount.h"
#include "panes/ZVNStatementMatcher.h"
#include "platform/AtomicFile.h"
#include "platform/Archive.h"
#include "platform/TextEncoding.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <QXmlStreamWriter>

// The entries and the callback must agree on the row order, because the same index picks the entry
// here and the text in cellText.
ZVNExcelExportAbstracts::ZVNExcelExportAbstracts(QList<ZVNExcelExportColumn> columns, QList<ZVNBankEntryPtr> entries,
                                                 std::function<QString(qsizetype, const QString&)> cellText)
    : ZVNExcelExport(std::move(columns)), entries_(std::move(entries)), cellText_(std::move(cellText))
{}

void ZVNExcelExportAbstracts::writeRowElementForRowIndex(QXmlStreamWriter& xml, qsizetype index) const
{
    const ZVNBankEntry& entry = *entries_.at(index);
    // Tall rows: the detailed text of an entry runs over several lines.
    writeRowStart(xml, 75);
    // Each column writes exactly one cell, an empty one if need be, so that later cells stay under
    // their own titles.
    for (const ZVNExcelExportColumn& column : tableColumns()) {
        const QString& identifier = column.identifier;
        if (identifier == QLatin1String("date"))
            writeDateCell(xml, entry.date());
        else if (identifier == QLatin1String("dateValue"))
            writeDateCell(xml, entry.dateValue());
        else if (identifier == QLatin1String("amount"))
            writeAmountCell(xml, entry.amount());
        else if (identifier == QLatin1String("balance"))
            writeAmountCell(xml, entry.balance());
        else if (identifier == QLatin1String("text"))
            writeTextCell(xml, entry.detailedText(), QStringLiteral("wraps"));
        else
            writeTextCell(xml, cellText_ ? cellText_(index, identifier) : QString());
    }
    // Closes the row element that writeRowStart opened.
    xml.writeEndElement();
}

namespace ZVNStatementsExport {

QString proposedFileName(const QString& account, const QString& bankName, const QDateTime& first,
                         const QDateTime& last)
{
    const QString format = QStringLiteral("dd.MM.yyyy");
    // The four values go in with one call of arg, so a "%1" inside a bank name stays as it is and
    // is not filled in by a later value.
    QString name = localizedMiscString(QStringLiteral("abstractsExcelExportFileName"))
                       .arg(account, bankName, first.isValid() ? zvnDescriptionWithFormat(first, format) : QString(),
                            last.isValid() ? zvnDescriptionWithFormat(last, format) : QString());
    // The name proposed in a save panel never carries a folder.
    name.replace(QLatin1Char('/'), QLatin1Char('-'));
    return name;
}

PlistValue selectedAbstractsAsDictionaries(const QList<ZVNBankEntryPtr>& entries, const ZVNData* data)
{
    PlistValue records = PlistValue::array();
    // The whole list is matched at once, so a payment's accounting fields reach one record at
    // most. Without data the list stays empty and must not be indexed, which the check further
    // down ensures.
    const QList<ZVNStatementMatcher::Match> matches =
        data ? ZVNStatementMatcher(*data).matchesForEntries(entries) : QList<ZVNStatementMatcher::Match>();
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const ZVNBankEntry& entry = *entries.at(i);
        PlistValue record = PlistValue::dictionary();
        const auto put = [&record](const char* key, const QString& text) {
            if (!text.isEmpty())
                record.insert(QString::fromLatin1(key), text);
        };
        put("uID", entry.uID());
        put("endToEndId", ZVNStatementMatcher::endToEndIdOfEntry(entry));
        put("msgId", entry.msgId());
        // Stored as a number, not as text like the identifiers; an entry without a usable amount
        // gets no such key, so it cannot be mistaken for zero.
        if (entry.amount() && !entry.amount()->isNaN())
            record.insert(QStringLiteral("amount"), entry.amount()->toString().toDouble());
        put("currency", entry.currency());
        if (entry.date().isValid())
            record.insert(QStringLiteral("date"), PlistValue::fromDateTime(entry.date()));
        if (entry.dateValue().isValid())
            record.insert(QStringLiteral("dateValue"), PlistValue::fromDateTime(entry.dateValue()));
        if (data) {
            const std::shared_ptr<MyAccount> account = data->myAccountWithAnyAccountRepresentation(entry.account());
            // The matcher finds the own IBAN by the same lookup, so a record without this key can
            // carry accounting fields only from an identifier or a batch match.
            if (account)
                put("myIBAN", account->myIBAN());
        }
        put("detailedText", entry.detailedText());
        if (data) {
            // An unmatched entry has an empty match, and a batch has empty fields where its
            // payments differ; in both cases put leaves the keys out.
            const ZVNStatementMatcher::Match& match = matches.at(i);
            put("accAccountNumber", match.accAccountNumber);
            put("accText", match.accText);
            put("vat", match.vat);
        }
        // Appended even when few keys were set, so record i always belongs to entry i.
        records.append(std::move(record));
    }
    return records;
}

QString csvStringForValue(const QString& text)
{
    QString field = text;
    const QChar first = field.isEmpty() ? QChar() : field.front();
    // The test for an empty field is needed because the null character standing in for its first
    // one counts as a control character, and an empty cell would otherwise become an apostrophe.
    if (first == QLatin1Char('=') || first == QLatin1Char('+') || first == QLatin1Char('@') ||
        (!field.isEmpty() && first.category() == QChar::Other_Control))
        field.prepend(QLatin1Char('\''));
    // Done before the outer quotes are added, which must stay single: say "hi" becomes "say
    // ""hi""", and =1+1 becomes "'=1+1".
    field.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + field + QLatin1Char('"');
}

namespace {

QByteArray statementsExportWindows1252(const QString& text)
{
    // The usual case encodes the text in one go; the slower loop runs only when some character
    // does not fit.
    if (const std::optional<QByteArray> bytes = TextEncoding::encode(text, TextEncoding::Encoding::Windows1252))
        return *bytes;
    // Characters the code page lacks (the mark's circle, most symbols) become "?", one by one.
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A character outside the basic plane takes two units and is encoded as a pair, so it
        // gives one "?" and not two: A, an emoji and B are four units and become "A?B".
        const qsizetype length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const std::optional<QByteArray> one =
            TextEncoding::encode(text.mid(i, length), TextEncoding::Encoding::Windows1252);
        bytes += one ? *one : QByteArray("?");
        i += length - 1;
    }
    return bytes;
}

} // namespace

QByteArray csvData(const QStringList& titles, const QList<QStringList>& rows)
{
    QStringList lines;
    lines.reserve(rows.size() + 1);
    // Titles are joined as they are, without quoting, so they must not contain a comma or a double
    // quote.
    lines << titles.join(QLatin1Char(','));
    for (const QStringList& row : rows) {
        QStringList fields;
        fields.reserve(row.size());
        for (const QString& cell : row)
            fields << csvStringForValue(cell);
        lines << fields.join(QLatin1Char(','));
    }
    // Encoding comes last, over the joined text; line breaks inside a cell are kept, protected by
    // the cell's quotes.
    return statementsExportWindows1252(lines.join(QStringLiteral("\r\n")));
}

bool writeFileAtomically(const QString& path, const QByteArray& data, QString* error)
{
    AtomicFile file(path);
    // The steps stop at the first failure, so a short write never reaches commit and the old file
    // stays in place.
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        // The reason is read before the writing is cancelled, while it still belongs to the step
        // that failed.
        if (error)
            *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    return true;
}

QString pathWithExtension(const QString& path, const QString& extension)
{
    const QFileInfo info(path);
    // Only the part after the last dot is replaced, and the extra 1 removes the dot itself:
    // "list.old.txt" with "csv" gives "list.old.csv".
    const QString base = info.suffix().isEmpty() ? path : path.left(path.size() - info.suffix().size() - 1);
    return base + QLatin1Char('.') + extension;
}

bool saveEntriesAndTheirFiles(const QList<ZVNBankEntryPtr>& entries, const QString& folder, QString* zipPath,
                              QStringList* skipped, QString* error)
{
    const auto fail = [error](const QString& reason) {
        if (error)
            *error = reason;
        return false;
    };
    if (entries.isEmpty())
        return fail(QStringLiteral("No entry is selected."));
    // A private folder of this run: another user's or process's folder of the same name is never used.
    QTemporaryDir temporary;
    if (!temporary.isValid())
        return fail(temporary.errorString());
    const QString gathered = temporary.filePath(QStringLiteral("ZolvanCamtExport"));
    if (!QDir().mkpath(gathered))
        return fail(QStringLiteral("The folder %1 cannot be made.").arg(gathered));

    PlistValue records = PlistValue::array();
    QStringList paths;
    for (const ZVNBankEntryPtr& entry : entries) {
        const QVariantMap map = entry->plistRepresentation();
        // An entry without a record of its own is left out of the property list, but its statement
        // file is still gathered below.
        if (!map.isEmpty()) {
            PlistValue record = PlistValue::dictionary();
            for (auto it = map.cbegin(); it != map.cend(); ++it)
                record.insert(it.key(), it.value().toString());
            records.append(std::move(record));
        }
        const QString path = entry->filePath();
        // Many entries come from one statement file; its path is kept once, in the order of first
        // mention.
        if (!path.isEmpty() && !paths.contains(path))
            paths << path;
    }
    QString plistError;
    if (!PropertyList::writeFile(QDir(gathered).filePath(QStringLiteral("BankEntries.plist")), records,
                                 PropertyList::Format::Xml, &plistError))
        return fail(plistError);

    // The property list's name is reserved from the start, so a statement file called the same is
    // copied as "BankEntries-2.plist".
    QSet<QString> taken{QStringLiteral("BankEntries.plist")};
    for (const QString& path : paths) {
        const QFileInfo info(path);
        QString name = info.fileName();
        // Counts up until a name is free: three files called "may.xml" become "may.xml",
        // "may-2.xml" and "may-3.xml". The number goes before the last extension, so "may.old.xml"
        // becomes "may.old-2.xml".
        for (int n = 2; taken.contains(name); ++n)
            name = info.completeBaseName() + QStringLiteral("-%1").arg(n) +
                   (info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix());
        if (!QFile::copy(path, QDir(gathered).filePath(name))) {
            if (skipped)
                *skipped << path;
            // The name is not recorded for a failed copy, so the next file of that name can still
            // have it.
            continue;
        }
        taken.insert(name);
    }
    const QString target = QDir(folder).filePath(QStringLiteral("CAMT_053.zip"));
    QString zipError;
    if (!Archive::createZip(gathered, target, &zipError))
        return fail(zipError);
    // Set only once the archive exists; the skipped list, in contrast, may already hold paths when
    // the archive fails.
    if (zipPath)
        *zipPath = target;
    return true;
}

} // namespace ZVNStatementsExport
