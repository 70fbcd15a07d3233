// Drops on the current payments list: payments dragged from the beneficiaries, the archives or another
// window, and files from the file manager. The list's controller decides what comes in
// (ZVNCurrentPVC::acceptDrop); this filter on the table's viewport takes the drag events, marks the list
// while a drag it could take hovers over it, and says why a drop was refused in an alert on the window.
//
// Installed once by the window on its current payments list, owned by the table. Main thread.
#pragma once

#include <QObject>

class QWidget;

class QAbstractItemView;
class ZVNCurrentPVC;
class ZVNWindowController;

class ZVNCurrentPaymentsDrops : public QObject
{
    Q_OBJECT

public:
    static ZVNCurrentPaymentsDrops* install(QAbstractItemView& table, ZVNCurrentPVC& list,
                                            ZVNWindowController& controller);
    // The drag hovering over the list could be dropped there.
    bool isHighlighted() const { return highlighted_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ZVNCurrentPaymentsDrops(QAbstractItemView& table, ZVNCurrentPVC& list, ZVNWindowController& controller);
    void setHighlighted(bool highlighted);
    void showRefusal(const QString& reason);
    void resetBeneficiariesSearch();

    QAbstractItemView& table_;
    QWidget* viewport_;
    ZVNCurrentPVC& list_;
    ZVNWindowController& controller_;
    bool highlighted_ = false;
};
