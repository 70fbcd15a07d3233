/*
 * Puts the drawn account summaries in front of the statements view's account list, which stays the
 * one place where the choice is kept. A click on a summary only sets the list's current row; the
 * row change then comes back through the follow function, which refreshes the summaries and marks
 * the account. The delegate translates between the two sides: the list's rows carry account names,
 * the summaries are selected by IBAN where there is one, and "all" means the same in both.
 */
#include "mainwindow/ui/ZVNStatementsSummaries.h"

#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "mainwindow/ui/ZVNMyAccountsAbstractsView.h"
#include "mainwindow/ui/ZVNWindowController.h"
#include "model/MyAccount.h"
#include "panes/ui/ZVNBanksAndAccountsSummariesView.h"

#include <QListWidget>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace {

class StatementsSummariesDelegate : public QObject, public ZVNBanksAndAccountsSummariesView::Delegate
{
public:
    StatementsSummariesDelegate(ZVNWindowController& controller, QListWidget* list, QObject* parent)
        : QObject(parent), controller_(controller), list_(list)
    {}

    // Looked up on each use and not kept, so the delegate works on the binder shown now; null when
    // there is none.
    ZVNData* data() const
    {
        ZVNDocument* document = controller_.document();
        return document ? &document->zvnData() : nullptr;
    }
    QVariantMap accountsInfos() const override
    {
        ZVNData* binder = data();
        if (!binder)
            return {};
        // Balances change with every statement read: the infos are made afresh for each drawing.
        binder->refreshAccountsInfos();
        return binder->accountsInfos();
    }
    // Gives an empty name for an account the binder does not know or when there is no binder; the
    // click handlers then do nothing.
    QString nameOf(const QString& account) const
    {
        if (account == QLatin1String("all"))
            return account;
        ZVNData* binder = data();
        const std::shared_ptr<MyAccount> found = binder ? binder->myAccountWithAnyAccountRepresentation(account)
                                                        : nullptr;
        return found ? found->myAccountName() : QString();
    }
    // The summaries' key of a listed name: its IBAN, or the name for an account without one.
    QString keyOf(const QString& name) const
    {
        if (name == QLatin1String("all") || name.isEmpty())
            return name;
        ZVNData* binder = data();
        const std::shared_ptr<MyAccount> found = binder ? binder->myAccountWithName(name) : nullptr;
        return found && !found->myIBAN().isEmpty() ? found->myIBAN() : name;
    }
    void userClickedAccount(const QString& account) override
    {
        const QString name = nameOf(account);
        if (!list_ || name.isEmpty())
            return;
        for (int row = 0; row < list_->count(); ++row)
            if (list_->item(row)->data(Qt::UserRole).toString() == name) {
                // Does not mark the summary itself: the row change signal does that. If the row is
                // already the current one, no signal is sent and nothing more happens.
                list_->setCurrentRow(row);
                return;
            }
    }
    void userClickedUpdateArrowForAccount(const QString& account) override
    {
        // A balance is fetched for one account at a time, so "all" is left out here, although
        // nameOf() lets it through.
        const QString name = nameOf(account);
        if (!name.isEmpty() && name != QLatin1String("all"))
            controller_.updateBalanceOfAccount(name);
    }

private:
    ZVNWindowController& controller_;
    // Becomes null by itself when the list is destroyed, and is null from the start if the pane
    // has no such list.
    QPointer<QListWidget> list_;
};

} // namespace

namespace ZVNStatementsSummaries {

QWidget* makeDrawer(ZVNWindowController& controller, ZVNMyAccountsAbstractsView& statements)
{
    auto* pane = new QWidget;
    pane->setObjectName(QStringLiteral("statementsSummariesPane"));
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* summaries = new ZVNBanksAndAccountsSummariesViewController(pane);
    layout->addWidget(summaries);
    // The pane takes ownership of the list's pane but does not add it to the layout, so it takes
    // up no room.
    QWidget* listPane = statements.drawer();
    listPane->setParent(pane);
    listPane->hide();
    pane->setFocusProxy(summaries);

    auto* list = listPane->findChild<QListWidget*>(QStringLiteral("abstractsAccounts"));
    // A child of the summaries, so it is deleted with them; the follow function, which also uses
    // it, is connected with the summaries as context and stops with them.
    auto* delegate = new StatementsSummariesDelegate(controller, list, summaries);
    summaries->setDelegate(delegate);
    if (!list)
        return pane;
    // The list is filled again whenever the statements are listed anew; the summaries follow its choice.
    auto follow = [summaries, list, delegate] {
        summaries->refreshView();
        const QListWidgetItem* item = list->currentItem();
        // Without a current row the name is empty, and keyOf() passes it on as an empty key.
        summaries->selectMyAccount(delegate->keyOf(item ? item->data(Qt::UserRole).toString() : QString()));
    };
    QObject::connect(list, &QListWidget::currentRowChanged, summaries, [follow](int) { follow(); });
    // The signal comes while the list is still being filled. The zero timer puts the call off
    // until control is back in the event loop, so that it reads the rows and the choice as they
    // then stand; several insertions lead to several calls.
    QObject::connect(list->model(), &QAbstractItemModel::rowsInserted, summaries,
                     [summaries, follow] { QTimer::singleShot(0, summaries, follow); });
    return pane;
}

} // namespace ZVNStatementsSummaries
