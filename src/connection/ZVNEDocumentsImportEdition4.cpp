// The e-documents that binders of edition 4 kept inside their data: read on a worker, added to the shared
// store on the main thread (their PDFs are in the EDocuments folder already), then the store is saved. A binder
// that cannot be read is skipped and named, so the caller can try again: the binders read are not read in
// vain, since this edition drops their edition-4 store the next time it saves them.
#include "connection/ZVNEDocumentsImport.h"

#include "binder/RetainedArchiveRecord.h"
#include "binder/ZVNData.h"
#include "database/ZVNEDocumentsManager.h"
#include "foundation/ZVNErrorsReporting.h"
#include "platform/MainThread.h"
#include "platform/NotificationCenter.h"

#include <QFileInfo>
#include <QThreadPool>
#include <unordered_map>

namespace {

ZVNEDocumentPtr edition4Record(const RetainedEDocument& kept)
{
    auto document = std::make_shared<ZVNEDocument>();
    document->setBank(kept.value(QStringLiteral("bank")).toString());
    document->setAccountForBankConnectionAsDirectory(
        kept.value(QStringLiteral("accountForBankConnectionAsDirectory")).toString());
    document->setTitle(kept.value(QStringLiteral("title")).toString());
    document->setFile(kept.value(QStringLiteral("file")).toString());
    const ArchiveValue date = kept.value(QStringLiteral("date"));
    document->setDate(date.isNil() ? QDateTime() : date.toDateTime().toLocalTime());
    document->setType(int(kept.value(QStringLiteral("type")).toInt64()));
    document->setUniqueIDFromBank(kept.value(QStringLiteral("uniqueIDFromBank")).toString());
    document->setSeen(kept.value(QStringLiteral("seen")).toBool());
    return document;
}

} // namespace

void ZVNEDocumentsImport::importZV4EDocumentsInThread(ZVNEDocumentsManager& store,
                                                      const QStringList& binderPaths,
                                                      std::function<void(const Edition4Outcome&)> done)
{
    ZVNEDocumentsManager* target = &store;
    QThreadPool::globalInstance()->start([target, binderPaths, done = std::move(done)] {
        Edition4Outcome outcome;
        // Records are merged by bank document id; the first binder that holds one gives it.
        std::unordered_map<QString, ZVNEDocumentPtr> gathered;
        for (const QString& path : binderPaths) {
            QString error;
            const std::shared_ptr<ZVNData> data = ZVNData::zvnDataWithContentsOfFile(path, &error);
            if (!data) {
                ZVNErrorsReporting::sharedErrorsReporting().reportErrorDescriptionContext(
                    QStringLiteral("Could not open document with error: %1").arg(error),
                    "-[ZVNEDocumentsManager importZV4EDocumentsInThread]");
                outcome.unreadBinders << QStringLiteral("%1: %2").arg(QFileInfo(path).fileName(), error);
                continue;
            }
            const auto manager = data->eDocumentsManager4();
            if (!manager)
                continue;
            for (const ArchiveValue& item : manager->value(QStringLiteral("eDocuments")).elements()) {
                const auto kept = item.toObjectOfClass<RetainedEDocument>();
                if (!kept)
                    continue;
                ZVNEDocumentPtr record = edition4Record(*kept);
                if (!record->uniqueIDFromBank().isNull())
                    gathered.try_emplace(record->uniqueIDFromBank(), std::move(record));
            }
        }
        std::vector<ZVNEDocumentPtr> records;
        records.reserve(gathered.size());
        for (auto& [id, record] : gathered)
            records.push_back(std::move(record));
        MainThread::post([target, records = std::move(records), outcome, done]() mutable {
            const int before = int(target->eDocuments().size());
            for (const ZVNEDocumentPtr& record : records)
                target->addEDocument(record);
            outcome.added = int(target->eDocuments().size()) - before;
            QString error;
            if (!target->save(&error))
                outcome.saveError =
                    error.isEmpty() ? QStringLiteral("the e-documents store is not saved now") : error;
            // The tab shows the store as it now stands, without a new start of the program.
            NotificationCenter::defaultCenter().post(QStringLiteral("ZVNEDocumentsListDidChangeNotification"));
            if (done)
                done(outcome);
        });
    });
}
