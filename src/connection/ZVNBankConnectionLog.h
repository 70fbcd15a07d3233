// The bank connection log: what each connection did (logged in, file downloaded, failures, upload results,
// the bank's own words), kept in the current binder's log text, pruned of entries older than one year, and
// copied into "SharedBankLogs.plist", one text per binder, which every binder of the database shares. The
// application makes one at start-up and installs it; connectors, the export and the ISO intake hand it their
// entries on the main thread. Texts pass the secret masker before they are kept.
//
// The shared file is kept in memory: an entry is added there and the file is saved once per turn of the
// event loop (and when the application saves its shared stores, and when the log goes), so an entry costs
// what the entry costs, not what the whole log costs. Each save takes the file's cross-process guard, takes
// in what another copy of the program saved meanwhile, adds this copy's new entries and replaces the file
// atomically: two programs logging at once each keep their entries, and a program killed while writing
// leaves the file whole. The shared texts keep entries of one year, as the binder's log does, and at most
// 8 Mi characters in all; beyond that the oldest entries of every binder go first.
// A shared file that cannot be read is never written over: it is moved aside for support, what can be
// recovered from it (every binder's text that is whole, a text cut off up to the cut, the newest part of each
// text of a file too large to read) is kept, and the error log says so.
#pragma once

#include "platform/FileReading.h"

#include <QDateTime>
#include <QMap>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QIODevice;

class ZVNBankConnectionLog : public QObject
{
    Q_OBJECT

public:
    // Where the log keeps its texts; the default is the current binder and the database's shared file.
    class Store
    {
    public:
        virtual ~Store() = default;
        virtual QString binderLog() const;
        virtual void setBinderLog(const QString& text);
        virtual QString binderName() const;
        virtual QString sharedLogPath() const;
    };

    explicit ZVNBankConnectionLog(Store* store = nullptr, QObject* parent = nullptr);
    ~ZVNBankConnectionLog() override;

    // The log entries go to (null when none is installed; not owned). Main thread.
    static ZVNBankConnectionLog* installed();
    static void install(ZVNBankConnectionLog* log);

    void logBankMessageOfTypeForBank(const QString& message, qint64 type, const QString& bank);
    void appendToLog(const QString& entry);
    // Adds the entry to the current binder's shared text; the file is saved on the next turn of the loop.
    void logMessageToSharedLog(const QString& entry);
    // Saves the entries not yet in the shared file now. False with the reason (also in the error log) when
    // it could not be saved; the entries are then kept for the next save.
    bool saveSharedLog(QString* error = nullptr);
    bool hasUnsavedSharedEntries() const { return !unsaved_.isEmpty(); }
    // The shared texts keep at most this many characters in all (a year of busy banking fits); tests may
    // set another.
    qsizetype sharedLogMaximumCharacters() const { return sharedMaximum_; }
    void setSharedLogMaximumCharacters(qsizetype maximum) { sharedMaximum_ = maximum; }
    QString logString();
    QString logStringLessThanAYearOld();
    static QString logDateStamp(const QDateTime& moment);
    bool zolVanVersionChanged();
    static std::optional<QDateTime> dateInLogLine(QStringView line);
    static std::optional<QDateTime> dateInLogString(QStringView text);
    // Where `log` begins once its entries that `isYoung` refuses are pruned: 0 when none goes. The rule is
    // the one-year rule of the binder's log with another bound.
    static qsizetype startOfYoungEntries(const QString& log,
                                         const std::function<bool(const QDateTime&)>& isYoung);
    static qint64 secondsInOneYear() { return 365LL * 24 * 3600; }
    void clearLog();
    // Writes the text atomically as UTF-8; false with the reason (for the alert) on failure.
    static bool saveTextAs(const QString& text, const QString& path, QString* error = nullptr);
    // The texts of the shared file, binder name -> text (empty when missing or unreadable).
    static QMap<QString, QString> readSharedLog(const QString& path, QString* error = nullptr);
    // What can be recovered of the texts of a shared file that cannot be read whole (cut off, damaged or
    // too large), keeping at most `keep` characters of each text, its end.
    static QMap<QString, QString> recoverSharedLog(QIODevice& file, qsizetype keep);
    // Prunes shared texts to one year before `now` and to `maximum` characters in all, oldest entries
    // first; true when something went.
    static bool pruneSharedTexts(QMap<QString, QString>& texts, const QDateTime& now, qsizetype maximum);
    // Where an unreadable shared file was moved by the last write (null when none was).
    QString movedAsidePath() const { return movedAsidePath_; }
    // The application's version the entries name; tests may set another.
    void setApplicationVersion(const QString& version) { version_ = version; }
    Store& store() { return *store_; }

signals:
    // The binder's log text changed (the window shows it again).
    void logChanged();

private:
    bool takeInSavedSharedLog(const QString& path, QString* error);
    void reportSharedLogFault(const QString& description);

    std::unique_ptr<Store> ownedStore_;
    Store* store_;
    QString version_;
    QString movedAsidePath_;
    // The shared texts as the file held them when this copy last read or wrote it (`sharedStamp_`).
    QMap<QString, QString> shared_;
    FileReading::Stamp sharedStamp_;
    QString sharedPath_;
    QList<std::pair<QString, QString>> unsaved_; // binder name, entry
    QString unsavedPath_;                        // the shared file they go to
    qsizetype unsavedCharacters_ = 0;
    qsizetype sharedMaximum_ = qsizetype(8) << 20;
    bool saveQueued_ = false;
    QString lastReportedFault_;
};
