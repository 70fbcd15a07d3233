// Formatter of a currency field: a three-letter code, in any case, out of the set the form allows; stored
// in upper case.
#pragma once

#include "rules/ZVNFormatter.h"

#include <QSet>

class ISOFormatter : public ZVNFormatter
{
public:
    const QSet<QString>& allCurrenciesIso() const { return allCurrenciesIso_; }
    void setAllCurrenciesIso(const QSet<QString>& currencies) { allCurrenciesIso_ = currencies; }

    // A text of another length than 3 is refused and the stored object left alone; a code outside the set
    // is refused and the object becomes the empty text.
    bool getObjectValueForStringErrorDescription(QVariant* object, const QString& string,
                                                 QString* errorDescription) const override;

private:
    QSet<QString> allCurrenciesIso_;
};
