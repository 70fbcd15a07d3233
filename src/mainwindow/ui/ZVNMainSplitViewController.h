// The four split views of the data tabs: it restores the dividers from the preferences when the window is
// built, keeps each left pane between its minimum and maximum width and at its width when the window is
// resized, and stores the panes' widths when the window closes. Owned by the window controller; the split
// views belong to the window.
#pragma once

#include <QObject>
#include <QPointer>

class QSplitter;
class QWidget;
class ZVNAppsPreferences;

class ZVNMainSplitViewController : public QObject
{
    Q_OBJECT

public:
    explicit ZVNMainSplitViewController(QObject* parent = nullptr);

    void setSplitViews(QSplitter* currentPayments, QSplitter* archives, QSplitter* abstracts,
                       QSplitter* eDocuments);
    QSplitter* currentPaymentsSplitView() const { return currentPayments_; }
    QSplitter* archivesSplitView() const { return archives_; }
    QSplitter* abstractsSplitView() const { return abstracts_; }
    QSplitter* eDocumentsSplitView() const { return eDocuments_; }

    // The left panes (each split view's first widget), null when a split view has none.
    QWidget* currentPaymentsDrawer() const;
    QWidget* archivesDrawer() const;
    QWidget* abstractsDrawer() const;
    QWidget* eDocumentsDrawer() const;
    bool isViewDrawer(const QWidget* view) const;

    // Gives each left pane its stored width (the default when none or too narrow, the maximum when
    // wider) and its limits.
    void awakeFromNib(const ZVNAppsPreferences& preferences);
    // The panes' current widths into the preferences (0 for a split view without a pane).
    void saveSplitterPositions(ZVNAppsPreferences& preferences) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static void restore(QSplitter* splitView, double stored);
    static int paneWidth(const QSplitter* splitView);

    QPointer<QSplitter> currentPayments_;
    QPointer<QSplitter> archives_;
    QPointer<QSplitter> abstracts_;
    QPointer<QSplitter> eDocuments_;
};
