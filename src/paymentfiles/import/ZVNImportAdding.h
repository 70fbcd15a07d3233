// The adding step of the imports of other payment programs' data: own accounts (renamed "<name>-n" with the
// smallest free n when the binder has one of that name), payments in list order, beneficiary templates, and
// groups of beneficiaries, added to the binder as one undo step on the main thread. Undo gives a template
// the import replaced back to the groups that held it.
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

// Pushes the step onto the document's undo stack (which applies it); `title` names it in the Edit menu.
void addImportedResults(ZVNDocument& document, const QString& title, Results results);
void addImportedResults(ZVNDocument& document, const QString& title,
                        const QList<std::shared_ptr<MyAccount>>& accounts,
                        const QList<std::shared_ptr<Payment>>& payments);

} // namespace ZVNImportAdding
