// The statements list written to files for the user's bookkeeping, headless: the workbook (through the
// common spreadsheet writer), a property list whose records carry the accounting fields of the matched
// orders, a comma-separated text in Windows-1252, and a zip archive of selected entries with copies of the
// statement files they were read from. Every file is written whole or not at all, and every failure comes
// back with its reason; nothing is written for an empty list.
#pragma once

#include "database/ZVNBankEntry.h"
#include "paymentfiles/ZVNExcelExport.h"
#include "platform/PropertyList.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class ZVNData;

// The workbook of statement entries: dates and amounts as typed cells, the entry's whole detailed text
// wrapped in its cell, other texts as the list shows them.
class ZVNExcelExportAbstracts : public ZVNExcelExport
{
public:
    // `cellText` gives the list's text of a row and column (for the columns that are neither dates nor
    // amounts).
    ZVNExcelExportAbstracts(QList<ZVNExcelExportColumn> columns, QList<ZVNBankEntryPtr> entries,
                            std::function<QString(qsizetype, const QString&)> cellText);

protected:
    qsizetype datasourceCount() const override { return entries_.size(); }
    void writeRowElementForRowIndex(QXmlStreamWriter& xml, qsizetype index) const override;

private:
    QList<ZVNBankEntryPtr> entries_;
    std::function<QString(qsizetype, const QString&)> cellText_;
};

namespace ZVNStatementsExport {

// The proposed file name (without extension): the own account's number, its bank's name and the first
// and last date ("dd.MM.yyyy").
QString proposedFileName(const QString& account, const QString& bankName, const QDateTime& first,
                         const QDateTime& last);

// One record per entry, in list order, each key only with a value: "uID", "endToEndId" (the entry's, else
// the one in its text), "msgId", "amount", "currency", "date", "dateValue", "myIBAN", "detailedText", and
// from the matched order "accAccountNumber", "accText", "vat". `data` may be null (no own account, no match).
PlistValue selectedAbstractsAsDictionaries(const QList<ZVNBankEntryPtr>& entries, const ZVNData* data);

// One field: the text with every double quote doubled, in double quotes. A text a spreadsheet would take
// for a formula (starting with "=", "+", "@" or a control character) is led by an apostrophe.
QString csvStringForValue(const QString& text);
// Header line and one line per row, "," between fields, "\r\n" between lines, none after the last; in
// Windows-1252, characters it lacks written as "?".
QByteArray csvData(const QStringList& titles, const QList<QStringList>& rows);

// Writes the bytes in place of the file, or leaves it as it was; false with the reason.
bool writeFileAtomically(const QString& path, const QByteArray& data, QString* error);

// The path with its extension replaced (added when it has none).
QString pathWithExtension(const QString& path, const QString& extension);

// "CAMT_053.zip" in `folder`: "BankEntries.plist" (the entries' own records) and a copy of each distinct
// statement file the entries were read from, gathered in a private temporary folder; two files of the same
// name from different folders are both kept (the second as "name-2.ext"). A file that cannot be copied is
// named in `skipped` and the others go on; false with the reason when the archive cannot be made.
bool saveEntriesAndTheirFiles(const QList<ZVNBankEntryPtr>& entries, const QString& folder, QString* zipPath,
                              QStringList* skipped, QString* error);

} // namespace ZVNStatementsExport
