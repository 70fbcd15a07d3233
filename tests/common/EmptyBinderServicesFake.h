// A base for tests' model services: every answer as an empty binder gives it (no group, no recurrence, no
// own account), so a test overrides only what it varies.
#pragma once

#include "model/ModelServices.h"

class EmptyBinderServicesFake : public ModelServices
{
public:
    QStringList groupNamesForBeneficiary(const QString&) const override { return {}; }
    int recurrenceTypeForPayment(const Payment&) const override { return 0; }
    int pain001AdviceTypeDefinedInAccountWithAnyAccountRepresentation(const QString&) const override
    {
        return 0;
    }
    bool doesMyAccountWithAnyRepresentationWantISO20022(const QString&) const override { return false; }
    QString statusDescriptionForStatusCode(const QString&) const override { return QStringLiteral(""); }
};
