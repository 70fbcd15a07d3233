#include "slips/ui/ZVNOpticalSlipView.h"

#include "foundation/Localization.h"
#include "interface/QRBillTextStyles.h"
#include "slips/SlipGenericController.h"
#include "slips/ui/ZVNMyAccountPopup.h"
#include "slips/ui/ZVNSlipFormParts.h"
#include "slips/ui/ZVNSlipTag.h"
#include "slips/ui/ZVNTextField.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

// The colour of the read slips' paper.
const QColor opticalSlipPaper(0xe3, 0xf1, 0xe0);

// Read values first (what the bill says), then what the chosen candidate brings.
const int opticalSlipFieldOrder[] = {11, 22, 15, 21, 9, 10, 14, 20, 4, 26, 125, 32, 33, 27, 28, 29, 30};

} // namespace

ZVNOpticalSlipView::ZVNOpticalSlipView(SlipControllerOptical& controller, QWidget* parent)
    : ZVNSlipFormWidget(controller, parent), form_(controller), formAlive_(&controller)
{
    setObjectName(QStringLiteral("opticalSlipView"));
    setAutoFillBackground(true);
    QPalette paper = palette();
    paper.setColor(QPalette::Window, opticalSlipPaper);
    setPalette(paper);

    auto* columns = new QHBoxLayout(this);
    columns->setContentsMargins(16, 8, 16, 8);
    columns->setSpacing(24);

    auto* left = new QVBoxLayout;
    auto* title = new QLabel(localizedMiscString(QStringLiteral("opticalCandidatesTitle")), this);
    title->setObjectName(QStringLiteral("opticalCandidatesTitle"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    left->addWidget(title);
    candidates_ = new QListWidget(this);
    candidates_->setObjectName(QStringLiteral("opticalCandidatesTable"));
    candidates_->setSelectionMode(QAbstractItemView::SingleSelection);
    candidates_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    candidates_->installEventFilter(this);
    left->addWidget(candidates_, 1);
    validate_ = new QPushButton(localizedMiscString(QStringLiteral("opticalValidateButton")), this);
    validate_->setObjectName(QStringLiteral("opticalValidateButton"));
    left->addWidget(validate_, 0, Qt::AlignRight);
    columns->addLayout(left, 1);

    auto* right = new QVBoxLayout;
    const ZVNSlipFieldMaps& maps = controller.fieldMaps();
    if (maps.tags().contains(SlipControllerOptical::TagBenNameAccRef)) {
        qrText_ = new QRBillTextsView(this);
        qrText_->setObjectName(QStringLiteral("benNameAccRefText"));
        right->addWidget(qrText_);
    }
    auto* rows = new QFormLayout;
    rows->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    rows->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    if (maps.tags().contains(SlipController::TagMyAccountName)) {
        myAccounts_ = new ZVNMyAccountPopup(controller, this);
        myAccounts_->setObjectName(QStringLiteral("myAccountsPopup"));
        ZVNSlipTag::setTag(myAccounts_, SlipController::TagMyAccountName);
        rows->addRow(SlipGenericController::titleForIdentifier(QStringLiteral("myAccountName")), myAccounts_);
    }
    for (int tag : opticalSlipFieldOrder) {
        const QString identifier = maps.identifierForTag(tag);
        if (identifier.isEmpty())
            continue;
        auto* field = new ZVNTextField(tag, this);
        field->setObjectName(identifier + QStringLiteral("Field"));
        if (form_.isTagReadOnly(tag)) {
            field->setReadOnly(true);
            field->setFocusPolicy(Qt::NoFocus);
        }
        rows->addRow(SlipGenericController::titleForIdentifier(identifier), field);
    }
    right->addLayout(rows);
    right->addStretch(1);
    columns->addLayout(right, 1);

    bindControls();
    for (int tag : fieldTags())
        if (auto* field = qobject_cast<ZVNTextField*>(controlForTag(tag)))
            if (std::shared_ptr<FieldFormatter> formatter = form_.formatterForTag(tag))
                field->setFormatter(formatter);

    connect(candidates_, &QListWidget::itemSelectionChanged, this, [this] {
        if (formAlive_ && !filling_)
            form_.candidateSelectionDidChange();
    });
    connect(candidates_, &QListWidget::itemDoubleClicked, this, [this] {
        if (formAlive_)
            form_.validateBeneficiary();
    });
    connect(validate_, &QPushButton::clicked, this, [this] {
        if (formAlive_)
            form_.validateBeneficiary();
    });
    form_.setCorrections(this);
}

ZVNOpticalSlipView::~ZVNOpticalSlipView()
{
    if (formAlive_ && formAlive_->corrections() == this)
        formAlive_->setCorrections(nullptr);
}

bool ZVNOpticalSlipView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == candidates_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && formAlive_) {
            form_.validateBeneficiary();
            return true;
        }
    }
    return ZVNSlipFormWidget::eventFilter(watched, event);
}

void ZVNOpticalSlipView::setCandidates(const QStringList& labels)
{
    filling_ = true;
    candidates_->clear();
    candidates_->addItems(labels);
    filling_ = false;
}

void ZVNOpticalSlipView::selectCandidateRow(int row)
{
    filling_ = true;
    if (row < 0 || row >= candidates_->count())
        candidates_->clearSelection();
    candidates_->setCurrentRow(row);
    filling_ = false;
}

int ZVNOpticalSlipView::selectedCandidateRow() const
{
    const QList<QListWidgetItem*> selected = candidates_->selectedItems();
    return selected.isEmpty() ? -1 : candidates_->row(selected.first());
}

void ZVNOpticalSlipView::focusCandidates()
{
    candidates_->setFocus(Qt::OtherFocusReason);
}

void ZVNOpticalSlipView::setBeneficiaryAccountReferenceText(const QRBillText& text)
{
    if (qrText_)
        qrText_->setTexts({attributedQRBillText(text), {}, {}});
}

void ZVNOpticalSlipView::setMyAccountItems(const QString& defaultTitle, const QStringList& accountNames)
{
    ZVNSlipFormParts::setMyAccountItems(myAccounts_, defaultTitle, accountNames);
}

void ZVNOpticalSlipView::selectMyAccountIndex(int index)
{
    ZVNSlipFormParts::selectMyAccountIndex(myAccounts_, index);
}

void ZVNOpticalSlipView::showFieldRefusal(int tag, const QString& reason)
{
    ZVNSlipFormParts::showFieldRefusal(controlForTag(tag), *this, reason);
}

void ZVNOpticalSlipView::raiseCorrectionSheet(ZVNFormatterCorrectionController::Kind, const QString&,
                                              const QString&, bool, Completion completion)
{
    if (completion)
        completion(0, QString());
}

void ZVNOpticalSlipView::raiseAlert(const QString& key, std::function<void()> ended)
{
    ZVNSlipFormParts::raiseAlert(this, key, std::move(ended));
}
