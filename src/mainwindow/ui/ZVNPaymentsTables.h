// The payments lists of the current and archived tabs are made by one function, so the window does not
// depend on which view shows them. Until the payments tables take their place, a plain list of the
// binder's payments (one line each: beneficiary, amount, date) stands in.
#pragma once

#include <QListView>

class QStringListModel;
class ZVNDocument;
class ZVNWindowController;

enum class ZVNPaymentsListKind { Current, Archived };

// The list view of a payments tab, a child of `parent`. The one place the window makes its payments lists.
QWidget* makePaymentsListView(ZVNPaymentsListKind kind, ZVNWindowController& controller, QWidget* parent);

class ZVNPaymentsListPlaceholder : public QListView
{
    Q_OBJECT

public:
    ZVNPaymentsListPlaceholder(ZVNPaymentsListKind kind, QWidget* parent = nullptr);

    // Shows the payments of the binder (none for null).
    void reload(const ZVNDocument* document);

private:
    ZVNPaymentsListKind kind_;
    QStringListModel* model_ = nullptr;
};
