#include "model/AllPayments.h"

#include "model/Payment.h"
#include "model/PaymentBB.h"
#include "model/PaymentBP.h"
#include "model/PaymentCH.h"
#include "model/PaymentEURO.h"
#include "model/PaymentEUROREF.h"
#include "model/PaymentISO.h"
#include "model/PaymentMP.h"
#include "model/PaymentOCRFailed.h"
#include "model/PaymentOptical.h"
#include "model/PaymentOpticalBB.h"
#include "model/PaymentOpticalBP.h"
#include "model/PaymentOpticalVB.h"
#include "model/PaymentOpticalQR.h"
#include "model/PaymentOpticalVP.h"
#include "model/PaymentQR.h"
#include "model/PaymentQRMANUAL.h"
#include "model/PaymentSEPA.h"
#include "model/PaymentVP.h"

#include <QHash>
#include <utility>
#include <vector>

namespace {

// Every kind in its fixed order, with its factory once the kind is built.
const std::vector<std::pair<QString, AllPayments::Factory>>& kinds()
{
    static const std::vector<std::pair<QString, AllPayments::Factory>> table = {
        {QStringLiteral("PaymentMP"), &PaymentMP::classArchiveInstance},
        {QStringLiteral("PaymentBP"), &PaymentBP::classArchiveInstance},
        {QStringLiteral("PaymentVP"), &PaymentVP::classArchiveInstance},
        {QStringLiteral("PaymentEUROREF"), &PaymentEUROREF::classArchiveInstance},
        {QStringLiteral("PaymentEUROVB"), nullptr},
        {QStringLiteral("PaymentBB"), &PaymentBB::classArchiveInstance},
        {QStringLiteral("PaymentEURO"), &PaymentEURO::classArchiveInstance},
        {QStringLiteral("PaymentCC"), nullptr},
        {QStringLiteral("PaymentVB"), nullptr},
        {QStringLiteral("PaymentEBSWIFT"), nullptr},
        {QStringLiteral("PaymentEBCH"), nullptr},
        {QStringLiteral("PaymentEB"), nullptr},
        {QStringLiteral("PaymentEPM"), nullptr},
        {QStringLiteral("PaymentEPP"), nullptr},
        {QStringLiteral("PaymentEPB"), nullptr},
        {QStringLiteral("PaymentGIP"), nullptr},
        {QStringLiteral("PaymentIPI"), nullptr},
        {QStringLiteral("PaymentSEPA"), &PaymentSEPA::classArchiveInstance},
        {QStringLiteral("PaymentEPSEPA"), nullptr},
        {QStringLiteral("PaymentOptical"), &PaymentOptical::classArchiveInstance},
        {QStringLiteral("PaymentOpticalVP"), &PaymentOpticalVP::classArchiveInstance},
        {QStringLiteral("PaymentOpticalVB"), &PaymentOpticalVB::classArchiveInstance},
        {QStringLiteral("PaymentOpticalBB"), &PaymentOpticalBB::classArchiveInstance},
        {QStringLiteral("PaymentOpticalBP"), &PaymentOpticalBP::classArchiveInstance},
        {QStringLiteral("PaymentOpticalQR"), &PaymentOpticalQR::classArchiveInstance},
        {QStringLiteral("PaymentOCRFailed"), &PaymentOCRFailed::classArchiveInstance},
        {QStringLiteral("PaymentQR"), &PaymentQR::classArchiveInstance},
        {QStringLiteral("PaymentQRMANUAL"), &PaymentQRMANUAL::classArchiveInstance},
        {QStringLiteral("PaymentCH"), &PaymentCH::classArchiveInstance},
        {QStringLiteral("PaymentISO"), &PaymentISO::classArchiveInstance},
    };
    return table;
}

const QHash<QString, AllPayments::Factory>& factories()
{
    static const QHash<QString, AllPayments::Factory> byName = [] {
        QHash<QString, AllPayments::Factory> map;
        for (const auto& [name, factory] : kinds())
            map.insert(name, factory);
        return map;
    }();
    return byName;
}

} // namespace

const QStringList& AllPayments::allPaymentsClasses()
{
    static const QStringList names = [] {
        QStringList list;
        for (const auto& kind : kinds())
            list.append(kind.first);
        return list;
    }();
    return names;
}

const QSet<QString>& AllPayments::secureCodingClasses()
{
    static const QSet<QString> set(allPaymentsClasses().begin(), allPaymentsClasses().end());
    return set;
}

std::shared_ptr<Payment> AllPayments::blankPaymentOfClass(const QString& className)
{
    const Factory factory = factories().value(className, nullptr);
    return factory ? std::dynamic_pointer_cast<Payment>(factory()) : nullptr;
}

std::shared_ptr<Payment> AllPayments::newPaymentOfClass(const QString& className)
{
    std::shared_ptr<Payment> payment = blankPaymentOfClass(className);
    if (payment)
        payment->init();
    return payment;
}

bool AllPayments::isKindAvailable(const QString& className)
{
    return factories().value(className, nullptr) != nullptr;
}

AllPayments::ClassFactory AllPayments::defaultClassFactory()
{
    return [](const QString& className) { return blankPaymentOfClass(className); };
}

const ArchiveClassSet& AllPayments::archiveClassSet()
{
    static const ArchiveClassSet classes = [] {
        ArchiveClassSet set;
        set.addFoundation(Entry::secureCodingClasses());
        set.addFoundation(
            {QStringLiteral("NSArray"), QStringLiteral("NSDictionary"), QStringLiteral("NSDecimalNumber")});
        for (const auto& [name, factory] : kinds()) {
            if (factory)
                set.add(name, factory);
        }
        return set;
    }();
    return classes;
}
