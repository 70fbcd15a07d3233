// The slip container of the main window (also known as AllSlipsController): decides which slip
// form shows the selection of the current or archived payments list, creates each form's controller once
// per slip key and keeps it, hands it both lists' data sources and selections, and shows it in the slip
// box of the tab shown. It forwards the field checks of the form shown (isSelectedFieldValid,
// validateSelectedField) to the lists and commands that ask before the selection moves.
//
// Slip keys: a payment's class name without "Payment" ("QR", "CC", ...); "OpticalEBILL" for a current
// payment with matched beneficiaries; "NOSEL" with nothing selected and "MULTISEL" with several. A key
// without form of its own shows the generic form over its field map, and a key without map the
// no-selection slip (reported once to the error log).
//
// Owned by the main window's controller; the boxes, lists and data sources are not owned and must outlive
// it or be unset. Main thread only.
#pragma once

#include "slips/ZVNSlipHost.h"

#include <QObject>
#include <QSize>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <set>

class AbstractSC;
class Payment;
class ZVNSlipBox;
class ZVNSlipDataSource;
class ZVNSlipListSelection;

class ZVNSlipContainer : public QObject, public ZVNSlipHost
{
    Q_OBJECT

public:
    enum class List { Current, Archived };

    static QString noSelectionKey() { return QStringLiteral("NOSEL"); }
    static QString multiSelectionKey() { return QStringLiteral("MULTISEL"); }
    static QSize defaultFrame() { return QSize(777, 280); }

    // What the window answers the container and its forms: which tab it shows, its enabling while a sheet
    // is up, the last date used, alerts, the title field of the slip shown, the replacement of a payment
    // by one of another kind, and the services a new form takes. Every answer is the window's: the
    // container is made with it and cannot run without.
    class Environment
    {
    public:
        virtual ~Environment();
        virtual bool isCurrentPaymentsTabSelected() const = 0;
        virtual void setMainWindowEnabled(bool enabled) = 0;
        // A date a form committed: remembered as the last date used when the preferences say so.
        virtual void dateWasCommitted(const QDateTime& date) = 0;
        virtual void raiseAlert(const QString& title, const QString& message) = 0;
        virtual void setSlipTitle(List list, const QString& title) = 0;
        // Puts `replacement` in the binder and the list in place of `old` (one undo step) and selects it.
        virtual bool replacePayment(const std::shared_ptr<Payment>& old,
                                    const std::shared_ptr<Payment>& replacement, int row) = 0;
        // A form was made: the window hands it what it serves forms (own accounts, correction sheets).
        virtual void controllerMade(AbstractSC& form) = 0;
    };

    // The environment is not owned and must outlive the container.
    explicit ZVNSlipContainer(Environment& environment, QObject* parent = nullptr);
    ~ZVNSlipContainer() override;

    // --- Wiring --------------------------------------------------------------------------------------------
    void setList(List list, ZVNSlipDataSource* dataSource, const ZVNSlipListSelection* selection);
    void setBox(List list, ZVNSlipBox* box);

    // --- Controllers ---------------------------------------------------------------------------------------
    // Forms made above this folder (the archive graphs): asked first for every key; null for a key it does
    // not make. Without it the archives show the no-selection and several-payments slips instead of graphs.
    using ControllerMaker = std::function<std::unique_ptr<AbstractSC>(const QString& slipKey)>;
    void setControllerMaker(ControllerMaker maker) { controllerMaker_ = std::move(maker); }
    // Creates and keeps the controller of the key; null (and an error-log entry) for a key without form.
    AbstractSC* createControllerForSlip(const QString& slipKey);
    AbstractSC* controllerForIdentifier(const QString& slipKey) const;
    AbstractSC* currentController() const { return currentController_; }
    QString currentSlipKey() const { return currentKey_; }

    // --- Selection -----------------------------------------------------------------------------------------
    bool isCurrentPaymentsTabViewSelected() const { return isCurrentPaymentsTabSelected(); }
    // The box of the tab shown.
    ZVNSlipBox* box() const;
    QString slipForClickInCurrentPayments() const;
    QString slipForClickInArchivedPayments() const;
    // The selection of a list changed: shows the form of its selection when that list's tab is shown.
    void handleClicksInTableView(List list);
    // Shows the form of the key (created on first need) in the box of the tab shown.
    void swapView(const QString& slipKey);
    // The graph the archives need ("GraphForAll", …): shown at once when the archives are shown without a
    // single archived payment selected, and whenever they are later.
    void displayTheGoodGraph(const QString& graphSlipIdentifier);
    QString graphSlipIdentifier() const { return graphSlipIdentifier_; }

    // --- Field checks --------------------------------------------------------------------------------------
    // The shown form's answer; with no form shown, as if valid (a drop or bill import is never refused
    // for want of a form).
    bool isSelectedFieldValid() const;
    void validateSelectedField();
    // The field left with a refused text takes the focus back (a click on the list that it held).
    void focusRefusedField();
    // The date picker of the form shown (hidden when it has none); closing never takes its date.
    bool calendarIsHidden() const;
    void closeCalendarWindow();

    // ZVNSlipHost
    bool isCurrentPaymentsTabSelected() const override;
    void setMainWindowEnabled(bool enabled) override;
    void dateWasCommitted(const QDateTime& date) override;
    void raiseSimpleAlert(const QString& title, const QString& message) override;
    bool replacePaymentWithPaymentAtRow(const std::shared_ptr<Payment>& old,
                                        const std::shared_ptr<Payment>& replacement, int row) override;

signals:
    // A form was shown for the key (after its fields were filled).
    void slipShown(const QString& slipKey);

private:
    struct ListWiring
    {
        ZVNSlipDataSource* dataSource = nullptr;
        const ZVNSlipListSelection* selection = nullptr;
        ZVNSlipBox* box = nullptr;
    };
    void wire(AbstractSC& controller) const;
    static QString slipKeyForPayment(const class Payment& payment);

    ListWiring current_;
    ListWiring archived_;
    Environment& environment_;
    std::map<QString, std::unique_ptr<AbstractSC>> controllers_;
    std::set<QString> keysReported_;
    ControllerMaker controllerMaker_;
    QString graphSlipIdentifier_ = QStringLiteral("GraphForAll");
    AbstractSC* currentController_ = nullptr;
    QString currentKey_;
};

using AllSlipsController = ZVNSlipContainer;
