#include "app/ZVNPdfInbox.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTimer>

ZVNPdfInbox::ZVNPdfInbox(const QString& folder, int settleMilliseconds, QObject* parent)
    : QObject(parent), folder_(folder), settle_(settleMilliseconds), watcher_(new QFileSystemWatcher(this)),
      timer_(new QTimer(this))
{
    QDir().mkpath(folder_);
    if (QFileInfo(folder_).isDir())
        watcher_->addPath(folder_);
    timer_->setSingleShot(true);
    connect(watcher_, &QFileSystemWatcher::directoryChanged, this, [this] { scan(); });
    connect(timer_, &QTimer::timeout, this, [this] { scan(); });
    scan();
}

ZVNPdfInbox::~ZVNPdfInbox() = default;

bool ZVNPdfInbox::isWatching() const
{
    return watcher_->directories().contains(folder_);
}

void ZVNPdfInbox::scan()
{
    const QFileInfoList files = QDir(folder_).entryInfoList(
        {QStringLiteral("*.pdf"), QStringLiteral("*.PDF")}, QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    QHash<QString, qint64> sizes;
    for (const QFileInfo& info : files) {
        // A link could hand on a file from anywhere; only plain files saved into the folder count.
        if (info.isSymLink() || handedOn_.contains(info.filePath()))
            continue;
        sizes.insert(info.filePath(), info.size());
    }
    QStringList settled;
    for (auto it = sizes.cbegin(); it != sizes.cend(); ++it) {
        const auto before = pendingSizes_.constFind(it.key());
        if (before != pendingSizes_.cend() && before.value() == it.value() && it.value() > 0)
            settled << it.key();
    }
    for (const QString& path : settled) {
        sizes.remove(path);
        handedOn_.insert(path);
    }
    // Files that went away may come again under the same name.
    for (auto it = handedOn_.begin(); it != handedOn_.end();)
        it = QFileInfo::exists(*it) ? std::next(it) : handedOn_.erase(it);
    pendingSizes_ = sizes;
    if (!pendingSizes_.isEmpty())
        timer_->start(settle_);
    for (const QString& path : settled)
        emit pdfArrived(path);
}
