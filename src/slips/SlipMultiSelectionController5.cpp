#include "slips/SlipMultiSelectionController5.h"

#include "foundation/Localization.h"
#include "slips/ZVNSlipListSelection.h"

SlipMultiSelectionController5::SlipMultiSelectionController5(QObject* parent) : AbstractSC(parent) {}

QString SlipMultiSelectionController5::slipSummaryTitle() const
{
    const ZVNSlipListSelection* selection = currentSelection();
    const int count = selection ? selection->selectedRowsCount() : 0;
    return localizedStringFromTable(QStringLiteral("LocalizedSlipFieldTitles"), QStringLiteral("slipSeveralSelected"))
        .arg(count);
}
