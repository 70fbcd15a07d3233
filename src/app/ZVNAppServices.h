// What the lower layers ask of the running application, installed over one controller: the database
// helpers' questions (own accounts through the shared registry, the binder shown through the documents
// manager), the ISO intake's (the current binder's payments and index, the statement store), the model's
// status texts, and the controller's start-up hooks (data-tree check and repair behind the wait panel,
// statement store loaded and indexed on a worker and saved with the binder, the registry rebuilt when its
// file is missing and kept in step with the binder shown, renamed and deleted).
//
// Made by the application's run (tests make their own) after the controller, destroyed before it: the
// destructor takes the providers out again. Main thread.
#pragma once

#include <QObject>
#include <memory>

class ZVNAppController;

class ZVNAppServices : public QObject
{
    Q_OBJECT

public:
    explicit ZVNAppServices(ZVNAppController& controller);
    ~ZVNAppServices() override;

    // The services installed for the layers below (exposed for tests).
    struct Providers;
    const Providers& providers() const { return *providers_; }

private:
    void installHooks();
    void followDocumentsManager();

    ZVNAppController& controller_;
    std::unique_ptr<Providers> providers_;
    bool registryChecked_ = false;
};
