// Running order numbers for postal (EZAG) payment orders: one counter per execution day, debit account and
// currency, shared by all binders of the database and kept in the property list "EZAGOrderNumbers" in the
// database package. Days before today are dropped whenever the file is read, so the file never grows past
// the days still to come.
//
// The application creates one manager at start-up and hands its two operations to the payment model.
// Main thread only; other processes are kept apart by the file's guard.
#pragma once

#include <QDate>
#include <QMap>
#include <QString>
#include <functional>
#include <optional>

class EZAGOrderNumbersManager
{
public:
    // account -> currency -> last number used
    using Currencies = QMap<QString, qint64>;
    using Accounts = QMap<QString, Currencies>;
    // "yyyyMMdd" -> accounts
    using Table = QMap<QString, Accounts>;

    // The file in the current database package, today's date from the clock.
    EZAGOrderNumbersManager();
    // For tests and tools: another file and another idea of today.
    EZAGOrderNumbersManager(const QString& path, std::function<QDate()> today);
    ~EZAGOrderNumbersManager();

    // The number stored for the day, account and currency; 0 when there is none.
    qint64 lastEZAGOrderNumberForDateAccountCurrency(const QString& day, const QString& account,
                                                     const QString& currency);
    // Raises that number by one (to 1 when there was none) and saves the file, starting from what the file
    // holds now, under its guard against other copies of the program; afterwards the last number is the one
    // this raise took. False, reported, when the guard could not be taken (nothing raised) or the file could
    // not be written (the number in memory is raised all the same).
    bool incrementEZAGOrderNumberForDateAccountCurrency(const QString& day, const QString& account,
                                                        const QString& currency);

    // Today's date as the integer yyyyMMdd.
    qint64 today() const;
    QString path() const;
    bool saveNumbersToDisk();
    void loadNumbersFromDisk();
    // An 8-character day as it is; "yyMMdd" completed with this century; anything else becomes today.
    QString normalizedDateStringFromString(const QString& text) const;
    void removeOutDatedNumbers();

    // Read from the file on first use.
    const Table& allOrderNumbers();
    void setAllOrderNumbers(const Table& numbers) { allOrderNumbers_ = numbers; }

private:
    QString path_;
    std::function<QDate()> today_;
    std::optional<Table> allOrderNumbers_;
};
