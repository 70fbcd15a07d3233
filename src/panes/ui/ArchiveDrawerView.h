// The archives tab's left pane: the type selector above, the beneficiaries' search field (shown for the
// beneficiaries only) and the one-column list of ArchiveDrawerController, order titles drawn with their tab
// stops. Delete or Backspace in the list deletes the selected beneficiary or group. For the own accounts
// the drawn summaries per bank take the list's place: a click chooses the account whose archived payments
// are listed (through the list, which stays behind them), the check box all of them, an arrow fetches the
// account's balance.
//
// Made by the window over its ArchiveDrawerHost (not owned, outlives the pane). Main thread only.
#pragma once

#include <QWidget>
#include <functional>

class ArchiveDrawerController;
class ArchiveDrawerHost;
class QLineEdit;
class QListView;
class QStackedWidget;
class ZVNBanksAndAccountsSummariesViewController;
class ZVNSelectionsButtonViewInArchives;

class ArchiveDrawerView : public QWidget
{
    Q_OBJECT

public:
    explicit ArchiveDrawerView(ArchiveDrawerHost& host, QWidget* parent = nullptr);
    ~ArchiveDrawerView() override;

    ArchiveDrawerController& controller() const { return *controller_; }
    ZVNSelectionsButtonViewInArchives& selector() const { return *selector_; }
    QListView& drawersTableView() const { return *list_; }
    QLineEdit& searchField() const { return *search_; }
    ZVNBanksAndAccountsSummariesViewController& summaries() const { return *summaries_; }

    // The interface state's archive type: the selector, the search field and the list follow it.
    void showArchiveType(int archiveType);

signals:
    // The selector was pressed: {"tag", "sender"}.
    void clickedButton(const QVariantMap& info);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void summariesFollowTheList();

    ArchiveDrawerController* controller_ = nullptr;
    ZVNSelectionsButtonViewInArchives* selector_ = nullptr;
    QLineEdit* search_ = nullptr;
    QListView* list_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    ZVNBanksAndAccountsSummariesViewController* summaries_ = nullptr;
    std::function<QString(const QString&)> summariesKeyOf_; // an account's name -> the summaries' key
    int shownArchiveType_ = -1;
};
