// The directory of Swiss and Liechtenstein banks by clearing number (institution id): names, domiciles,
// postal accounts, BICs and the head office of each number. Read from "Clearings.plist", "Bics.plist" and
// "ClearingHeads.plist": the rebuilt copies in the application's data folder when a complete set is there,
// else the copies shipped as resources. The shared instance is made on first use (main thread) and never
// changes; look-ups go through hash indexes built once, and keep the directory's order. Main thread only.
#pragma once

#include "rules/ClearingEntry.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

class HttpSession;

class ZVNClearingsManager
{
public:
    static ZVNClearingsManager& sharedClearingsManager();
    // What the shared instance is made from: the rebuilt directory when all of it reads back, else the
    // shipped one.
    static std::unique_ptr<ZVNClearingsManager> loadPreferredDirectory();

    // A directory read from the three lists in `folder` (":" for the shipped resources); a missing or
    // unreadable list leaves its table empty, so every look-up on it finds nothing.
    explicit ZVNClearingsManager(const QString& folder);
    // A directory from tables in memory.
    ZVNClearingsManager(ClearingEntries allClearingsInfos, QHash<QString, ClearingEntry> bicsDatabase,
                        QHash<QString, QString> clearingHeadsDatabase);

    ZVNClearingsManager(const ZVNClearingsManager&) = delete;
    ZVNClearingsManager& operator=(const ZVNClearingsManager&) = delete;

    // Where the rebuilt directory lives, and whether a complete readable set is there.
    static QString installedDirectoryPath();
    static bool isCompleteDirectory(const QString& folder);
    // Whether all three lists were read and the directory holds entries.
    bool isComplete() const { return m_complete; }
    // The folder this directory was read from (":" for the resources), or a null text for tables in memory.
    QString sourceFolder() const { return m_sourceFolder; }

    const ClearingEntries& allClearingsInfos() const { return m_allClearingsInfos; }
    const QHash<QString, ClearingEntry>& bicsDatabase() const { return m_bicsDatabase; }
    const QHash<QString, QString>& clearingHeadsDatabase() const { return m_clearingHeadsDatabase; }

    // Entries by clearing number. Unless noted the given number is used as it stands ("00762" finds nothing).
    ClearingEntries foundForClearing(const QString& clearing) const;
    static ClearingEntries filteredByZip(const ClearingEntries& entries);
    bool clearingExists(const QString& clearing) const;
    bool forUniqueClearingGetFoundClearingGetBankNameGetBankZipGetBankCityGetBic(
        const QString& clearing, bool* foundClearing, QString* bankName, QString* bankZip, QString* bankCity,
        QString* bic) const;
    std::optional<ClearingEntry> firstFoundForClearingZip(const QString& clearing, const QString& zip) const;
    // One new entry ("zip", "clearing", "bank", "city") as soon as an entry of the clearing has the postal
    // code; else every entry of the clearing, unfiltered, in directory order.
    ClearingEntries foundForClearingInIBANZip(const QString& clearing, const QString& zip) const;
    // Entries whose text under one of the keys contains the value, ignoring case. An empty answer is where
    // the interface beeps: it calls the no-match handler, when one is set.
    ClearingEntries foundForValueTags(const QString& value, const QStringList& tags) const;
    void setNoMatchHandler(std::function<void()> handler) { m_noMatchHandler = std::move(handler); }
    // Banks by clearing (leading zeros dropped; a non-empty clearing decides alone, the entries copied with
    // their postal account reduced to digits and "-") or else by postal account in the directory's form.
    ClearingEntries banksWithClearingPostAccountCodingLineType(const QString& clearing,
                                                               const QString& postAccount,
                                                               int codingLineType) const;
    // The postal account as the directory writes it for coding lines of types 3 to 8; else unchanged.
    static QString postAccountAsFormattedInDBWithCodingLineType(const QString& postAccount,
                                                                int codingLineType);

    // Single values; the clearing number is normalised first ("00762" -> "762").
    QString bankNameShortForClearing(const QString& clearing) const;
    QString bankNameForClearing(const QString& clearing) const;
    QString bankZipForClearing(const QString& clearing) const;
    QString bankCityForClearing(const QString& clearing) const;
    QString firstSixBankNameForClearing(const QString& clearing) const;
    QString clearingHeadForClearing(const QString& clearing) const;
    QString bicForClearing(const QString& clearing) const;
    // The short name of the bank of a (Swiss) IBAN, by its institution id.
    QString bankNameShortInIBAN(const QString& iban) const;
    // The bank code of the head office of an IBAN's institution id ("ZKB"), for folder names; null for banks
    // without a code.
    QString bankNameShortForIbanAsDirectory(const QString& iban) const;
    // The bank connection interface of a clearing (not normalised); -1 when the directory does not know it.
    int connectionInterfaceIdentifierForClearing(const QString& clearing) const;

    // Logo names: one per clearing number; every clearing of a head office shares the head office's logo.
    // No logo images are shipped; a bank without one is shown by its name (bankNameForClearing).
    static QString logoNameForClearing(const QString& clearing);
    QString sharedLogoNameForClearing(const QString& clearing) const;

    // The master-file layout.
    static QStringList rangesArray();
    static QStringList arrayWithLineString(const QString& line);

    // Rebuilds the directory from the bank master file downloaded from the configured address
    // (bankMasterFileURL) and installs it for the next start; the running directory stays as it is. Runs on
    // the main thread without blocking it: the completion (optional) says whether a new directory was
    // installed, or why not. A failed, cut-off or unreadable download leaves the directory in use untouched.
    using UpdateCompletion = std::function<void(bool installed, const QString& error)>;
    static void updateClearingsAndBics(UpdateCompletion completion = {});
    // The same with a session and target of the caller's (the session must outlive the download).
    static void downloadAndInstallDirectory(HttpSession& session, const QUrl& url,
                                            const QString& targetFolder, int minimumEntries,
                                            UpdateCompletion completion);
    // The same from a master file already on disk.
    static bool updateClearingsAndBicsFromFile(const QString& path, QString* error = nullptr);
    // The address of the bank master file: the host configured under bankMasterFileHostKey() in the service
    // addresses (ServiceHosts.json), else the publisher's, with the file's published path.
    static QString bankMasterFileHostKey() { return QStringLiteral("bankMasterFileHost"); }
    static QUrl bankMasterFileURL();
    // The published master file holds several thousand lines; far fewer means it was not fully had.
    static constexpr int minimumMasterFileEntries = 1000;
    // The rebuild from data already at hand: converts, checks, writes all three lists into a fresh folder
    // beside `targetFolder` and only then swaps it in. Fewer than `minimumEntries` entries, or a text that
    // ends inside a line, count as a failed download.
    static bool installDirectoryFromMasterFile(const QByteArray& masterFile,
                                               const QList<QByteArray>& currentDirectories,
                                               const QString& targetFolder, int minimumEntries,
                                               QString* error = nullptr);

private:
    void buildIndexes();
    ClearingEntries entriesWithClearing(const QString& clearing) const;
    std::optional<ClearingEntry> lastFoundForNormalizedClearing(const QString& clearing) const;

    ClearingEntries m_allClearingsInfos;
    QHash<QString, ClearingEntry> m_bicsDatabase;
    QHash<QString, QString> m_clearingHeadsDatabase;
    QHash<QString, QList<qsizetype>> m_indexesByClearing;
    QHash<QString, QList<qsizetype>> m_indexesByPostAccount;
    // foundForClearing answers by number, filtered and sorted once; the tables never change.
    mutable QHash<QString, ClearingEntries> m_foundByClearing;
    QString m_sourceFolder;
    bool m_complete = false;
    std::function<void()> m_noMatchHandler;
};
