/*
 * Keeps the register of payment kinds and answers questions about it: which names exist, how to
 * create an object from a name, and which classes an archive may contain. One table pairs each
 * class name with its factory, and the name list, the name set, the lookup hash and the archive
 * class set are all derived from it. Each is built on first use and then kept unchanged for the
 * rest of the run. The exception is readsArchiveValuesByKeyOnly, which has its own list of C++
 * types that must be kept in step by hand.
 */
#include "model/AllPayments.h"

#include "model/Payment.h"
#include "model/kinds/PaymentBB.h"
#include "model/kinds/PaymentBP.h"
#include "model/kinds/PaymentCC.h"
#include "model/kinds/PaymentCH.h"
#include "model/kinds/PaymentEB.h"
#include "model/kinds/PaymentEBCH.h"
#include "model/kinds/PaymentEBSWIFT.h"
#include "model/kinds/PaymentEPB.h"
#include "model/kinds/PaymentEPM.h"
#include "model/kinds/PaymentEPP.h"
#include "model/kinds/PaymentEPSEPA.h"
#include "model/kinds/PaymentEURO.h"
#include "model/kinds/PaymentEUROREF.h"
#include "model/kinds/PaymentEUROVB.h"
#include "model/kinds/PaymentGIP.h"
#include "model/kinds/PaymentIPI.h"
#include "model/kinds/PaymentISO.h"
#include "model/kinds/PaymentMP.h"
#include "model/kinds/PaymentOCRFailed.h"
#include "model/kinds/PaymentOptical.h"
#include "model/kinds/PaymentOpticalBB.h"
#include "model/kinds/PaymentOpticalBP.h"
#include "model/kinds/PaymentOpticalVB.h"
#include "model/kinds/PaymentOpticalQR.h"
#include "model/kinds/PaymentOpticalVP.h"
#include "model/kinds/PaymentQR.h"
#include "model/kinds/PaymentQRMANUAL.h"
#include "model/kinds/PaymentSEPA.h"
#include "model/kinds/PaymentVB.h"
#include "model/kinds/PaymentVP.h"

#include <QHash>
#include <algorithm>
#include <typeindex>
#include <utility>
#include <vector>

namespace {

// Every kind in its fixed order, with its factory once the kind is built.
const std::vector<std::pair<QString, AllPayments::Factory>>& kinds()
{
    // A new kind needs its header above, a row here and a typeid entry in
    // readsArchiveValuesByKeyOnly. The string is the key for every lookup, so changing it changes
    // which name is recognised. The row order is what allPaymentsClasses hands out.
    static const std::vector<std::pair<QString, AllPayments::Factory>> table = {
        {QStringLiteral("PaymentMP"), &PaymentMP::classArchiveInstance},
        {QStringLiteral("PaymentBP"), &PaymentBP::classArchiveInstance},
        {QStringLiteral("PaymentVP"), &PaymentVP::classArchiveInstance},
        {QStringLiteral("PaymentEUROREF"), &PaymentEUROREF::classArchiveInstance},
        {QStringLiteral("PaymentEUROVB"), &PaymentEUROVB::classArchiveInstance},
        {QStringLiteral("PaymentBB"), &PaymentBB::classArchiveInstance},
        {QStringLiteral("PaymentEURO"), &PaymentEURO::classArchiveInstance},
        {QStringLiteral("PaymentCC"), &PaymentCC::classArchiveInstance},
        {QStringLiteral("PaymentVB"), &PaymentVB::classArchiveInstance},
        {QStringLiteral("PaymentEBSWIFT"), &PaymentEBSWIFT::classArchiveInstance},
        {QStringLiteral("PaymentEBCH"), &PaymentEBCH::classArchiveInstance},
        {QStringLiteral("PaymentEB"), &PaymentEB::classArchiveInstance},
        {QStringLiteral("PaymentEPM"), &PaymentEPM::classArchiveInstance},
        {QStringLiteral("PaymentEPP"), &PaymentEPP::classArchiveInstance},
        {QStringLiteral("PaymentEPB"), &PaymentEPB::classArchiveInstance},
        {QStringLiteral("PaymentGIP"), &PaymentGIP::classArchiveInstance},
        {QStringLiteral("PaymentIPI"), &PaymentIPI::classArchiveInstance},
        {QStringLiteral("PaymentSEPA"), &PaymentSEPA::classArchiveInstance},
        {QStringLiteral("PaymentEPSEPA"), &PaymentEPSEPA::classArchiveInstance},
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

// The same table indexed by name, for direct lookup where order does not matter. Names must be
// unique: for a repeated one the hash would keep the later factory, while the ordered list would
// show the name twice.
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
    // Filled in table order, so it starts with PaymentMP and ends with PaymentISO. Callers get a
    // reference to this one list, not a new one.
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
    // The two iterators come from separate calls and form a valid range only because
    // allPaymentsClasses returns a reference to the same static list each time. Returned by value,
    // they would point into two different temporaries.
    static const QSet<QString> set(allPaymentsClasses().begin(), allPaymentsClasses().end());
    return set;
}

// Creates the object but does not call init() on it; newPaymentOfClass is the variant that does.
// An unknown name gives null, and so does a factory result that is not a Payment. The name must
// match exactly, including case: PaymentSEPA works, paymentsepa gives null.
std::shared_ptr<Payment> AllPayments::blankPaymentOfClass(const QString& className)
{
    const Factory factory = factories().value(className, nullptr);
    return factory ? std::dynamic_pointer_cast<Payment>(factory()) : nullptr;
}

std::shared_ptr<Payment> AllPayments::newPaymentOfClass(const QString& className)
{
    std::shared_ptr<Payment> payment = blankPaymentOfClass(className);
    // Unknown names come through as null, so callers have to check the result.
    if (payment)
        payment->init();
    return payment;
}

bool AllPayments::isKindAvailable(const QString& className)
{
    // Answers from the table alone, without creating a payment.
    return factories().value(className, nullptr) != nullptr;
}

AllPayments::ClassFactory AllPayments::defaultClassFactory()
{
    // Wraps the blank variant, so payments made through this factory have not had init() called.
    // The lambda captures nothing and can be kept for as long as needed.
    return [](const QString& className) { return blankPaymentOfClass(className); };
}

// Puts together what an archive of payments may contain: the classes Entry names for itself, three
// Foundation classes for lists, dictionaries and decimal numbers, and the payment kinds with the
// factories that create them.
const ArchiveClassSet& AllPayments::archiveClassSet()
{
    static const ArchiveClassSet classes = [] {
        ArchiveClassSet set;
        set.addFoundation(Entry::secureCodingClasses());
        set.addFoundation(
            {QStringLiteral("NSArray"), QStringLiteral("NSDictionary"), QStringLiteral("NSDecimalNumber")});
        for (const auto& [name, factory] : kinds()) {
            // A row without a factory would be left out here, though its name would still appear
            // in allPaymentsClasses and secureCodingClasses.
            if (factory)
                set.add(name, factory);
        }
        return set;
    }();
    return classes;
}

// True only when the record's exact class is in the list. The typeid of the reference gives the
// object's real class, so a PaymentSEPA passed as an Entry is found, while an unlisted subclass of
// PaymentSEPA gives false although its base is listed.
bool AllPayments::readsArchiveValuesByKeyOnly(const Entry& record)
{
    static const std::vector<std::type_index> ownClasses = [] {
        // Entry and Payment themselves plus the 30 kinds of the table, 32 types in all. Nothing
        // ties this list to the table: a kind added only there would make this function return
        // false for it.
        std::vector<std::type_index> classes = {
            typeid(Entry),           typeid(Payment),          typeid(PaymentMP),        typeid(PaymentBP),
            typeid(PaymentVP),       typeid(PaymentEUROREF),   typeid(PaymentEUROVB),    typeid(PaymentBB),
            typeid(PaymentEURO),     typeid(PaymentCC),        typeid(PaymentVB),        typeid(PaymentEBSWIFT),
            typeid(PaymentEBCH),     typeid(PaymentEB),        typeid(PaymentEPM),       typeid(PaymentEPP),
            typeid(PaymentEPB),      typeid(PaymentGIP),       typeid(PaymentIPI),       typeid(PaymentSEPA),
            typeid(PaymentEPSEPA),   typeid(PaymentOptical),   typeid(PaymentOpticalVP), typeid(PaymentOpticalVB),
            typeid(PaymentOpticalBB), typeid(PaymentOpticalBP), typeid(PaymentOpticalQR), typeid(PaymentOCRFailed),
            typeid(PaymentQR),       typeid(PaymentQRMANUAL),  typeid(PaymentCH),        typeid(PaymentISO)};
        // The binary search below needs sorted input. The order of type_index values is up to the
        // implementation, so it has to be established at run time and cannot be written into the
        // list.
        std::sort(classes.begin(), classes.end());
        return classes;
    }();
    return std::binary_search(ownClasses.begin(), ownClasses.end(), std::type_index(typeid(record)));
}
