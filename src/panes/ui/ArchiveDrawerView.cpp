#include "panes/ui/ArchiveDrawerView.h"

#include "foundation/Localization.h"
#include "foundation/ZVNFonts.h"
#include "panes/ArchiveDrawerController.h"
#include "panes/ui/ZVNSelectionsButtonViewInArchives.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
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
    layout->addWidget(list_, 1);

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
    if (changed)
        controller_->reloadTableView();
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
