// The bank connection sheet's window: one window-modal dialog whose pages are the panes of a connection
// (login, second factor, downloads, accounts state, upload, result), each control named by its outlet so
// the controller (ZVNConnectorDelegatesManager) reaches it by that name. The orders summary page holds the
// owner's orders list, the upload settings and, for a bank whose connector is not in this edition, a line
// saying so. Every button is reached by the keyboard: Return presses a page's default button, Escape its
// cancel.
//
// Made by its owner (the export sheet or the balances command) for one showing. Main thread.
#pragma once

#include "connection/sheet/ZVNConnectionSheetView.h"

#include <QDialog>
#include <QHash>

class QStackedWidget;
class QPushButton;
class ZVNConnectorDelegatesManager;

class ZVNConnectionSheet : public QDialog, public ZVNConnectionSheetView
{
    Q_OBJECT

public:
    // `ordersList` (may be null) is placed on the orders summary page, above the upload settings.
    ZVNConnectionSheet(ZVNConnectorDelegatesManager& manager, QWidget* ordersList, QWidget* parent);
    ~ZVNConnectionSheet() override;

    QString currentPaneIdentifier() const;
    QWidget* control(const QString& outlet) const;
    QWidget* page(const QString& pane) const { return pages_.value(pane); }

    // --- ZVNConnectionSheetView
    void showPane(const QString& pane) override;
    void showTabItem(const QString& tabView, const QString& item) override;
    void resizeSheetToHeight(double height) override;
    double frameExtraHeight() const override;
    bool hasControl(const QString& outlet) const override;
    void setControlEnabled(const QString& outlet, bool enabled) override;
    bool isControlEnabled(const QString& outlet) const override;
    void setControlVisible(const QString& outlet, bool visible) override;
    bool isControlVisible(const QString& outlet) const override;
    void setControlChecked(const QString& outlet, bool checked) override;
    bool isControlChecked(const QString& outlet) const override;
    void setControlText(const QString& outlet, const QString& text) override;
    QString controlText(const QString& outlet) const override;
    void setControlRichText(const QString& outlet, const QString& html) override;
    void animateProgress(const QString& outlet, bool animate) override;
    void setImage(const QString& outlet, const QImage& image) override;
    void focusControl(const QString& outlet) override;
    void setTableRows(const QString& outlet, const QList<QStringList>& rows) override;
    int selectedTableRow(const QString& outlet) const override;
    void setTableTitleRows(const QString& outlet, const QList<int>& rows) override;
    void showAlertThen(const QString& title, const QString& text, bool beep,
                       std::function<void()> closed) override;
    void showOpenQuestion(const QString& title, const QString& text, std::function<void(bool)> done) override;
    void showDongleSheet(const QString& text, std::function<void(int)> done) override;
    void endDongleSheet(int code) override;
    void showChoiceSheet(const QStringList& titles, int selected, std::function<void(int)> done) override;
    void endSheet(int code) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void buildPages(QWidget* ordersList);
    QWidget* addPage(const QString& pane);

    ZVNConnectorDelegatesManager& manager_;
    QStackedWidget* tabView_ = nullptr;
    QHash<QString, QWidget*> pages_;
    QHash<QString, QPushButton*> defaultButtons_;
    QHash<QString, QPushButton*> cancelButtons_;
    QDialog* dongleSheet_ = nullptr;
    std::function<void(int)> dongleDone_;
};
