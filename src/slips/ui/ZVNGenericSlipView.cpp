#include "slips/ui/ZVNGenericSlipView.h"

#include "rules/ZVNDateFormatter.h"
#include "rules/ZVNNumberFormatter.h"
#include "slips/AbstractSC.h"
#include "slips/SlipGenericController.h"
#include "slips/ui/ZVNSlipFormKeyboard.h"
#include "slips/ui/ZVNSlipTag.h"
#include "slips/ui/ZVNTextField.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QSet>

namespace {

bool genericSlipIsFlag(const QString& identifier)
{
    static const QSet<QString> flags = {QStringLiteral("isSwift"), QStringLiteral("isIban"),
                                        QStringLiteral("isBic"), QStringLiteral("isUrgent"),
                                        QStringLiteral("isTaxcodeOur")};
    return flags.contains(identifier);
}

} // namespace

bool ZVNGenericSlipView::isReadOnlyIdentifier(const QString& identifier)
{
    static const QSet<QString> readOnly = {QStringLiteral("myAccountName"), QStringLiteral("benNameAccRef"),
                                           QStringLiteral("additionalInformations"),
                                           QStringLiteral("dateDue"), QStringLiteral("qrCode")};
    return readOnly.contains(identifier);
}

ZVNGenericSlipView::ZVNGenericSlipView(AbstractSC& controller, QWidget* parent,
                                       const QSet<QString>& shownElsewhere)
    : ZVNSlipFormWidget(controller, parent)
{
    setObjectName(QStringLiteral("genericSlipView"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(16, 8, 16, 8);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(4);
    // The beneficiary's side on the left, the fields every payment has (amount, date, accounting) on the
    // right, each in the map's order.
    const ZVNSlipFieldMaps& maps = controller.fieldMaps();
    const ZVNSlipFieldMaps& shared = ZVNSlipFieldMaps::mapsForSuffix(QStringLiteral("Common"));
    QList<int> left;
    QList<int> right;
    for (int tag : maps.tags()) {
        if (shownElsewhere.contains(maps.identifierForTag(tag)))
            continue;
        (shared.tagForIdentifier(maps.identifierForTag(tag)) != 0 ? right : left).append(tag);
    }
    if (left.isEmpty() || right.isEmpty()) {
        const QList<int> all = left + right;
        left = all.mid(0, (all.size() + 1) / 2);
        right = all.mid(left.size());
    }
    const int rowsPerColumn = int(qMax(left.size(), right.size()));
    const QList<int> tags = left + right;
    for (int i = 0; i < tags.size(); ++i) {
        const int tag = tags.at(i);
        const QString identifier = maps.identifierForTag(tag);
        const bool inLeft = i < left.size();
        const int row = inLeft ? i : i - int(left.size());
        const int column = inLeft ? 0 : 2;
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
    ZVNSlipFormKeyboard::nameFields(this, {});
}
