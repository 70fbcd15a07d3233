// The days already asked of a bank for each account's e-documents: per bank, account and downloaded file the
// last day ("to" date) of the request that delivered the file, and per account the latest such day. The
// next request for an account runs from that day to yesterday; an account never asked starts about three
// years back. Kept as the property list "DatesForRequestsForEDocuments" in the database package, which every
// copy of the program on the database shares: each change is made under the file's guard to what the file
// holds then and written atomically at once (SharedFileChange), and the dates are looked up in the file's
// latest version. Dates are texts "dd.MM.yyyy". Owned by the e-documents store; main thread. (The connectors' own request dates, taken from the files they stored, are ZVNDatesForRequests.)
#pragma once

#include "platform/FileReading.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>

class ZVNDatesForRequestsForEDocuments
{
public:
    // Reads the file of the current database (or of `path` when given).
    explicit ZVNDatesForRequestsForEDocuments(const QString& path = QString());

    static QString defaultPath(); // <database>/DatesForRequestsForEDocuments
    QString path() const { return path_; }

    // Replaces the dates with the file's when it can be read; otherwise they stay.
    void load();
    // Writes the dates atomically under the file's guard, unless another copy wrote the file since this one
    // did (each change is written when it is made, so that version holds them); false (reported) when the
    // file could not be written.
    bool save();

    // Now minus 96,000,000 seconds, and now minus one day, as "dd.MM.yyyy"; `now` fixes the moment.
    static QString initialDate(const QDateTime& now = QDateTime::currentDateTime());
    static QString yesterday(const QDateTime& now = QDateTime::currentDateTime());
    // A text of exactly 10 characters read as day, month, year ("dd.MM.yyyy"); invalid otherwise.
    static QDateTime dateWithString(const QString& text);
    // The later of the two as "dd.MM.yyyy"; a null text when the first cannot be read.
    static QString latestDateOfDateAndDate(const QString& first, const QString& second);

    void addToDateForBankAccountFile(const QString& toDate, const QString& bank, const QString& account,
                                     const QString& file);
    QString latestToDateForBankAccount(const QString& bank, const QString& account) const;
    // In the given order, the accounts whose latest date is not yesterday.
    QStringList accountsToDownloadForBankAccounts(const QString& bank, const QStringList& accounts) const;
    void removeDatesForBankAccount(const QString& bank, const QString& account);

    const QVariantMap& datesForRequestsForEDocuments() const
    {
        followFile();
        return dates_;
    }

private:
    // Makes the change (false: nothing changed) to the dates the file holds now, and writes them.
    void changeDates(const std::function<bool(QVariantMap& dates)>& change);
    bool writeFile(QString* error);
    // Takes in the file's latest version when another copy replaced it since it was read or written.
    void followFile() const;

    QString path_;
    // The dates in memory follow the file, also when they are only looked up.
    mutable QVariantMap dates_;
    mutable FileReading::Stamp stamp_;
};
