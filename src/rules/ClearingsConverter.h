// Builds the clearing directory ("Clearings.plist", "Bics.plist", "ClearingHeads.plist") from the published
// Swiss bank master file in its fixed-width layout (lines of 298 characters, Windows-1252), optionally
// brought up to date with a current directory of institutions in JSON (names, short names, BICs and
// institution ids). Used by the maintenance command of the clearing directory and by the command-line tool
// that regenerates the shipped lists. One converter per conversion; not shared between threads.
#pragma once

#include "rules/ClearingEntry.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

class ClearingsConverter
{
public:
    static constexpr int masterLineLength = 298;

    // The 23 field ranges of a master-file line as "<0-based start> <length>" texts, "0 2" to "284 14".
    static QStringList rangesArray();
    // The 23 fields of a line, each trimmed; an empty list for a line of another length.
    static QStringList arrayWithLineString(const QString& line);

    // Reads a whole master file. Lines of another length are skipped and listed in skippedLines();
    // empty lines are ignored. Answers whether at least one entry was read; bytes that Windows-1252 does
    // not define refuse the whole file, with the offending bytes named in `error`.
    bool readMasterFile(const QByteArray& windows1252Data, QString* error = nullptr);
    bool readMasterText(const QString& text);

    // Brings names, short names and BICs of known institution ids up to date and adds the ids the master
    // file lacks, from a current directory: either {"entries": [...]} with "bank_codes" lists or a plain
    // array of objects with one "bank_code". Ids of the master file that the current directory lacks stay.
    bool applyCurrentDirectory(const QByteArray& json, QString* error = nullptr);

    // The three lists as property-list values.
    QVariantList clearings() const;
    QVariantMap bics() const;
    QVariantMap clearingHeads() const;
    ClearingEntries entries() const;

    // Writes the three lists into the folder, each file atomically.
    bool writeToFolder(const QString& folder, QString* error = nullptr) const;

    // 1-based numbers of the lines that were skipped for their length.
    const QList<int>& skippedLines() const { return m_skippedLines; }
    // Whether the text ended in the middle of a line (a cut-off download).
    bool endsInsideLine() const { return m_endsInsideLine; }
    int updatedEntryCount() const { return m_updated; }
    int addedEntryCount() const { return m_added; }

private:
    struct Record
    {
        ClearingEntry entry;
        // The line carried a new clearing number: it is never the entry of a head office.
        bool renumbered = false;
    };
    int headOfficeTemplateFor(const QStringList& clearings,
                              const QHash<QString, QList<qsizetype>>& byClearing) const;

    QList<Record> m_records;
    QList<int> m_skippedLines;
    bool m_endsInsideLine = false;
    int m_updated = 0;
    int m_added = 0;
};
