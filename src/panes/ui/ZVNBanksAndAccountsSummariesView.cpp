/*
 * Paints the account summaries from a computed layout and turns mouse and key input into a
 * selection and delegate calls. refreshFrame pulls a snapshot of the infos from the delegate,
 * relayout turns it into rectangles, and painting, hit tests and key order read that one layout,
 * so a change of infos, size or selection has to pass through relayout before the repaint. Input
 * sets the selection, then emits selectionChanged, and calls the delegate on a later turn of the
 * event loop. The controller's check box follows that signal for input and is set by hand when
 * code selects an account.
 */
#include "panes/ui/ZVNBanksAndAccountsSummariesView.h"

#include "foundation/Localization.h"
#include "foundation/ZVNFonts.h"
#include "platform/NotificationCenter.h"

#include <QCheckBox>
#include <QFontMetricsF>
#include <QIcon>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// A text with its bottom at `bottom`, from x (right-aligned: ending at x).
void summariesDrawText(QPainter& painter, const QFont& font, const QString& text, qreal x, qreal bottom,
                       bool rightAligned = false)
{
    // drawText places the baseline, so the descent is taken off the bottom: with bottom 40 and a
    // descent of 4 the baseline is 36. Right-aligned text 80 wide that ends at x 300 starts at
    // 220.
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    const qreal left = rightAligned ? x - metrics.horizontalAdvance(text) : x;
    painter.drawText(QPointF(left, bottom - metrics.descent()), text);
}

} // namespace

ZVNBanksAndAccountsSummariesView::Delegate::~Delegate() = default;

ZVNBanksAndAccountsSummariesView::ZVNBanksAndAccountsSummariesView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("banksAndAccountsSummaries"));
    // Without tracking, move events come only while a button is held, and the arrow would not
    // light up under a passing pointer.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(localizedMiscString(QStringLiteral("abstractsAllAccounts")));
}

int ZVNBanksAndAccountsSummariesView::numberOfAccounts() const
{
    return int(infos_.value(QStringLiteral("sortedMyAccountNames")).toStringList().size());
}

void ZVNBanksAndAccountsSummariesView::setSelectedAccount(const QString& account)
{
    // A silent setter: neither the signal nor the delegate hears of it, so a caller that reacts to
    // them can use it without a loop.
    if (selected_ == account)
        return;
    selected_ = account;
    // The selection is an input of the layout, so a repaint alone would still draw the old one.
    relayout();
    update();
}

void ZVNBanksAndAccountsSummariesView::refreshFrame()
{
    infos_ = delegate_ ? delegate_->accountsInfos() : QVariantMap();
    relayout();
    update();
}

void ZVNBanksAndAccountsSummariesView::relayout()
{
    const QFont& bold = ZVNFonts::zolVanMyAccountSummaryFontBold();
    auto textWidth = [&bold](const QString& text) { return QFontMetricsF(bold).horizontalAdvance(text); };
    // Inside a scroll area the parent is the viewport and its parent the area. The viewport's
    // height is what counts there, as the view's own height grows with its content.
    auto* scroll = parentWidget() ? qobject_cast<QScrollArea*>(parentWidget()->parentWidget()) : nullptr;
    const qreal visible = scroll ? scroll->viewport()->height() : height();
    layout_ = ZVNBanksAndAccountsSummaries::layoutFor(infos_, width(), visible, selected_, arrowSize(),
                                                      logoSize(), textWidth);
    // Rounded up so that the last fraction still fits: 240.2 gives 241. The minimum height is what
    // makes the scroll area scroll; setting it only on a change keeps the resize it causes from
    // starting another round.
    const int wanted = int(std::ceil(layout_.height));
    if (minimumHeight() != wanted)
        setMinimumHeight(wanted);
}

void ZVNBanksAndAccountsSummariesView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void ZVNBanksAndAccountsSummariesView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), palette().window());
    const QFont& bold = ZVNFonts::zolVanMyAccountSummaryFontBold();
    const QFont& plain = ZVNFonts::zolVanMyAccountSummaryFont();
    const QIcon arrow = QIcon::fromTheme(QStringLiteral("view-refresh"));
    for (const auto& box : layout_.boxes) {
        QPainterPath path;
        path.addRoundedRect(box.rect, 10, 10);
        painter.fillPath(path, Qt::white);
        // No logos are shipped: the bank's name stands in the logo's place.
        painter.setPen(QColor(60, 60, 60));
        painter.setFont(ZVNFonts::zolVanSlipTitleFont());
        painter.drawText(box.logoRect, Qt::AlignCenter, box.bank);
        for (const auto& block : box.accounts) {
            if (block.separatorAbove >= 0) {
                painter.setPen(QColor(220, 220, 220));
                painter.drawLine(QPointF(layout_.textLeft, block.separatorAbove),
                                 QPointF(layout_.rightMargin, block.separatorAbove));
            }
            // Filled before the texts, which it would otherwise cover.
            if (block.selected) {
                QPainterPath selection;
                selection.addRoundedRect(block.selectionRect, 5, 5);
                painter.fillPath(selection, QColor(140, 140, 140));
            }
            painter.setPen(block.selected ? QColor(Qt::white) : QColor(Qt::black));
            summariesDrawText(painter, bold, block.nameAndCurrency, layout_.textLeft, block.line1Bottom);
            summariesDrawText(painter, bold, block.total, layout_.rightMargin, block.line1Bottom, true);
            painter.setPen(block.selected ? QColor(Qt::white) : QColor(110, 110, 110));
            summariesDrawText(painter, plain, block.bank, layout_.textLeft, block.line2Bottom);
            summariesDrawText(painter, plain, block.account, layout_.textLeft, block.line3Bottom);
            if (block.hasArrow) {
                // The lit area reaches 4 points past the arrow on each side, so a 16 by 16 arrow
                // reacts over 24 by 24. mouseInside_ is needed because mouse_ keeps its last
                // position after the pointer has left.
                const bool hovered = mouseInside_ && block.arrowRect.adjusted(-4, -4, 4, 4).contains(mouse_);
                const QIcon::Mode mode = hovered ? QIcon::Active : block.selected ? QIcon::Selected : QIcon::Normal;
                if (!arrow.isNull()) {
                    arrow.paint(&painter, block.arrowRect.toRect(), Qt::AlignCenter, mode);
                } else {
                    // The icon theme may lack the arrow; a character then takes its place, blue
                    // when hovered and otherwise in the colour of the lines beside it.
                    painter.setPen(hovered ? QColor(0, 100, 200) : painter.pen().color());
                    painter.setFont(bold);
                    painter.drawText(block.arrowRect, Qt::AlignCenter, QStringLiteral("\u21bb"));
                }
            }
        }
    }
}

void ZVNBanksAndAccountsSummariesView::choose(const QString& account, bool arrow)
{
    // The signal carries the selection as it now stands, while the delegate below gets the account
    // that was hit.
    emit selectionChanged(selected_);
    // The delegate hears of it on the next turn, once the click has been drawn.
    QTimer::singleShot(0, this, [this, account, arrow] {
        // Looked up when the timer fires, so a delegate taken away in between is not called. With
        // this as the context, the call is dropped if the view is gone.
        if (!delegate_)
            return;
        if (arrow)
            delegate_->userClickedUpdateArrowForAccount(account);
        else
            delegate_->userClickedAccount(account);
    });
}

void ZVNBanksAndAccountsSummariesView::mousePressEvent(QMouseEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    const QString account = ZVNBanksAndAccountsSummaries::accountForLocation(layout_, event->position());
    if (account.isNull())
        return;
    // Qt reports the Command key of macOS as ControlModifier.
    const bool command = event->modifiers() & Qt::ControlModifier;
    selected_ = ZVNBanksAndAccountsSummaries::selectionAfterClick(selected_, account, command);
    relayout();
    update();
    choose(account, ZVNBanksAndAccountsSummaries::isInsideArrow(layout_, event->position()));
}

void ZVNBanksAndAccountsSummariesView::mouseMoveEvent(QMouseEvent* event)
{
    mouse_ = event->position();
    mouseInside_ = true;
    setCursor(ZVNBanksAndAccountsSummaries::isInsideArrow(layout_, mouse_) ? Qt::PointingHandCursor
                                                                           : Qt::ArrowCursor);
    update();
}

void ZVNBanksAndAccountsSummariesView::leaveEvent(QEvent* event)
{
    mouseInside_ = false;
    update();
    QWidget::leaveEvent(event);
}

QStringList ZVNBanksAndAccountsSummariesView::accountKeysInOrder() const
{
    // Box by box as drawn, so the arrow keys follow the picture. The field iban is the key that
    // selected_ is compared with.
    QStringList keys;
    for (const auto& box : layout_.boxes)
        for (const auto& block : box.accounts)
            keys << block.iban;
    return keys;
}

void ZVNBanksAndAccountsSummariesView::keyPressEvent(QKeyEvent* event)
{
    const QStringList keys = accountKeysInOrder();
    if (keys.isEmpty()) {
        QWidget::keyPressEvent(event);
        return;
    }
    const qsizetype at = keys.indexOf(selected_);
    switch (event->key()) {
    case Qt::Key_Down:
    case Qt::Key_Up: {
        // Of three accounts, Down goes from 1 to 2 and stays at 2, Up goes from 1 to 0 and stays
        // at 0. With no single account selected, Down starts at 0 and Up at 2. At either end the
        // same account is chosen again.
        const qsizetype next = event->key() == Qt::Key_Down ? (at < 0 ? 0 : std::min(at + 1, keys.size() - 1))
                                                            : (at < 0 ? keys.size() - 1 : std::max<qsizetype>(at - 1, 0));
        setSelectedAccount(keys.at(next));
        choose(keys.at(next), false);
        break;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // "all" is no key in the list, so Enter does nothing for it.
        if (at >= 0)
            choose(selected_, false);
        break;
    default:
        QWidget::keyPressEvent(event);
    }
}

ZVNBanksAndAccountsSummariesViewController::ZVNBanksAndAccountsSummariesViewController(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("banksAndAccountsSummariesController"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 0);
    layout->setSpacing(2);
    all_ = new QCheckBox(localizedMiscString(QStringLiteral("abstractsAllAccounts")), this);
    all_->setObjectName(QStringLiteral("selectAllMyAccounts"));
    layout->addWidget(all_);
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view_ = new ZVNBanksAndAccountsSummariesView;
    scroll_->setWidget(view_);
    layout->addWidget(scroll_, 1);
    setFocusProxy(view_);

    connect(view_, &ZVNBanksAndAccountsSummariesView::selectionChanged, this, [this](const QString& account) {
        all_->setChecked(account == QLatin1String("all"));
    });
    // Checked: every account; unchecked: the first one.
    connect(all_, &QCheckBox::clicked, this, [this](bool checked) {
        // clicked comes from the user only, so the setChecked calls in this class do not lead back
        // here.
        QString account = QStringLiteral("all");
        if (!checked) {
            // This layout() is the view's drawn one and hides QWidget::layout(). Without an
            // account the result is empty, the box ends unchecked and the delegate is not called.
            const auto& boxes = view_->layout().boxes;
            account = boxes.isEmpty() || boxes.first().accounts.isEmpty() ? QString()
                                                                          : boxes.first().accounts.first().iban;
        }
        view_->setSelectedAccount(account);
        all_->setChecked(account == QLatin1String("all"));
        if (account.isEmpty())
            return;
        QTimer::singleShot(0, this, [this, account] {
            if (delegate_)
                delegate_->userClickedAccount(account);
        });
    });
    // Queued, so the rebuild runs from the event loop after the poster has finished.
    NotificationCenter::defaultCenter().addObserver(
        QStringLiteral("ZVNAccountsBalancesShouldBeUpdatedNotification"), nullptr, this,
        [this](const Notification&) { QMetaObject::invokeMethod(this, [this] { refreshView(); }, Qt::QueuedConnection); });
}

ZVNBanksAndAccountsSummariesViewController::~ZVNBanksAndAccountsSummariesViewController()
{
    // The registered callback holds this and must not outlive it.
    NotificationCenter::defaultCenter().removeObserver(this);
}

void ZVNBanksAndAccountsSummariesViewController::setDelegate(ZVNBanksAndAccountsSummariesView::Delegate* delegate)
{
    delegate_ = delegate;
    // The view needs the delegate before refreshView, which reads the infos through it. Null
    // empties the list.
    view_->setDelegate(delegate);
    refreshView();
}

void ZVNBanksAndAccountsSummariesViewController::selectMyAccount(const QString& account)
{
    view_->setSelectedAccount(account);
    all_->setChecked(account == QLatin1String("all"));
}

void ZVNBanksAndAccountsSummariesViewController::refreshView()
{
    view_->refreshFrame();
}
