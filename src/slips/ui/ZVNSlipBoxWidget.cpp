#include "slips/ui/ZVNSlipBoxWidget.h"

#include "slips/ui/ZVNSlipFormWidget.h"
#include "slips/ui/ZVNSlipViewFactory.h"

#include <QFrame>
#include <QLabel>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

ZVNSlipBoxWidget::ZVNSlipBoxWidget(QWidget* parent)
    : QWidget(parent), title_(new QLabel(this)), notice_(new QLabel(this)), pages_(new QStackedWidget(this))
{
    setObjectName(QStringLiteral("slipBox"));
    title_->setObjectName(QStringLiteral("slipSummaryTitle"));
    QFont bold = title_->font();
    bold.setBold(true);
    title_->setFont(bold);
    title_->setContentsMargins(16, 8, 16, 0);
    pages_->setObjectName(QStringLiteral("slipPages"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    layout->addWidget(line);
    layout->addWidget(title_);
    notice_->setObjectName(QStringLiteral("slipNotice"));
    notice_->setWordWrap(true);
    notice_->setTextFormat(Qt::PlainText);
    notice_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    notice_->setContentsMargins(16, 4, 16, 0);
    notice_->hide();
    layout->addWidget(notice_);
    // A form keeps its own size: when the box is lower than the form, the form scrolls instead of its
    // fields being pressed on top of each other.
    auto* scroller = new QScrollArea(this);
    scroller->setObjectName(QStringLiteral("slipScroller"));
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setWidgetResizable(true);
    scroller->setWidget(pages_);
    layout->addWidget(scroller, 1);
    setMinimumHeight(120);
}

ZVNSlipFormView* ZVNSlipBoxWidget::loadViewNamed(const QString& viewName, AbstractSC& controller)
{
    ZVNSlipFormWidget* view = viewMaker_ ? viewMaker_(viewName, controller, pages_) : nullptr;
    if (!view)
        view = ZVNSlipViewFactory::makeView(viewName, controller, pages_);
    if (view) {
        pages_->addWidget(view);
        connect(view, &ZVNSlipFormWidget::fieldRefusalChanged, this, [this, view] {
            if (view == pages_->currentWidget())
                showNotice();
        });
    }
    return view;
}

void ZVNSlipBoxWidget::setContentView(ZVNSlipFormView& view)
{
    auto* widget = dynamic_cast<ZVNSlipFormWidget*>(&view);
    if (widget && pages_->indexOf(widget) >= 0)
        pages_->setCurrentWidget(widget);
    showNotice();
}

ZVNSlipFormWidget* ZVNSlipBoxWidget::contentView() const
{
    return qobject_cast<ZVNSlipFormWidget*>(pages_->currentWidget());
}

void ZVNSlipBoxWidget::setSlipTitle(const QString& title)
{
    title_->setText(title);
    title_->setVisible(!title.isEmpty());
}

void ZVNSlipBoxWidget::setIncompleteReason(const QString& reason)
{
    incompleteReason_ = reason;
    showNotice();
}

QString ZVNSlipBoxWidget::noticeText() const
{
    return notice_->isHidden() ? QString() : notice_->text();
}

// A refusal concerns what the user is typing now: it goes before why the payment is incomplete, which
// often is the very field being typed.
void ZVNSlipBoxWidget::showNotice()
{
    const ZVNSlipFormWidget* form = contentView();
    const QString refusal = form ? form->fieldRefusal() : QString();
    const QString text = refusal.isEmpty() ? incompleteReason_ : refusal;
    notice_->setText(text);
    // A refusal in the fields' refusal colour; why the payment is incomplete in the palette's text colour.
    notice_->setStyleSheet(refusal.isEmpty() ? QString() : QStringLiteral("color: #b00020;"));
    notice_->setVisible(!text.isEmpty());
}
