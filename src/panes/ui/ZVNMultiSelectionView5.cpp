/*
 * Shows the summary for a multiple selection: a dark band with a label, the currency rates' state
 * and a refresh button, above a scrolling list of accounts. The view keeps no figures of its own:
 * it acts as the summary view's delegate and passes each question on to the slip. User actions go
 * to the slip too, and the slip's summaryChanged signal leads back to refresh().
 */
#include "panes/ui/ZVNMultiSelectionView5.h"

#include "foundation/Localization.h"
#include "foundation/ZVNFonts.h"
#include "slips/SlipMultiSelectionController5.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

ZVNMultiSelectionView5::ZVNMultiSelectionView5(SlipMultiSelectionController5& controller, QWidget* parent)
    : ZVNSlipFormWidget(controller, parent), slip_(controller)
{
    setObjectName(QStringLiteral("multiSelectionView"));
    setAutoFillBackground(true);
    // palette() returns a copy, so the colours take effect only through setPalette below. The
    // Window colour is painted because autoFillBackground is on.
    QPalette dark = palette();
    dark.setColor(QPalette::Window, QColor(72, 84, 102));
    dark.setColor(QPalette::WindowText, Qt::white);
    setPalette(dark);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* band = new QWidget(this);
    band->setFixedHeight(40);
    auto* row = new QHBoxLayout(band);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(12);
    slipLabel_ = new QLabel(band);
    slipLabel_->setObjectName(QStringLiteral("multiSelectionSlipLabel"));
    slipLabel_->setFont(ZVNFonts::zolVanSlipTitleFont());
    ratesLabel_ = new QLabel(band);
    ratesLabel_->setObjectName(QStringLiteral("updateCurrenciesLabel"));
    arrow_ = new QToolButton(band);
    arrow_->setObjectName(QStringLiteral("updateCurrenciesArrow"));
    arrow_->setAutoRaise(true);
    arrow_->setIcon(QIcon::fromTheme(QStringLiteral("view-refresh")));
    // A theme may lack this icon; the arrow character then keeps the button from being blank.
    if (arrow_->icon().isNull())
        arrow_->setText(QStringLiteral("\u21bb"));
    const QString tip = localizedMiscString(QStringLiteral("currenciesUpdateTooltipInMultiselectionSlip"));
    arrow_->setToolTip(tip);
    arrow_->setAccessibleName(tip);
    row->addWidget(slipLabel_, 1);
    row->addWidget(ratesLabel_);
    row->addWidget(arrow_);
    layout->addWidget(band);

    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("summarySlipScroller"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Made without a parent because setWidget hands it to the scroll area, which then owns and
    // deletes it.
    summary_ = new ZVNSummarySlipView;
    summary_->setDelegate(this);
    scroll_->setWidget(summary_);
    layout->addWidget(scroll_, 1);

    connect(arrow_, &QToolButton::clicked, this, [this] { slip_.refreshCurrencies(); });
    connect(&slip_, &SlipMultiSelectionController5::summaryChanged, this, &ZVNMultiSelectionView5::refresh);
    // The signal covers later changes only, so the first contents are fetched here. This must come
    // after the widgets are made, since refresh() uses the labels and the summary without checking
    // them.
    refresh();
}

void ZVNMultiSelectionView5::refresh()
{
    slipLabel_->setText(slip_.zvnMSV5SlipLabel());
    ratesLabel_->setText(slip_.zvnMSV5UpdateCurrenciesLabel());
    summary_->refreshFrame();
}

QVariantList ZVNMultiSelectionView5::zvnMSV5accountsInfos() const
{
    return slip_.zvnMSV5accountsInfos();
}

QString ZVNMultiSelectionView5::zvnMSV5TotalLabel() const
{
    return slip_.zvnMSV5TotalLabel();
}

QString ZVNMultiSelectionView5::zvnMSV5PreviewLabel() const
{
    return slip_.zvnMSV5PreviewLabel();
}

QString ZVNMultiSelectionView5::zvnMSV5PreviewIncompleteLabel() const
{
    return slip_.zvnMSV5PreviewIncompleteLabel();
}

void ZVNMultiSelectionView5::userClickedAccount(const QString& account)
{
    // Nothing is redrawn here; the view follows when the slip emits summaryChanged.
    slip_.userClickedAccount(account);
}
