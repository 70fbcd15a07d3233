#include "panes/ui/ArchiveDrawerView.h"

#include "binder/ZVNData.h"
#include "foundation/Localization.h"
#include "foundation/ZVNFonts.h"
#include "model/MyAccount.h"
#include "panes/ArchiveDrawerController.h"
#include "panes/ArchiveDrawerHost.h"
#include "panes/ui/ZVNBanksAndAccountsSummariesView.h"
#include "panes/ui/ZVNSelectionsButtonViewInArchives.h"

#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTextOption>
#include <QVBoxLayout>

namespace {

// Order titles: number, date and account aligned on the title's tab stops.
class ArchiveDrawerTabsDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QVariant stops = index.data(ArchiveDrawerController::TabStopsRole);
        if (!stops.isValid()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem background = option;
        initStyleOption(&background, index);
        background.text.clear();
        QStyle* style = background.widget ? background.widget->style() : nullptr;
        if (style)
            style->drawControl(QStyle::CE_ItemViewItem, &background, painter, background.widget);
        QTextOption text(Qt::AlignLeft | Qt::AlignVCenter);
        text.setWrapMode(QTextOption::NoWrap);
        QList<QTextOption::Tab> tabs;
        for (double stop : stops.value<QList<double>>())
            tabs << QTextOption::Tab(stop, QTextOption::LeftTab);
        text.setTabs(tabs);
        painter->save();
        painter->setFont(ZVNFonts::zolVanDrawerListFont());
        painter->setPen(option.palette.color(option.state & QStyle::State_Selected ? QPalette::HighlightedText
                                                                                   : QPalette::Text));
        painter->drawText(QRectF(option.rect).adjusted(4, 0, -4, 0), index.data().toString(), text);
        painter->restore();
    }
};

// The summaries of the own accounts choose through the list of own accounts behind them, as a click on
// its row would: one account, or none for all of them.
class ArchiveDrawerSummariesDelegate : public QObject, public ZVNBanksAndAccountsSummariesView::Delegate
{
public:
    ArchiveDrawerSummariesDelegate(ArchiveDrawerHost& host, ArchiveDrawerController& controller,
                                   QObject* parent)
        : QObject(parent), host_(host), controller_(controller)
    {}

    QVariantMap accountsInfos() const override
    {
        ZVNData* data = host_.zvnData();
        if (!data)
            return {};
        // Balances change with every statement read: the infos are made afresh for each drawing.
        data->refreshAccountsInfos();
        return data->accountsInfos();
    }
    QString nameOf(const QString& account) const
    {
        if (account == QLatin1String("all"))
            return account;
        ZVNData* data = host_.zvnData();
        const std::shared_ptr<MyAccount> found =
            data ? data->myAccountWithAnyAccountRepresentation(account) : nullptr;
        return found ? found->myAccountName() : QString();
    }
    // The summaries' key of an account's name: its IBAN, or the name for an account without one.
    QString keyOf(const QString& name) const
    {
        if (name.isEmpty() || name == QLatin1String("all"))
            return name;
        ZVNData* data = host_.zvnData();
        const std::shared_ptr<MyAccount> found = data ? data->myAccountWithName(name) : nullptr;
        return found && !found->myIBAN().isEmpty() ? found->myIBAN() : name;
    }
    void userClickedAccount(const QString& account) override
    {
        const QString name = nameOf(account);
        if (name.isEmpty() || controller_.tagOfSelectedArchiveType() != 4)
            return;
        const int row = int(controller_.rowTitles().indexOf(name));
        QItemSelectionModel& selection = controller_.selectionModel();
        if (row < 0)
            selection.clearSelection(); // "all", or an inactive account the list leaves out
        else
            selection.select(controller_.index(row, 0),
                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    void userClickedUpdateArrowForAccount(const QString& account) override
    {
        const QString name = nameOf(account);
        if (!name.isEmpty() && name != QLatin1String("all"))
            host_.updateBalanceOfAccount(name);
    }

private:
    ArchiveDrawerHost& host_;
    ArchiveDrawerController& controller_;
};

} // namespace

ArchiveDrawerView::ArchiveDrawerView(ArchiveDrawerHost& host, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("archiveDrawer"));
    controller_ = new ArchiveDrawerController(host, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    selector_ = new ZVNSelectionsButtonViewInArchives(this);
    layout->addWidget(selector_);
    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("archivesSearchField"));
    search_->setPlaceholderText(localizedMiscString(QStringLiteral("archivesSearchBeneficiaries")));
    search_->setClearButtonEnabled(true);
    search_->setVisible(false);
    layout->addWidget(search_);
    list_ = new QListView(this);
    list_->setObjectName(QStringLiteral("drawersTableView"));
    list_->setFrameShape(QFrame::NoFrame);
    list_->setModel(controller_);
    list_->setSelectionModel(&controller_->selectionModel());
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setUniformItemSizes(true);
    list_->setFont(ZVNFonts::zolVanDrawerListFont());
    list_->setItemDelegate(new ArchiveDrawerTabsDelegate(list_));
    list_->installEventFilter(this);
    list_->viewport()->installEventFilter(this);
    pages_ = new QStackedWidget(this);
    pages_->setObjectName(QStringLiteral("drawersTabView"));
    pages_->addWidget(list_);
    summaries_ = new ZVNBanksAndAccountsSummariesViewController(pages_);
    summaries_->setObjectName(QStringLiteral("archivesAccountsSummaries"));
    auto* summariesDelegate = new ArchiveDrawerSummariesDelegate(host, *controller_, summaries_);
    summaries_->setDelegate(summariesDelegate);
    summariesKeyOf_ = [summariesDelegate](const QString& name) { return summariesDelegate->keyOf(name); };
    pages_->addWidget(summaries_);
    layout->addWidget(pages_, 1);
    // The summaries show the list's choice, also one made otherwise (a restored state, a shown order).
    connect(&controller_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ArchiveDrawerView::summariesFollowTheList);
    connect(controller_, &QAbstractItemModel::modelReset, this, [this] {
        if (pages_->currentWidget() == summaries_)
            summaries_->refreshView();
        summariesFollowTheList();
    });

    // The interface state takes the type first; the tag's list is then rebuilt for it.
    connect(selector_, &ZVNSelectionsButtonView::clickedButton, this, [this](const QVariantMap& info) {
        emit clickedButton(info);
        controller_->displayArchivesSubsetWithTag(info.value(QStringLiteral("tag")).toInt());
    });
    connect(search_, &QLineEdit::textChanged, controller_, [this](const QString& text) {
        if (text != controller_->searchText())
            controller_->controlTextDidChange(text);
    });
    connect(controller_, &ArchiveDrawerController::searchTextShouldBeShown, search_,
            [this](const QString& text) {
                if (search_->text() != text)
                    search_->setText(text);
            });
    connect(controller_, &ArchiveDrawerController::scrollToRowRequested, list_,
            [this](int row) { list_->scrollTo(controller_->index(row, 0)); });
}

ArchiveDrawerView::~ArchiveDrawerView() = default;

void ArchiveDrawerView::showArchiveType(int archiveType)
{
    const bool changed = shownArchiveType_ != archiveType;
    shownArchiveType_ = archiveType;
    selector_->setSelected(archiveType);
    selector_->update();
    search_->setVisible(archiveType == 1);
    pages_->setCurrentWidget(archiveType == 4 ? static_cast<QWidget*>(summaries_) : list_);
    if (changed)
        controller_->reloadTableView();
    if (archiveType == 4) {
        summaries_->refreshView();
        summariesFollowTheList();
    }
}

void ArchiveDrawerView::summariesFollowTheList()
{
    if (controller_->tagOfSelectedArchiveType() != 4)
        return;
    const QVariant chosen = controller_->currentElement();
    const QString key = chosen.isValid() ? summariesKeyOf_(chosen.toString()) : QStringLiteral("all");
    if (summaries_->view()->selectedAccount() != key)
        summaries_->selectMyAccount(key);
}

bool ArchiveDrawerView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == list_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Delete || key->key() == Qt::Key_Backspace) {
            controller_->deleteSelectedRowsInTableView();
            return true;
        }
    }
    if (watched == list_->viewport() && event->type() == QEvent::Resize)
        controller_->setListWidth(list_->viewport()->width());
    return QWidget::eventFilter(watched, event);
}
