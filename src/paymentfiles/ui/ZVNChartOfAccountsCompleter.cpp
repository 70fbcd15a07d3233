/*
 * Proposes accounts from the binder's chart while the user types in a line edit and keeps the
 * field's tool tip in step with its text. A focus change inside a watched box sets a field up
 * once; from then on its own signals drive the work. Each signal asks the document callback
 * afresh, so a change of binder is followed without a new setup. The callback must be callable,
 * but may return null.
 */
#include "paymentfiles/ui/ZVNChartOfAccountsCompleter.h"

#include "binder/ZVNDocument.h"
#include "paymentfiles/accounting/ZVNAccountingManager.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QLineEdit>
#include <QPointer>
#include <QStandardItemModel>

namespace {

// The chart of the binder, or none.
std::shared_ptr<ZVNChartOfAccounts> completerChart(ZVNDocument* document)
{
    return document ? document->accountingManager()->chartOfAccountsOfCurrentBinder() : nullptr;
}

void completerFill(QStandardItemModel& model, ZVNDocument* document, const QString& typed)
{
    // Emptied before the chart is looked up, so without a chart no old proposals remain and the
    // caller hides the popup.
    model.clear();
    const auto chart = completerChart(document);
    if (!chart)
        return;
    // Proposals by number: each is one account, and its name comes from the chart.
    QStringList numbers = chart->proposalsForSearchedReturnsNumber(typed.trimmed(), true);
    numbers.removeDuplicates();
    for (const QString& number : std::as_const(numbers)) {
        auto* item = new QStandardItem(number + QStringLiteral("  ") + chart->nameForNumber(number));
        item->setData(number, Qt::EditRole);
        model.appendRow(item);
    }
}

} // namespace

namespace ZVNChartOfAccountsCompleter {

QString accountDescription(ZVNDocument* document, const QString& number)
{
    const auto chart = completerChart(document);
    const QString name = chart ? chart->nameForNumber(number.trimmed()) : QString();
    // Tests for null, not empty: a chart name that is empty but not null still gives the number
    // and the dash.
    return name.isNull() ? QString() : number.trimmed() + QStringLiteral(" \u2013 ") + name;
}

void attach(QLineEdit& field, std::function<ZVNDocument*()> document)
{
    // The field comes here each time it takes the focus; without this mark every visit would add
    // another completer and another set of connections.
    if (field.property("zvnChartCompleter").toBool())
        return;
    field.setProperty("zvnChartCompleter", true);
    auto* model = new QStandardItemModel(&field);
    auto* completer = new QCompleter(model, &field);
    completer->setObjectName(QStringLiteral("chartOfAccountsCompleter"));
    // The model holds what the chart proposes for the text: shown as it is, not filtered again.
    completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    completer->setCompletionRole(Qt::EditRole);
    // Set by setWidget, not QLineEdit::setCompleter, so the line edit doesn't drive the completer
    // itself; the connections below do.
    completer->setWidget(&field);
    QPointer<QLineEdit> guard(&field);
    // textEdited fires for user input only, so the setText of a chosen proposal doesn't open the
    // popup again, while textChanged still renews the tool tip.
    QObject::connect(&field, &QLineEdit::textEdited, completer,
                     [completer, model, document](const QString& text) {
                         completerFill(*model, document(), text);
                         if (model->rowCount() > 0)
                             completer->complete();
                         else
                             completer->popup()->hide();
                     });
    QObject::connect(completer, qOverload<const QString&>(&QCompleter::activated), &field,
                     [guard](const QString& number) {
                         if (guard)
                             guard->setText(number);
                     });
    const auto describe = [guard, document] {
        if (guard)
            guard->setToolTip(accountDescription(document(), guard->text()));
    };
    QObject::connect(&field, &QLineEdit::textChanged, &field, describe);
    // Covers text already in the field, for which no signal will come.
    describe();
}

void watch(QWidget& box, std::function<ZVNDocument*()> document)
{
    QPointer<QWidget> guard(&box);
    QObject::connect(qApp, &QApplication::focusChanged, &box, [guard, document](QWidget*, QWidget* now) {
        auto* field = qobject_cast<QLineEdit*>(now);
        if (!guard || !field || !guard->isAncestorOf(field) ||
            field->property("zvnTag").toInt() != accAccountNumberTag)
            return;
        attach(*field, document);
    });
}

} // namespace ZVNChartOfAccountsCompleter
