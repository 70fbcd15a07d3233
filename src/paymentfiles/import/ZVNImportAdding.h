// The adding step of the imports of other payment programs' data: own accounts (renamed "<name>-n" with the
// smallest free n when the binder has one of that name), payments in list order, beneficiary templates, and
// groups of beneficiaries, added to the binder as one undo step on the main thread. Undo gives a template
// the import replaced back to the groups that held it. And the emptying of the binder a user may ask for
// before an import, also one undo step.
#pragma once

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <memory>

class BenGroup;
class MyAccount;
class Payment;
class ZVNDocument;

namespace ZVNImportAdding {

struct Results
{
    QList<std::shared_ptr<MyAccount>> accounts;
    QList<std::shared_ptr<Payment>> payments;
    // Beneficiary name -> template; none given: one per name, from the last payment of that name.
    QMap<QString, std::shared_ptr<Payment>> beneficiaries;
    QList<std::shared_ptr<BenGroup>> groups;   // added when the binder has no group of that name
    QMap<QString, QSet<QString>> groupMembers; // group name -> beneficiary names filed into it
};

// What emptying the binder before an import takes away (its own accounts stay).
struct ResetContents
{
    qsizetype payments = 0;
    qsizetype doneOrders = 0; // numbered orders among the payments
    qsizetype beneficiaries = 0;
    qsizetype groups = 0;
};
ResetContents contentsOfReset(ZVNDocument& document);
// Empties the binder (payments, beneficiaries, groups and the own-accounts menu; own accounts, preferences
// and recurring orders stay) as one undo step: undo puts back the very payments, templates and groups.
void resetBinder(ZVNDocument& document, const QString& title);

// Pushes the step onto the document's undo stack (which applies it); `title` names it in the Edit menu.
void addImportedResults(ZVNDocument& document, const QString& title, Results results);
void addImportedResults(ZVNDocument& document, const QString& title,
                        const QList<std::shared_ptr<MyAccount>>& accounts,
                        const QList<std::shared_ptr<Payment>>& payments);

} // namespace ZVNImportAdding
