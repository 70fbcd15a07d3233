#include "mainwindow/ui/ZVNPaymentsListPlaceholder.h"

#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "mainwindow/ui/ZVNWindowController.h"
#include "model/Payment.h"

#include <QLocale>
#include <QStringListModel>

QWidget* makePaymentsListView(ZVNPaymentsListKind kind, ZVNWindowController& controller, QWidget* parent)
{
    auto* list = new ZVNPaymentsListPlaceholder(kind, parent);
    QObject::connect(&controller, &ZVNWindowController::documentChanged, list,
                     [list](ZVNDocument* document) { list->reload(document); });
    QObject::connect(&controller, &ZVNWindowController::tableViewsShouldBeUpdated, list,
                     [list, &controller] { list->reload(controller.document()); });
    list->reload(controller.document());
    return list;
}

ZVNPaymentsListPlaceholder::ZVNPaymentsListPlaceholder(ZVNPaymentsListKind kind, QWidget* parent)
    : QListView(parent), kind_(kind), model_(new QStringListModel(this))
{
    setObjectName(kind == ZVNPaymentsListKind::Current ? QStringLiteral("currentPaymentsTableView")
                                                       : QStringLiteral("donePaymentsTableView"));
    setModel(model_);
    setAlternatingRowColors(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformItemSizes(true);
}

void ZVNPaymentsListPlaceholder::reload(const ZVNDocument* document)
{
    QStringList lines;
    if (document) {
        const PaymentList payments = kind_ == ZVNPaymentsListKind::Current
                                         ? document->zvnData().currentPaymentsArray()
                                         : document->zvnData().donePaymentsArray();
        const QLocale locale;
        lines.reserve(payments.size());
        for (const auto& payment : payments) {
            if (!payment)
                continue;
            const QString date = payment->date().isValid()
                                     ? locale.toString(payment->date().date(), QLocale::ShortFormat)
                                     : QString();
            lines << QStringLiteral("%1  ·  %2 %3  ·  %4")
                         .arg(payment->benName(), payment->myCurrency(),
                              payment->amountStringWithComma(QStringLiteral(".")), date);
        }
    }
    model_->setStringList(lines);
}
