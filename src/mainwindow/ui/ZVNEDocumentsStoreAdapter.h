// The E-Documents tab's way into the shared e-documents store: the binder's accounts turned into the
// store's bank and account folder, records turned into the tab's rows, the tab's one-file import with the
// binder's accepting accounts, the marks, the filing and the deletion by the records' ids.
//
// Owned by the window controller; the store is asked for only when the tab needs it (the shared instance
// reads its file at first use). Main thread only.
#pragma once

#include "panes/ZVNEDocumentsVC.h"

#include <functional>

class ZVNData;
class ZVNEDocumentsManager;

class ZVNEDocumentsStoreAdapter : public ZVNEDocumentsStoreAccess
{
public:
    // `data` gives the binder shown (null: none); `store` the store (the shared one unless given).
    explicit ZVNEDocumentsStoreAdapter(std::function<const ZVNData*()> data,
                                       std::function<ZVNEDocumentsManager&()> store = {});
    ~ZVNEDocumentsStoreAdapter() override;

    QList<ZVNEDocumentsListItem> eDocumentsForAccount(const QString& account, const QString& year,
                                                      const QString& quarter, int type) const override;
    bool setSeen(const QString& uniqueIDFromBank, bool seen) override;
    bool fileIntoType(const QString& uniqueIDFromBank, int type) override;
    QString pdfPathForEDocument(const QString& uniqueIDFromBank) const override;
    QStringList allYearsInEDocuments() const override;
    int unseenEDocumentsCount() const override;
    void flagAllAsSeen() override;
    ImportAnswer importEDocumentAtPath(const QString& path) override;
    bool acceptsImports() const override;
    bool deleteEDocuments(const QStringList& uniqueIDsFromBank, QString* error) override;

    static ZVNEDocumentsListItem itemOf(const class ZVNEDocument& record);

private:
    ZVNEDocumentsManager& store() const;

    std::function<const ZVNData*()> data_;
    std::function<ZVNEDocumentsManager&()> store_;
};
