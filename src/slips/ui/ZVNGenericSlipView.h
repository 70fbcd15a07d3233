// The view of a slip kind whose own form is not built yet: one labelled control per field of the kind's
// map, in the map's order, in two columns (labels right-aligned, fields on one edge). Amounts and dates
// get their formatters; flags are check boxes; the debit account and the composed QR-bill texts are shown
// read-only (they are chosen or composed elsewhere, never typed here).
#pragma once

#include "slips/ui/ZVNSlipFormWidget.h"

#include <QSet>

class ZVNGenericSlipView : public ZVNSlipFormWidget
{
    Q_OBJECT

public:
    // `shownElsewhere`: identifiers of the map another part of a derived view shows (no control here).
    ZVNGenericSlipView(AbstractSC& controller, QWidget* parent = nullptr,
                       const QSet<QString>& shownElsewhere = {});

    // Identifiers shown read-only by this view.
    static bool isReadOnlyIdentifier(const QString& identifier);
};
