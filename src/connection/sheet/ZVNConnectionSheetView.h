// What the connection sheet's controller asks of its window: show a pane, size the sheet, and read or set
// its controls by their outlet names ("paneLoginAndPasswordOKButton", "loginField", …). The window of the
// connection sheet implements it with one page per pane; tests use a fake that records the state. Main
// thread only.
#pragma once

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class ZVNConnectionSheetView
{
public:
    virtual ~ZVNConnectionSheetView() = default;

    virtual void showPane(const QString& pane) = 0;
    // The item of `tabView` (advice tab views, the orders summary's lower part) to show.
    virtual void showTabItem(const QString& tabView, const QString& item) = 0;
    virtual void resizeSheetToHeight(double height) = 0;
    // The window frame's height less its content's, before the sheet is shown (0 once shown or framed).
    virtual double frameExtraHeight() const = 0;

    virtual bool hasControl(const QString& outlet) const = 0;
    virtual void setControlEnabled(const QString& outlet, bool enabled) = 0;
    virtual bool isControlEnabled(const QString& outlet) const = 0;
    virtual void setControlVisible(const QString& outlet, bool visible) = 0;
    virtual bool isControlVisible(const QString& outlet) const = 0;
    virtual void setControlChecked(const QString& outlet, bool checked) = 0;
    virtual bool isControlChecked(const QString& outlet) const = 0;
    virtual void setControlText(const QString& outlet, const QString& text) = 0;
    virtual QString controlText(const QString& outlet) const = 0;
    // A message view's text as rich text (markup made by the program; outside texts in it are escaped).
    virtual void setControlRichText(const QString& outlet, const QString& html) = 0;
    virtual void animateProgress(const QString& outlet, bool animate) = 0;
    virtual void setImage(const QString& outlet, const QImage& image) = 0;
    virtual void focusControl(const QString& outlet) = 0;
    // The rows of a table (accounts state, device choice); -1 or a row to select.
    virtual void setTableRows(const QString& outlet, const QList<QStringList>& rows) = 0;
    virtual int selectedTableRow(const QString& outlet) const = 0;
    // Rows of the table last set that head a group: shown as titles, never selectable.
    virtual void setTableTitleRows(const QString& outlet, const QList<int>& rows) = 0;

    // A beep (when asked) and an alert with one OK button as a sheet on the window.
    void showAlert(const QString& title, const QString& text, bool beep)
    {
        showAlertThen(title, text, beep, {});
    }
    // The same; `closed` (when set) runs once the user has closed it, by its button or by Escape, never
    // before.
    virtual void showAlertThen(const QString& title, const QString& text, bool beep,
                               std::function<void()> closed) = 0;
    // The sheet waiting for a hardware login key; `done` gets the button's code (1 OK, 0 cancel).
    virtual void showDongleSheet(const QString& text, std::function<void(int)> done) = 0;
    virtual void endDongleSheet(int code) = 0;
    // A choice among titles as a sheet; `done` gets the chosen index, or -1 when cancelled.
    virtual void showChoiceSheet(const QStringList& titles, int selected, std::function<void(int)> done) = 0;
    // A question with Open and Cancel buttons as a sheet; `done` gets true for Open. A window that cannot
    // ask answers no.
    virtual void showOpenQuestion(const QString& title, const QString& text, std::function<void(bool)> done)
    {
        (void)title;
        (void)text;
        done(false);
    }
    // Ends the whole connection sheet with the code.
    virtual void endSheet(int code) = 0;
};
