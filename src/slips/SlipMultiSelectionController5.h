// The slip shown while several payments are selected: no field, only a title saying how many payments
// the selection holds. (The side panes' full summary of a selection replaces it when they land.)
#pragma once

#include "slips/AbstractSC.h"

class SlipMultiSelectionController5 : public AbstractSC
{
    Q_OBJECT

public:
    explicit SlipMultiSelectionController5(QObject* parent = nullptr);

    QString nibName() const override { return QStringLiteral("SlipMultiSelection5"); }
    void setupFormatters() override {}
    void updateFields() override {}
    // "3 payments selected", from the shown list's selection.
    QString slipSummaryTitle() const override;
};
