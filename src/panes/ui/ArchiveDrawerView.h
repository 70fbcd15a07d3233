// The archives tab's left pane: the type selector above, the beneficiaries' search field (shown for the
// beneficiaries only) and the one-column list of ArchiveDrawerController, order titles drawn with their tab
// stops. Delete or Backspace in the list deletes the selected beneficiary or group.
//
// Made by the window over its ArchiveDrawerHost (not owned, outlives the pane). Main thread only.
#pragma once

#include <QWidget>

class ArchiveDrawerController;
class ArchiveDrawerHost;
class QLineEdit;
class QListView;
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

    // The interface state's archive type: the selector, the search field and the list follow it.
    void showArchiveType(int archiveType);

signals:
    // The selector was pressed: {"tag", "sender"}.
    void clickedButton(const QVariantMap& info);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ArchiveDrawerController* controller_ = nullptr;
    ZVNSelectionsButtonViewInArchives* selector_ = nullptr;
    QLineEdit* search_ = nullptr;
    QListView* list_ = nullptr;
    int shownArchiveType_ = -1;
};
