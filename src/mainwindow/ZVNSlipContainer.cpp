/*
 * Turns the selection of a payments list into a slip key, finds or makes the controller for that
 * key and shows it in the box of the visible tab. A selection change enters through
 * handleClicksInTableView, which works out the key and passes it to swapView; swapView gets the
 * form from createControllerForSlip and makes it current. Controllers stay in controllers_ for the
 * container's lifetime, so the raw pointers handed out, and the one in currentController_, remain
 * valid until it is destroyed.
 */
#include "mainwindow/ZVNSlipContainer.h"

#include "foundation/ZVNErrorsReporting.h"
#include "model/Payment.h"
#include "slips/AbstractSC.h"
#include "slips/SlipControllerFactory.h"
#include "slips/ZVNSlipListSelection.h"

ZVNSlipContainer::Environment::~Environment() = default;

ZVNSlipContainer::ZVNSlipContainer(Environment& environment, QObject* parent)
    : QObject(parent), environment_(environment)
{}

// Defined here, where AbstractSC is a complete type: the header only forward-declares it, and the
// unique_ptrs in controllers_ need the full type to delete the forms.
ZVNSlipContainer::~ZVNSlipContainer() = default;

// Gives a form both lists, since one controller per key can serve either tab. The const_cast is
// there because setHost takes a mutable host and this method is const.
void ZVNSlipContainer::wire(AbstractSC& controller) const
{
    controller.setCurrentPaymentsDataSource(current_.dataSource, current_.selection);
    controller.setDonePaymentsDataSource(archived_.dataSource, archived_.selection);
    controller.setHost(const_cast<ZVNSlipContainer*>(this));
}

void ZVNSlipContainer::setList(List list, ZVNSlipDataSource* dataSource,
                               const ZVNSlipListSelection* selection)
{
    ListWiring& wiring = list == List::Current ? current_ : archived_;
    wiring.dataSource = dataSource;
    wiring.selection = selection;
    // Forms made earlier were wired with the previous pointers, so each kept one is wired again.
    for (auto& [key, controller] : controllers_)
        wire(*controller);
}

void ZVNSlipContainer::setBox(List list, ZVNSlipBox* box)
{
    (list == List::Current ? current_ : archived_).box = box;
}

// A kept controller wins, so a maker set later does not replace forms already made. A key that
// yields none is not remembered as failed: each call tries the maker and the factory again, and
// keysReported_ limits only the error report to once per key.
AbstractSC* ZVNSlipContainer::createControllerForSlip(const QString& slipKey)
{
    if (AbstractSC* known = controllerForIdentifier(slipKey))
        return known;
    std::unique_ptr<AbstractSC> controller = controllerMaker_ ? controllerMaker_(slipKey) : nullptr;
    if (!controller)
        controller = SlipControllerFactory::createControllerForSlip(slipKey);
    if (!controller) {
        if (keysReported_.insert(slipKey).second)
            ZVNErrorsReporting::sharedErrorsReporting().reportErrorDescriptionContext(
                QStringLiteral("no controller for %1").arg(slipKey),
                "-[AllSlipsController createControllerForSlip:]");
        return nullptr;
    }
    // Wired before the window hears of it, so controllerMade receives a form that already has its
    // data sources and host.
    wire(*controller);
    environment_.controllerMade(*controller);
    AbstractSC* made = controller.get();
    controllers_.emplace(slipKey, std::move(controller));
    return made;
}

AbstractSC* ZVNSlipContainer::controllerForIdentifier(const QString& slipKey) const
{
    const auto found = controllers_.find(slipKey);
    return found == controllers_.end() ? nullptr : found->second.get();
}

bool ZVNSlipContainer::isCurrentPaymentsTabSelected() const
{
    return environment_.isCurrentPaymentsTabSelected();
}

ZVNSlipBox* ZVNSlipContainer::box() const
{
    return isCurrentPaymentsTabSelected() ? current_.box : archived_.box;
}

QString ZVNSlipContainer::slipKeyForPayment(const Payment& payment)
{
    // The 7 below is the length of "Payment": "PaymentQR" gives "QR", while a name without that
    // prefix is used whole.
    const QString className = payment.className();
    return className.startsWith(QLatin1String("Payment")) ? className.mid(7) : className;
}

// The selection's single payment, or the key that stands for what is selected instead (none, several, a row
// the list no longer has: empty).
static std::shared_ptr<Payment> singleSelectedPayment(const ZVNSlipListSelection* selection, QString* key)
{
    if (!selection) {
        *key = ZVNSlipContainer::noSelectionKey();
        return nullptr;
    }
    // A row at or past numberOfPayments() matches no branch, so key stays null and
    // handleClicksInTableView then leaves the shown slip alone. With 3 payments, row 2 is the last
    // one looked up.
    const int row = selection->selectedRowIndex();
    if (row == ZVNSlipListSelection::severalSelected)
        *key = ZVNSlipContainer::multiSelectionKey();
    else if (row < 0)
        *key = ZVNSlipContainer::noSelectionKey();
    else if (row < selection->numberOfPayments())
        return selection->paymentAtRow(row);
    return nullptr;
}

QString ZVNSlipContainer::slipForClickInCurrentPayments() const
{
    QString key;
    const std::shared_ptr<Payment> payment = singleSelectedPayment(current_.selection, &key);
    if (!payment)
        return key;
    // Tested before the class name, so a "PaymentQR" with matched beneficiaries gives
    // "OpticalEBILL" and not "QR".
    if (!payment->matchedBeneficiaries().isEmpty())
        return QStringLiteral("OpticalEBILL");
    return slipKeyForPayment(*payment);
}

QString ZVNSlipContainer::slipForClickInArchivedPayments() const
{
    QString key;
    const std::shared_ptr<Payment> payment = singleSelectedPayment(archived_.selection, &key);
    if (payment)
        return slipKeyForPayment(*payment);
    // No single archived payment: the graph the archives pane asks for, where graphs are made.
    if (controllerMaker_ && (key == noSelectionKey() || key == multiSelectionKey()))
        return graphSlipIdentifier_;
    return key;
}

void ZVNSlipContainer::displayTheGoodGraph(const QString& graphSlipIdentifier)
{
    // An empty identifier keeps the graph chosen before. While the current payments tab is shown
    // the choice is only stored, for slipForClickInArchivedPayments to return later.
    if (!graphSlipIdentifier.isEmpty())
        graphSlipIdentifier_ = graphSlipIdentifier;
    if (isCurrentPaymentsTabSelected() || !controllerMaker_)
        return;
    // Compared before swapping, so the slip of a single selected archived payment is not replaced
    // by a graph.
    const QString key = slipForClickInArchivedPayments();
    if (key == graphSlipIdentifier_)
        swapView(key);
}

void ZVNSlipContainer::handleClicksInTableView(List list)
{
    const bool currentTab = isCurrentPaymentsTabSelected();
    // Runs before the tab test, so a selection change in the hidden list also closes the shown
    // form's date picker.
    closeCalendarWindow();
    QString key;
    bool enabled = false;
    if (list == List::Current && currentTab) {
        key = slipForClickInCurrentPayments();
        enabled = true;
    } else if (list == List::Archived && !currentTab) {
        key = slipForClickInArchivedPayments();
    } else {
        return;
    }
    if (key.isNull())
        return;
    if (currentController_)
        currentController_->setAllFieldsEnabled(enabled);
    swapView(key);
}

void ZVNSlipContainer::swapView(const QString& slipKey)
{
    AbstractSC* controller = createControllerForSlip(slipKey);
    QString shownKey = slipKey;
    if (!controller) {
        // A kind without form or map: the no-selection slip rather than the previous payment's form.
        controller = createControllerForSlip(noSelectionKey());
        shownKey = noSelectionKey();
    }
    currentController_ = controller;
    // When even the no-selection slip cannot be made, both members are cleared: currentSlipKey()
    // is null and the field checks answer as with no form.
    currentKey_ = controller ? shownKey : QString();
    if (!controller)
        return;
    if (ZVNSlipBox* target = box())
        controller->showInBox(*target);
    // Filled before the title is read from the form; slipShown comes last, so its listeners find
    // the current key, the fields and the title already up to date.
    controller->updateFields();
    environment_.setSlipTitle(isCurrentPaymentsTabSelected() ? List::Current : List::Archived,
                              controller->slipSummaryTitle());
    controller->clearCache();
    emit slipShown(shownKey);
}

bool ZVNSlipContainer::isSelectedFieldValid() const
{
    return !currentController_ || currentController_->isSelectedFieldValid();
}

void ZVNSlipContainer::focusRefusedField()
{
    if (currentController_)
        currentController_->focusRefusedField();
}

void ZVNSlipContainer::validateSelectedField()
{
    if (currentController_)
        currentController_->validateSelectedField();
}

void ZVNSlipContainer::setMainWindowEnabled(bool enabled)
{
    environment_.setMainWindowEnabled(enabled);
}

void ZVNSlipContainer::dateWasCommitted(const QDateTime& date)
{
    environment_.dateWasCommitted(date);
}

void ZVNSlipContainer::raiseSimpleAlert(const QString& title, const QString& message)
{
    environment_.raiseAlert(title, message);
}

bool ZVNSlipContainer::calendarIsHidden() const
{
    return !currentController_ || currentController_->calendarIsHidden();
}

void ZVNSlipContainer::closeCalendarWindow()
{
    if (currentController_)
        currentController_->hideCalendarWithoutValidating();
}

bool ZVNSlipContainer::replacePaymentWithPaymentAtRow(const std::shared_ptr<Payment>& old,
                                                      const std::shared_ptr<Payment>& replacement, int row)
{
    return environment_.replacePayment(old, replacement, row);
}
