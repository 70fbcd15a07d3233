#include "slips/ui/ZVNGenericSlipView.h"

#include "rules/ZVNDateFormatter.h"
#include "rules/ZVNNumberFormatter.h"
#include "slips/AbstractSC.h"
#include "slips/SlipGenericController.h"
#include "slips/ui/ZVNSlipTag.h"
#include "slips/ui/ZVNTextField.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QSet>

namespace {

bool genericSlipIsFlag(const QString& identifier)
{
    static const QSet<QString> flags = {QStringLiteral("isSwift"), QStringLiteral("isIban"), QStringLiteral("isBic"),
                                        QStringLiteral("isUrgent"), QStringLiteral("isTaxcodeOur")};
    return flags.contains(identifier);
}

} // namespace

bool ZVNGenericSlipView::isReadOnlyIdentifier(const QString& identifier)
{
    static const QSet<QString> readOnly = {QStringLiteral("myAccountName"), QStringLiteral("benNameAccRef"),
                                           QStringLiteral("additionalInformations"), QStringLiteral("dateDue"),
                                           QStringLiteral("qrCode")};
    return readOnly.contains(identifier);
}

ZVNGenericSlipView::ZVNGenericSlipView(AbstractSC& controller, QWidget* parent)
    : ZVNSlipFormWidget(controller, parent)
{
    setObjectName(QStringLiteral("genericSlipView"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(16, 8, 16, 8);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(4);
    const ZVNSlipFieldMaps& maps = controller.fieldMaps();
    const QList<int>& tags = maps.tags();
    const int rowsPerColumn = int((tags.size() + 1) / 2);
    for (int i = 0; i < tags.size(); ++i) {
        const int tag = tags.at(i);
        const QString identifier = maps.identifierForTag(tag);
        const int row = i % qMax(1, rowsPerColumn);
        const int column = (i / qMax(1, rowsPerColumn)) * 2;
        auto* label = new QLabel(SlipGenericController::titleForIdentifier(identifier), this);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        QWidget* control = nullptr;
        if (genericSlipIsFlag(identifier)) {
            control = new QCheckBox(this);
        } else if (isReadOnlyIdentifier(identifier)) {
            auto* text = new QLabel(this);
            text->setTextInteractionFlags(Qt::TextSelectableByMouse);
            text->setWordWrap(true);
            control = text;
        } else {
            auto* field = new ZVNTextField(this);
            if (identifier == QLatin1String("amount")) {
                field->setAlignment(Qt::AlignRight);
                field->setFormatter(std::make_shared<ZVNNumberFormatter>());
            } else if (identifier == QLatin1String("date")) {
                auto formatter = std::make_shared<ZVNDateFormatter>();
                formatter->setDateFormat(QStringLiteral("dd'.'MM'.'yyyy"));
                field->setFormatter(formatter);
            }
            control = field;
        }
        control->setObjectName(identifier + QStringLiteral("Field"));
        ZVNSlipTag::setTag(control, tag);
        label->setBuddy(control);
        grid->addWidget(label, row, column);
        grid->addWidget(control, row, column + 1);
    }
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    grid->setRowStretch(rowsPerColumn, 1);
    bindControls();
}
