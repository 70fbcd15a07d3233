/*
 * Builds the form shown for a scan that could not be read, and passes button clicks, typed code
 * lines and drops on to the form's controller. The controller calls back through the view
 * interfaces to fill the pop-up, ask which pane is in front and raise alerts. The view does not
 * own the controller: form_ is a plain reference, and formAlive_, which turns null when the
 * controller is destroyed, is tested before the handlers here use it. The panes are built before
 * bindControls runs and before the view registers itself for corrections.
 */
#include "slips/ui/ZVNFailedScanSlipView.h"
#include "slips/ui/ZVNSlipFormParts.h"

#include "binder/DraggedPayments.h"
#include "foundation/Localization.h"
#include "slips/SlipGenericController.h"
#include "slips/ui/ZVNTextField.h"

#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

const QColor failedScanPaper(0xee, 0xee, 0xec);

// A framed place that takes dragged payments and hands their data to the form.
class FailedScanDropPlace : public QLabel
{
public:
    // The callback gets the raw dragged bytes and returns whether it took them; that answer
    // decides whether the drop is accepted.
    FailedScanDropPlace(const QString& text, std::function<bool(const QByteArray&)> dropped, QWidget* parent)
        : QLabel(text, parent), dropped_(std::move(dropped))
    {
        setAcceptDrops(true);
        setAlignment(Qt::AlignCenter);
        setWordWrap(true);
        setMinimumHeight(64);
        setFrameStyle(QFrame::StyledPanel | QFrame::Plain);
        setStyleSheet(
            QStringLiteral("QLabel { border: 2px dashed #8a8a85; border-radius: 8px; color: #55554f; }"));
    }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override
    {
        // Qt delivers moves and the drop only to a widget that accepted the enter event, so
        // foreign formats are turned away here already.
        if (event->mimeData()->hasFormat(DraggedPayments::clipboardType()))
            event->acceptProposedAction();
    }
    void dragMoveEvent(QDragMoveEvent* event) override
    {
        if (event->mimeData()->hasFormat(DraggedPayments::clipboardType()))
            event->acceptProposedAction();
    }
    void dropEvent(QDropEvent* event) override
    {
        const QMimeData* data = event->mimeData();
        // The order of the tests matters: the data is fetched and handed over only when the format
        // fits and a callback is set. A drop the form declines is ignored, so the drag's source
        // does not take it for accepted.
        if (data->hasFormat(DraggedPayments::clipboardType()) && dropped_ &&
            dropped_(data->data(DraggedPayments::clipboardType())))
            event->acceptProposedAction();
        else
            event->ignore();
    }

private:
    std::function<bool(const QByteArray&)> dropped_;
};

QPushButton* failedScanButton(const QString& key, const QString& name, QWidget* parent)
{
    auto* button = new QPushButton(localizedMiscString(key), parent);
    button->setObjectName(name);
    return button;
}

} // namespace

ZVNFailedScanSlipView::ZVNFailedScanSlipView(SlipControllerOCRFailed6& controller, QWidget* parent)
    : ZVNSlipFormWidget(controller, parent), form_(controller), formAlive_(&controller)
{
    setObjectName(QStringLiteral("failedScanSlipView"));
    // A child widget does not paint its palette's window colour by itself; without this the paper
    // colour set below would not show.
    setAutoFillBackground(true);
    QPalette paper = palette();
    paper.setColor(QPalette::Window, failedScanPaper);
    setPalette(paper);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 8, 16, 8);
    auto* explanation = new QLabel(localizedMiscString(QStringLiteral("ocrFailedExplanation")), this);
    explanation->setObjectName(QStringLiteral("ocrFailedExplanation"));
    explanation->setWordWrap(true);
    layout->addWidget(explanation);

    panes_ = new QTabWidget(this);
    panes_->setObjectName(QStringLiteral("ocrFailedPanes"));
    panes_->addTab(makeSlipPane(), localizedMiscString(QStringLiteral("ocrFailedSlipPane")));
    QWidget* qr = makeQrPane();
    // isQrPaneShown recognises the pane by this property, not by its position or its translated
    // title. showQrPane does go by position, so the slip pane must stay the first tab and this one
    // the second.
    qr->setProperty("identifier", QStringLiteral("QR"));
    panes_->addTab(qr, localizedMiscString(QStringLiteral("ocrFailedQrPane")));
    layout->addWidget(panes_, 1);

    auto* bottom = new QHBoxLayout;
    QPushButton* desktop =
        failedScanButton(QStringLiteral("ocrFailedToDesktop"), QStringLiteral("ocrFailedToDesktop"), this);
    QPushButton* trash =
        failedScanButton(QStringLiteral("ocrFailedTrash"), QStringLiteral("ocrFailedTrash"), this);
    bottom->addWidget(desktop);
    bottom->addStretch(1);
    bottom->addWidget(trash);
    layout->addLayout(bottom);
    connect(desktop, &QPushButton::clicked, this, [this] {
        // The controller may be gone while the view still stands; a click then does nothing.
        if (formAlive_)
            form_.savePDFToDesktop();
    });
    connect(trash, &QPushButton::clicked, this, [this] {
        if (formAlive_)
            form_.sendToTrash();
    });

    bindControls();
    form_.setCorrections(this);
}

ZVNFailedScanSlipView::~ZVNFailedScanSlipView()
{
    // Another view may have registered with the controller since, so the registration is withdrawn
    // only if it is still this view's.
    if (formAlive_ && formAlive_->corrections() == this)
        formAlive_->setCorrections(nullptr);
}

// Creates slips_ and drop_ as well as the pane, so the methods that use the pop-up must not run
// earlier. The pane's first parent is the view; the tab widget takes it over when it is added.
QWidget* ZVNFailedScanSlipView::makeSlipPane()
{
    auto* pane = new QWidget(this);
    auto* rows = new QVBoxLayout(pane);

    auto* line = new QHBoxLayout;
    auto* codingLine = new ZVNTextField(SlipControllerOCRFailed5::TagCodingLine, pane);
    codingLine->setObjectName(QStringLiteral("codingLineField"));
    codingLine->setMinimumWidth(360);
    line->addWidget(codingLine, 1);
    QPushButton* read = failedScanButton(QStringLiteral("ocrFailedReadCodeLine"),
                                         QStringLiteral("ocrFailedReadCodeLine"), pane);
    line->addWidget(read);
    rows->addLayout(line);
    // textEdited reports the user's typing but not a text set by code, so filling the field from
    // code does not come back to the controller as an edit.
    connect(codingLine, &QLineEdit::textEdited, this, [this] {
        if (formAlive_)
            form_.codingLineTextDidChange();
    });
    // Return in the field and the button beside it start the same validation.
    connect(codingLine, &QLineEdit::returnPressed, this, [this] {
        if (formAlive_)
            form_.validateWithCodingLine();
    });
    connect(read, &QPushButton::clicked, this, [this] {
        if (formAlive_)
            form_.validateWithCodingLine();
    });

    auto* slip = new QHBoxLayout;
    slips_ = new QComboBox(pane);
    slips_->setObjectName(QStringLiteral("ocrFailedSlipsPopup"));
    slip->addWidget(slips_, 1);
    QPushButton* make =
        failedScanButton(QStringLiteral("ocrFailedNewSlip"), QStringLiteral("ocrFailedNewSlip"), pane);
    slip->addWidget(make);
    rows->addLayout(slip);
    connect(make, &QPushButton::clicked, this, [this] {
        if (formAlive_)
            form_.validateWithSlip();
    });
    // Gives the pop-up its title entry at once, so it has a valid selection before the controller
    // supplies the slip types.
    setSlipTypes({});

    drop_ = new FailedScanDropPlace(
        localizedMiscString(QStringLiteral("ocrFailedDropHere")),
        [this](const QByteArray& data) { return formAlive_ && form_.performDragOperation(data); }, pane);
    drop_->setObjectName(QStringLiteral("ocrFailedDropView"));
    rows->addWidget(drop_, 1);
    return pane;
}

QWidget* ZVNFailedScanSlipView::makeQrPane()
{
    auto* pane = new QWidget(this);
    auto* rows = new QVBoxLayout(pane);
    QPushButton* fresh =
        failedScanButton(QStringLiteral("ocrFailedNewQr"), QStringLiteral("ocrFailedNewQr"), pane);
    rows->addWidget(fresh, 0, Qt::AlignLeft);
    connect(fresh, &QPushButton::clicked, this, [this] {
        if (formAlive_)
            form_.newPaymentQR();
    });
    dropQR_ = new FailedScanDropPlace(
        localizedMiscString(QStringLiteral("ocrFailedQrDropHere")),
        [this](const QByteArray& data) { return formAlive_ && form_.performDragOperation(data); }, pane);
    dropQR_->setObjectName(QStringLiteral("ocrFailedQrDropView"));
    rows->addWidget(dropQR_, 1);
    return pane;
}

void ZVNFailedScanSlipView::showQrPane(bool shown)
{
    panes_->setCurrentIndex(shown ? 1 : 0);
}

bool ZVNFailedScanSlipView::isQrPaneShown() const
{
    const QWidget* pane = panes_->currentWidget();
    return pane && pane->property("identifier").toString() == QLatin1String("QR");
}

int ZVNFailedScanSlipView::selectedSlipTypeTag() const
{
    // Both the title entry (index 0) and no selection (index -1) give 0, so 0 means that no slip
    // type is chosen.
    return slips_->currentIndex() <= 0 ? 0 : slips_->currentData().toInt();
}

void ZVNFailedScanSlipView::selectSlipTypeTitle()
{
    slips_->setCurrentIndex(0);
}

void ZVNFailedScanSlipView::setSlipTypes(const QStringList& titles)
{
    // Clearing, filling and selecting would each change the current index; the blocker keeps
    // listeners from taking that for a choice by the user.
    const QSignalBlocker blocker(slips_);
    slips_->clear();
    slips_->addItem(localizedMiscString(QStringLiteral("ocrFailedSlipPopupTitle")), 0);
    for (int index = 0; index < titles.size(); ++index)
        slips_->addItem(titles.at(index), index + 1);
    slips_->setCurrentIndex(0);
}

void ZVNFailedScanSlipView::raiseCorrectionSheet(ZVNFormatterCorrectionController::Kind, const QString&,
                                                 const QString&, bool, Completion completion)
{
    // No sheet is raised, but the completion still runs, at once and with code 0 and a null text,
    // so a caller waiting for it can go on.
    if (completion)
        completion(0, QString());
}

void ZVNFailedScanSlipView::raiseAlert(const QString& key, std::function<void()> ended)
{
    ZVNSlipFormParts::raiseAlert(this, key, std::move(ended));
}
