/*
 * Connects the drawn account summaries with the binder. The binder is asked for through data_ at
 * each use and not kept, so without one the pane has no infos and finds no account. Clicks come
 * back through the private delegate: a chosen account goes out as accountChosen, an arrow calls
 * updateBalance.
 */
#include "mainwindow/ui/EDocumentsDrawerController.h"

#include "binder/ZVNData.h"
#include "model/MyAccount.h"
#include "panes/ui/ZVNBanksAndAccountsSummariesView.h"

#include <QVBoxLayout>

// Reads the pane's private data_ through a reference, so it must not outlive the pane.
class EDocumentsDrawerController::Delegate : public ZVNBanksAndAccountsSummariesView::Delegate
{
public:
    Delegate(EDocumentsDrawerController& owner, std::function<void(const QString&)> updateBalance)
        : owner_(owner), updateBalance_(std::move(updateBalance))
    {}
    QVariantMap accountsInfos() const override
    {
        ZVNData* binder = owner_.data_ ? owner_.data_() : nullptr;
        if (!binder)
            return {};
        binder->refreshAccountsInfos();
        return binder->accountsInfos();
    }
    void userClickedAccount(const QString& account) override { emit owner_.accountChosen(account); }
    void userClickedUpdateArrowForAccount(const QString& account) override
    {
        ZVNData* binder = owner_.data_ ? owner_.data_() : nullptr;
        const std::shared_ptr<MyAccount> found =
            binder ? binder->myAccountWithAnyAccountRepresentation(account) : nullptr;
        // Whatever form the summaries passed, updateBalance_ receives the account's name; an
        // unknown account does nothing.
        if (found && updateBalance_)
            updateBalance_(found->myAccountName());
    }

private:
    EDocumentsDrawerController& owner_;
    std::function<void(const QString&)> updateBalance_;
};

EDocumentsDrawerController::EDocumentsDrawerController(std::function<ZVNData*()> data,
                                                       std::function<void(const QString&)> updateBalance,
                                                       QWidget* parent)
    : QWidget(parent), data_(std::move(data))
{
    setObjectName(QStringLiteral("eDocumentsDrawer"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    summaries_ = new ZVNBanksAndAccountsSummariesViewController(this);
    layout->addWidget(summaries_);
    delegate_ = new Delegate(*this, std::move(updateBalance));
    summaries_->setDelegate(delegate_);
    setFocusProxy(summaries_);
}

EDocumentsDrawerController::~EDocumentsDrawerController()
{
    // The summaries are a child widget, destroyed by the QWidget base after this body, so they
    // must let go of the delegate before it is deleted. The delegate has no Qt parent, hence the
    // explicit delete.
    summaries_->setDelegate(nullptr);
    delete delegate_;
}

void EDocumentsDrawerController::selectMyAccount(const QString& account)
{
    QString key = account;
    if (!account.isEmpty() && account != QLatin1String("all")) {
        // The summaries know an account by its IBAN, or by its name when it has none.
        ZVNData* binder = data_ ? data_() : nullptr;
        const std::shared_ptr<MyAccount> found =
            binder ? binder->myAccountWithAnyAccountRepresentation(account) : nullptr;
        // An account the binder does not know keeps the key as given.
        if (found)
            key = found->myIBAN().isEmpty() ? found->myAccountName() : found->myIBAN();
    }
    summaries_->selectMyAccount(key);
}

void EDocumentsDrawerController::refresh()
{
    summaries_->refreshView();
}
