// Which period of statements and e-documents a connector asks its bank for, and what the stored file is
// called: from the end of the newest stored statement of the account (the first eight characters of a
// statement file's name) up to yesterday; about three years for an account without any. Statement files
// are named by the to-date, the from-date and the day's running number ("yyyyMMddyyyyMMdd-N.STA").
//
// The day's number is kept in "DatesForRequestsIncrement", shared by every connection of every bank and
// program: each name takes its number with one guarded read-change-write of that file, so two connections
// of one day never get the same name. One object per session of one connector; main thread.
#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

class ZVNDatesForRequests
{
public:
    ZVNDatesForRequests(const QString& bank, const QStringList& accounts, const QString& contract);

    void setupFromDatesForRequestForAbstractsAndEDocuments();
    void setupFromDatesForRequestIsForEDocuments(bool forEDocuments);
    QStringList myIbansWantingDownload() const;

    bool isRequestNeededForAccount(const QString& account, bool forEDocuments, QDateTime* fromDate = nullptr,
                                   QDateTime* toDate = nullptr) const;
    QString fromDateForRequestForAccount(const QString& account) const;
    QString fromDateForOFXRequestForAccount(const QString& account) const;
    QString fromDateForZKBRequestForAccount(const QString& account) const;
    QString fromDateForAVALOQRequestForAccount(const QString& account, bool* requestNeeded) const;
    QString eDocumentsFromDateForAVALOQRequestForAccount(const QString& account) const;

    QDateTime toDate() const;
    QDateTime toDateMinusOne() const;
    QString toDateForRequest() const;
    QString toDateForAVALOQRequest() const;
    QString toDateForOFXRequest() const;
    QString toDateForSoapRequest() const;
    QString initialDateForRequest() const;
    QDateTime distantDateInThePast() const;
    static bool isDatePossible(const QDateTime& date);

    QString filenameWithFromDateForRequest(const QString& fromDate, const QString& toDate, bool wantsCamt053);
    void storeFromToFileNameForFromDate(const QString& fromDate, bool wantsCamt053);
    QString lastUsedFromToFileName() const { return lastUsedFromToFileName_; }

    QStringList accountsToDownloadAbstracts() const;
    int foundDatesCount() const { return int(abstracts_.size()); }
    void removeDateForAccount(const QString& account);
    std::optional<QDateTime> fromDateForAccount(const QString& account) const;
    std::optional<QDateTime> eDocumentsFromDateForAccount(const QString& account) const;

    static QString dateWithFileRepresentationFromDateWithRequestRepresentation(const QString& text);
    static std::optional<QDate> dateWithRequestRepresentation(const QString& text);
    static QString dateWithRequestRepresentationFromDateWithFileRepresentation(const QString& text);
    static QString avaloqDateStringForRequestWithDate(const QDateTime& date);
    static QString dateStringForRequestWithDate(const QDateTime& date);
    static QString dateStringForOFXRequestWithDate(const QDateTime& date);
    static QString dateStringForSoapRequestWithDate(const QDateTime& date);
    static std::optional<QDateTime> fromDateFromFileName(const QString& name);
    static std::optional<QDateTime> lastDateInFileNames(const QStringList& names);
    static std::optional<QDateTime> lastToDateInFileNames(const QStringList& names);
    static bool dateEqualsDate(const QDateTime& a, const QDateTime& b);
    // The order of statement names: shorter than 8 characters first, else by their first 8 characters.
    static bool fileNameLessThan(const QString& a, const QString& b);

    // Today's count plus one, as it stands in the shared file now.
    qint64 incrementForToday() const;
    // Takes the next number of the day (guarded), false when the shared file could not be written.
    std::optional<qint64> takeTodaysIncrement();
    QString todaysDateStamp() const;
    QString bank() const { return bank_; }
    QString contract() const { return contract_; }

private:
    QString downloadsFolderForKind(bool forEDocuments) const;
    bool folderBelongsToContract(const QString& folder) const;
    void fillKind(QHash<QString, QDateTime>& kind, const QString& bankFolder);

    QString bank_;
    QString contract_;
    QStringList accounts_;
    QString lastUsedFromToFileName_;
    QHash<QString, QDateTime> abstracts_;
    QHash<QString, QDateTime> eDocuments_;
};
