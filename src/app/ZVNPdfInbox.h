// The folder that takes printed PDFs in: the print dialogs of the desktop ("Print to file") or any program
// save a PDF there, and the application hands each new file on once its size has stopped changing. A file
// already there when watching starts is handed on as well, so nothing printed while the application was
// closed is missed. Main thread.
#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

class QFileSystemWatcher;
class QTimer;

class ZVNPdfInbox : public QObject
{
    Q_OBJECT

public:
    // Watches `folder` (created when missing); `settleMilliseconds` is how long a file's size must stay
    // the same before it counts as written.
    explicit ZVNPdfInbox(const QString& folder, int settleMilliseconds = 500, QObject* parent = nullptr);
    ~ZVNPdfInbox() override;

    QString folder() const { return folder_; }
    bool isWatching() const;
    // Looks at the folder now (also done whenever it changes).
    void scan();

signals:
    // A complete PDF in the folder, handed on once.
    void pdfArrived(const QString& path);

private:
    QString folder_;
    int settle_;
    QFileSystemWatcher* watcher_;
    QTimer* timer_;
    QHash<QString, qint64> pendingSizes_;
    QSet<QString> handedOn_;
};
