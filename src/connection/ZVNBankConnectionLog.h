// The bank connection log: what each connection did (logged in, file downloaded, failures, upload results,
// the bank's own words), kept in the current binder's log text, pruned of entries older than one year, and
// copied into "SharedBankLogs.plist", one text per binder, which every binder of the database shares and
// which is never pruned. The application makes one at start-up and installs it; connectors, the export and
// the ISO intake hand it their entries on the main thread. Texts pass the secret masker before they are kept.
//
// The shared file is read and written under the cross-process guard and replaced atomically, so two
// programs logging at once each keep their entries and a program killed while writing leaves the file
// whole. A shared file that cannot be read is moved aside (never overwritten) and a new one begun.
#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <optional>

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
    // False with the reason when the shared file could not be written (the binder's log has the entry).
    bool logMessageToSharedLog(const QString& entry, QString* error = nullptr);
    QString logString();
    QString logStringLessThanAYearOld();
    static QString logDateStamp(const QDateTime& moment);
    bool zolVanVersionChanged();
    static std::optional<QDateTime> dateInLogLine(const QString& line);
    static std::optional<QDateTime> dateInLogString(const QString& text);
    static qint64 secondsInOneYear() { return 365LL * 24 * 3600; }
    void clearLog();
    // Writes the text atomically as UTF-8; false with the reason (for the alert) on failure.
    static bool saveTextAs(const QString& text, const QString& path, QString* error = nullptr);
    // The texts of the shared file, binder name -> text (empty when missing or unreadable).
    static QMap<QString, QString> readSharedLog(const QString& path, QString* error = nullptr);
    // Where an unreadable shared file was moved by the last write (null when none was).
    QString movedAsidePath() const { return movedAsidePath_; }
    // The application's version the entries name; tests may set another.
    void setApplicationVersion(const QString& version) { version_ = version; }
    Store& store() { return *store_; }

signals:
    // The binder's log text changed (the window shows it again).
    void logChanged();

private:
    std::unique_ptr<Store> ownedStore_;
    Store* store_;
    QString version_;
    QString movedAsidePath_;
};
