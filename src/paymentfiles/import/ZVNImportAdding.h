// The adding step of the imports of other payment programs' data: own accounts (renamed "<name>-n" with the
// smallest free n when the binder has one of that name), payments in list order, and one beneficiary per
// beneficiary name (the last payment of that name), added to the binder as one undo step on the main thread.
#pragma once

#include <QList>
#include <QString>
#include <memory>

class MyAccount;
class Payment;
class ZVNDocument;

namespace ZVNImportAdding {

// Pushes the step onto the document's undo stack (which applies it); `title` names it in the Edit menu.
void addImportedResults(ZVNDocument& document, const QString& title,
                        const QList<std::shared_ptr<MyAccount>>& accounts,
                        const QList<std::shared_ptr<Payment>>& payments);

} // namespace ZVNImportAdding
