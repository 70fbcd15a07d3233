// A small binder for the export tests: two own bank accounts on two e-banking contracts, and exportable
// payments of several kinds debited from them.
#pragma once

#include "EmptyBinderServicesFake.h"
#include "bills/ui/ZVNOrdersPreviewSheetController.h"
#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "model/ModelServices.h"
#include "model/MyAccount.h"
#include "model/kinds/PaymentCH.h"
#include "model/kinds/PaymentQR.h"
#include "model/kinds/PaymentSEPA.h"
#include "mainwindow/ui/ZVNExportCommand.h"
#include "mainwindow/ui/ZVNWindowController.h"

#include <QPushButton>

#include <QDateTime>

namespace exporttest {

// Goes on from the orders preview that the export shows before its sheet, when it shows.
inline void passOrdersPreview(ZVNWindowController& controller)
{
    ZVNOrdersPreviewSheetController* preview = controller.exportCommand().previewSheet();
    if (preview && preview->isVisible())
        preview->exportButton().click();
}

// The application's answer for the test's accounts: they go out as ISO 20022.
class IsoModelServices : public EmptyBinderServicesFake
{
public:
    bool doesMyAccountWithAnyRepresentationWantISO20022(const QString& account) const override
    {
        return !account.isEmpty();
    }
};

// The first day on or after `from` that is a banking day (it stays where it is).
inline QDateTime bankingDayFrom(QDateTime from)
{
    for (int i = 0; i < 30; ++i, from = from.addDays(1))
        if (Payment::firstValidPaymentsDate(from).date() == from.date())
            return from;
    return from;
}

inline std::shared_ptr<MyAccount> account(const QString& name, const QString& clearing, const QString& iban,
                                          const QString& contract, const QString& bankShort)
{
    auto account = MyAccount::create();
    account->setMyAccountName(name);
    account->setMyClearing(clearing);
    account->setMyAccount(iban);
    account->setMyIBAN(iban);
    account->setMyName(QStringLiteral("Muster Household"));
    account->setMyAdress(QStringLiteral("Bundesgasse 1"));
    account->setMyZip(QStringLiteral("3000"));
    account->setMyCity(QStringLiteral("Bern"));
    account->setMyTelebankingContract(contract);
    account->setMyBankNameShortUserDefined(bankShort);
    return account;
}

template <class Kind> std::shared_ptr<Kind> payment(const QString& beneficiary, const QString& amount)
{
    auto p = Entry::create<Kind>();
    p->setBeneficiary(beneficiary);
    p->setBenName(beneficiary);
    p->setBenZip(QStringLiteral("8001"));
    p->setBenCity(QStringLiteral("Zürich"));
    p->setAmount(Decimal::fromString(amount));
    return p;
}

// A Swiss IBAN transfer to an account at the Zürcher Kantonalbank.
inline std::shared_ptr<PaymentCH> swissTransfer(const QString& beneficiary, const QString& amount,
                                                const QString& iban = QStringLiteral("CH5300700001234567890"))
{
    auto p = payment<PaymentCH>(beneficiary, amount);
    p->setBenAccount(iban);
    p->setBenClearing(QStringLiteral("700"));
    p->setBankName(QStringLiteral("Zürcher Kantonalbank"));
    p->setBankZip(QStringLiteral("8010"));
    p->setBankCity(QStringLiteral("Zürich"));
    return p;
}

// Debited, flagged for export and dated on a banking day in a week.
inline void flag(ZVNData& data, const std::shared_ptr<Payment>& p, const QString& accountName)
{
    // As the binder debits: the account's fields, then its IBAN.
    p->debitPaymentWithMyAccount(data.myAccountWithName(accountName).get());
    p->setMyIBAN(data.myAccountWithName(accountName)->myIBAN());
    p->setDate(bankingDayFrom(QDateTime::currentDateTime().addDays(7)));
    p->setIsExportable(true);
    p->updateStatus();
}

// Two accounts ("Household" at one bank on contract "K-100", "Business" at another on "K-200") and five
// payments: a Swiss IBAN transfer and a QR-bill from the first, a Swiss IBAN transfer, a SEPA transfer and
// a QR-bill from the second; one more payment that is not flagged stays out of the export.
inline void fill(ZVNData& data)
{
    data.allMyAccounts().append(account(QStringLiteral("Household"), QStringLiteral("4835"),
                                        QStringLiteral("CH5604835012345678009"), QStringLiteral("K-100"),
                                        QStringLiteral("CS")));
    data.allMyAccounts().append(account(QStringLiteral("Business"), QStringLiteral("230"),
                                        QStringLiteral("CH4700230000123456789"), QStringLiteral("K-200"),
                                        QStringLiteral("UBS")));
    data.indexMyAccounts(data.allMyAccounts());

    auto rent = swissTransfer(QStringLiteral("Hausverwaltung Alpen"), QStringLiteral("1850.00"));
    auto power = payment<PaymentQR>(QStringLiteral("Elektrizitätswerk"), QStringLiteral("123.45"));
    power->setBenIban(QStringLiteral("CH4431999123000889012"));
    power->setBenReferenceQr(QStringLiteral("210000000003139471430009017"));
    auto supplier = swissTransfer(QStringLiteral("Garage Müller"), QStringLiteral("980.10"));
    auto paris = payment<PaymentSEPA>(QStringLiteral("Fournisseur Paris"), QStringLiteral("310.00"));
    paris->setBenAccount(QStringLiteral("FR1420041010050500013M02606"));
    paris->setBankName(QStringLiteral("psst fr pp par"));
    paris->setCurrency(QStringLiteral("EUR"));
    paris->setReference(QStringLiteral("Facture 2026-04"));
    auto phone = payment<PaymentQR>(QStringLiteral("Swisscom"), QStringLiteral("79.90"));
    phone->setBenIban(QStringLiteral("CH5800791123000889012"));
    phone->setBenReferenceQr(QStringLiteral("RF18539007547034"));
    auto later = swissTransfer(QStringLiteral("Not flagged"), QStringLiteral("5.00"));

    const QList<QPair<std::shared_ptr<Payment>, QString>> flagged{{rent, QStringLiteral("Household")},
                                                                  {power, QStringLiteral("Household")},
                                                                  {supplier, QStringLiteral("Business")},
                                                                  {paris, QStringLiteral("Business")},
                                                                  {phone, QStringLiteral("Business")}};
    for (const auto& [p, name] : flagged) {
        flag(data, p, name);
        data.addPayment(p);
    }
    later->debitPaymentWithMyAccount(data.myAccountWithName(QStringLiteral("Household")).get());
    later->setMyIBAN(data.myAccountWithName(QStringLiteral("Household"))->myIBAN());
    later->setDate(bankingDayFrom(QDateTime::currentDateTime().addDays(7)));
    later->updateStatus();
    data.addPayment(later);
}

} // namespace exporttest
