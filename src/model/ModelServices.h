// What the payment records ask of the binder, the database and the application controller, which live
// higher up: the groups of the current binder, the recurrence of a payment, the advice type an own account
// records, an account's wish for ISO 20022 files and the texts of status reasons. (The current binder's own
// accounts are looked up in its data root: MyAccount::myAccountWithNameInCurrentBinder.) Every answer is
// the application's to give: it installs its services at start-up. Until then (tests of the lower folders
// that install nothing) current() answers as an empty binder: no group, no recurrence.
#pragma once

#include <QString>
#include <QStringList>

class Payment;

class ModelServices
{
public:
    virtual ~ModelServices() = default;

    // The names of the current binder's beneficiary groups that hold the beneficiary.
    virtual QStringList groupNamesForBeneficiary(const QString& beneficiary) const = 0;
    // The recurrence type of the payment's beneficiary; 0 for none.
    virtual int recurrenceTypeForPayment(const Payment& payment) const = 0;
    // The pain.001 advice type recorded for the own account given in any representation; 0 when none.
    virtual int
    pain001AdviceTypeDefinedInAccountWithAnyAccountRepresentation(const QString& account) const = 0;
    // Whether the own account matching the representation in the current binder wants ISO 20022 files.
    virtual bool doesMyAccountWithAnyRepresentationWantISO20022(const QString& account) const = 0;
    // The readable description of an ISO 20022 status reason code; "" for an unknown code.
    virtual QString statusDescriptionForStatusCode(const QString& code) const = 0;

    // The installed services, or those of an empty binder while none are installed.
    static const ModelServices& current();
    // Installs the services (not owned; they must outlive their use). Null takes them out again.
    static void install(const ModelServices* services);
};
