// One MT940 message cut into its fields by tag: statement reference, account, statement number, balances,
// the entries (each ":61:" with its ":86:") and the statement's own ":86:". Used by the message-wise MT940
// reading (MT940ToBankEntries) and the ZKB connector.
#pragma once

#include <QList>
#include <QString>

class MT940Tags
{
public:
    struct Entry
    {
        QString tag61;        // the text after ":61:", untrimmed
        QString tag86;        // null when the entry has no ":86:"
        qsizetype offset = 0; // of the ":61:" text in the message
    };

    explicit MT940Tags(const QString& mt940String);

    // Cuts the message; false when a mandatory tag is missing or a tag cannot be reached in order.
    bool parse();
    bool hasAllMandatoryTags() const;
    bool mt940HasTag(QLatin1String tag) const;
    QString description() const;

    const QString& mt940String() const { return mt940String_; }
    QString tag20, tag21, tag25, tag28C, tag60F, tag60M, tag62F, tag62M, tag64, tag65, tag86;
    const QList<Entry>& tags6186() const { return tags6186_; }

private:
    void dealTag(QLatin1String tag, qsizetype from, qsizetype to);
    void splitTag6186(qsizetype from, qsizetype to);

    QString mt940String_;
    QList<Entry> tags6186_;
};
