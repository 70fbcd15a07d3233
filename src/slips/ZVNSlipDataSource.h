#pragma once

#include <QString>
#include <QVariant>

class AbstractSC;

// The one way a slip form reads and writes a field of the payment it shows: the payments list whose
// row is shown answers for it, so that every write is indexed, re-statused and backed up in one place.
// A field is addressed by its identifier (the payment attribute's name) and the row in the list.
class ZVNSlipDataSource
{
public:
    virtual ~ZVNSlipDataSource();

    // The field's value as the payment keeps it; an invalid QVariant for an unknown identifier or a row
    // outside the shown payments.
    virtual QVariant slipControllerObjectValueForIdentifierRow(AbstractSC* controller,
                                                               const QString& identifier, int row) const = 0;

    // Writes the field. Answers false, leaving the payment as it was, when the value is refused (a value
    // of the wrong type, an amount that does not parse, an unknown identifier, a row outside the list).
    virtual bool slipControllerSetObjectValueForIdentifierRow(AbstractSC* controller, const QVariant& value,
                                                              const QString& identifier, int row) = 0;
};
