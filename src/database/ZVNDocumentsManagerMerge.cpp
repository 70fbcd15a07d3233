// Merging another binder of the package into the binder shown. The merged binder's file goes to the Trash
// only once the binder shown, with both binders' content, is saved: a crash or a failed save at any moment
// leaves two binders that open (before the save both as they were, after it the merged one and the other
// still in place until it is in the Trash).
#include "database/ZVNDocumentsManager.h"

#include "binder/ZVNBinderMerge.h"
#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "database/ZVNLock.h"
#include "foundation/Localization.h"
#include "foundation/ZVNErrorsReporting.h"
#include "platform/FileSystem.h"
#include "platform/NotificationCenter.h"

#include <QFileInfo>

namespace {

void documentsMergeReport(const QString& text)
{
    ZVNErrorsReporting::sharedErrorsReporting().reportErrorDescriptionContext(
        text, "-[ZVNDocument importAndMergeBinder:]");
}

// Holds this user's lock of the merged binder for the time of the merge: nobody opens it meanwhile.
class MergeLockHolder
{
public:
    explicit MergeLockHolder(const QString& name) : name_(name) {}
    ~MergeLockHolder()
    {
        if (held_)
            ZVNLock::locks()->unlockDocument(name_);
    }
    bool take()
    {
        const auto locks = ZVNLock::locks();
        held_ =
            !locks->cannotTell() && !locks->isBinderUsedBySomebodyElse(name_) && locks->lockDocument(name_);
        return held_;
    }

private:
    QString name_;
    bool held_ = false;
};

// Statement indexing waits while binders are merged, and goes on however the merge ends.
class MergeIndexingPause
{
public:
    MergeIndexingPause()
    {
        NotificationCenter::defaultCenter().post(
            QStringLiteral("ZVNShouldStopIndexingBankEntriesNotification"));
    }
    ~MergeIndexingPause()
    {
        NotificationCenter::defaultCenter().post(
            QStringLiteral("ZVNShouldAllowIndexingBankEntriesNotification"));
    }
    MergeIndexingPause(const MergeIndexingPause&) = delete;
    MergeIndexingPause& operator=(const MergeIndexingPause&) = delete;
};

} // namespace

ZVNDocumentsManager::MergeOutcome ZVNDocumentsManager::importAndMergeBinder(const QString& name,
                                                                            QString* message)
{
    const auto fail = [message](MergeOutcome outcome, const QString& text) {
        if (message)
            *message = text;
        return outcome;
    };
    const QString binder = documentsNameWithoutExtension(name);
    if (!current_ || binder.isEmpty() || binder == currentBinderName_)
        return fail(MergeOutcome::SameBinder, QString());
    const MergeIndexingPause indexingPause;
    const QString path = fullPathOfDocument(binder);
    if (path.isEmpty() || !QFileInfo(path).isFile() || QFileInfo(path).isSymLink())
        return fail(MergeOutcome::Unreadable,
                    localizedMiscString(QStringLiteral("mergeBindersEndMessageFailure")));
    if (current_->shouldNotSaveDocument())
        return fail(MergeOutcome::NotSaved,
                    localizedMiscString(QStringLiteral("mergeBindersEndMessageFailure")));

    MergeLockHolder lock(binder);
    if (!lock.take())
        return fail(MergeOutcome::Locked, localizedMiscString(QStringLiteral("mergeBindersLockedMessage")));
    QString reason;
    const std::shared_ptr<ZVNData> merged = ZVNData::zvnDataWithContentsOfFile(path, &reason);
    if (!merged) {
        documentsMergeReport(QStringLiteral("Could not read the binder %1 to merge: %2").arg(binder, reason));
        return fail(MergeOutcome::Unreadable,
                    localizedMiscString(QStringLiteral("mergeBindersEndMessageFailure")));
    }
    const QString failure = localizedMiscString(QStringLiteral("mergeBindersEndMessageFailure"));
    if (merged->isDocumentProtected())
        return fail(MergeOutcome::Protected,
                    failure + QStringLiteral("\n\n") +
                        localizedMiscString(QStringLiteral("mergeBindersProtectedMessage")));

    // The binder shown as it was, to come back to when its save fails.
    const QByteArray before = current_->zvnData().archivedData(&reason);
    if (before.isEmpty()) {
        documentsMergeReport(QStringLiteral("Could not keep the binder %1 before merging: %2")
                                 .arg(currentBinderName_, reason));
        return fail(MergeOutcome::NotSaved, failure);
    }
    QString protectedMessage;
    ZVNBinderMerge::Summary summary;
    if (!ZVNBinderMerge::importDocument(current_->zvnData(), *merged, &protectedMessage, &summary))
        return fail(MergeOutcome::Protected, failure + QStringLiteral("\n\n") + protectedMessage);
    if (!current_->saveDocument(&reason)) {
        documentsMergeReport(
            QStringLiteral("The merged binder %1 could not be saved, the merge is undone: %2")
                .arg(currentBinderName_, reason));
        // The file on disk is the binder as it was too; should neither read, the merged binder stays in
        // memory (nothing of it is lost, the other file is still there).
        std::shared_ptr<ZVNData> restored = ZVNData::zvnDataWithArchivedData(before);
        if (!restored)
            restored = ZVNData::zvnDataWithContentsOfFile(current_->fileURL());
        if (restored) {
            current_->setZvnData(restored);
            emit currentDocumentChanged(current_.get(), currentBinderName_);
        }
        return fail(MergeOutcome::NotSaved, failure + QStringLiteral("\n\n") + reason);
    }
    QString trashError;
    if (!FileSystem::moveToTrash(path, &trashError))
        documentsMergeReport(
            QStringLiteral("The merged binder %1 could not go to the Trash: %2").arg(binder, trashError));
    else
        emit binderDeleted(binder);
    refreshDocumentsMenus();
    return fail(MergeOutcome::Merged, localizedMiscString(QStringLiteral("mergeBindersEndMessageSuccess")) +
                                          QStringLiteral("\n\n") + ZVNBinderMerge::summaryText(summary));
}
