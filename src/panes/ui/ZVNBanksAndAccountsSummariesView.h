// The drawn summaries of the own accounts: a scrolling list of white boxes, one per bank with its logo (its
// name where no picture is shipped) and one block per own account (name and currency with the balance,
// bank, IBAN), a refresh arrow for accounts that fetch their statements, the selection in grey, and above
// them a check box that selects every account. Where things go is ZVNBanksAndAccountsSummaries'; this view
// paints it and turns clicks, the arrow keys and Enter into its delegate's calls.
//
// The controller widget (ZVNBanksAndAccountsSummariesViewController) holds the check box, the scroll area
// and the view, and rebuilds on "ZVNAccountsBalancesShouldBeUpdatedNotification". Main thread only.
#pragma once

#include "panes/ZVNBanksAndAccountsSummaries.h"

#include <QWidget>

class QCheckBox;
class QScrollArea;

class ZVNBanksAndAccountsSummariesView : public QWidget
{
    Q_OBJECT

public:
    class Delegate
    {
    public:
        virtual ~Delegate();
        // The binder's accounts infos (ZVNData::accountsInfos); empty without binder.
        virtual QVariantMap accountsInfos() const = 0;
        // An account (its IBAN, or its name when it has none) or "all" was chosen.
        virtual void userClickedAccount(const QString& account) = 0;
        virtual void userClickedUpdateArrowForAccount(const QString& account) = 0;
    };

    explicit ZVNBanksAndAccountsSummariesView(QWidget* parent = nullptr);

    void setDelegate(Delegate* delegate) { delegate_ = delegate; }
    // "all", an account's key, or "" for none.
    QString selectedAccount() const { return selected_; }
    void setSelectedAccount(const QString& account);
    // Reads the infos again and takes the height they need (at least the visible height).
    void refreshFrame();
    const ZVNBanksAndAccountsSummaries::Layout& layout() const { return layout_; }
    int numberOfAccounts() const;
    static QSizeF arrowSize() { return QSizeF(16, 16); }
    static QSizeF logoSize() { return QSizeF(210, 33); }

signals:
    // The selection changed by a click or key (the check box mirrors it).
    void selectionChanged(const QString& account);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void relayout();
    QStringList accountKeysInOrder() const;
    void choose(const QString& account, bool arrow);

    Delegate* delegate_ = nullptr;
    QVariantMap infos_;
    ZVNBanksAndAccountsSummaries::Layout layout_;
    QString selected_;
    QPointF mouse_;
    bool mouseInside_ = false;
};

class ZVNBanksAndAccountsSummariesViewController : public QWidget
{
    Q_OBJECT

public:
    explicit ZVNBanksAndAccountsSummariesViewController(QWidget* parent = nullptr);
    ~ZVNBanksAndAccountsSummariesViewController() override;

    ZVNBanksAndAccountsSummariesView* view() const { return view_; }
    QCheckBox* allAccountsBox() const { return all_; }
    void setDelegate(ZVNBanksAndAccountsSummariesView::Delegate* delegate);
    // Selects an account by its key, or "all"; "" clears.
    void selectMyAccount(const QString& account);
    void refreshView();

private:
    ZVNBanksAndAccountsSummariesView* view_;
    QScrollArea* scroll_;
    QCheckBox* all_;
    ZVNBanksAndAccountsSummariesView::Delegate* delegate_ = nullptr;
};
