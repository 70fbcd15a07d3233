// The frame of the sheets that import another payment program's data into the shown binder: a window-modal
// dialog of stacked panes ("warning", "start", "wait", "done", "failure", and "match" for UBS Pay), each
// with its own window height, a folder chooser, the conversion on a worker thread and the adding on the
// main thread as one undo step.
//
// A binder that already holds numbered orders opens on "warning": imported orders are numbered after its
// highest; there the user may also empty the binder first (after a question naming what goes; one undo step).
// The folder chooser, that question and the application's quit are replaceable (tests answer them).
#pragma once

#include <QDialog>
#include <QHash>
#include <QPointer>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class ZVNDocument;

class ZVNImportSheet : public QDialog
{
    Q_OBJECT

public:
    ZVNImportSheet(ZVNDocument& document, const QString& programName, const QHash<QString, int>& heights,
                   QWidget* parent);
    ~ZVNImportSheet() override;

    // Shows "start", or "warning" when the binder holds numbered orders.
    virtual void start();
    // Shows the pane at its height; an identifier without a pane shows "failure".
    void goPaneWithIdentifier(const QString& identifier);
    QString currentPaneIdentifier() const;

    // The folder the user picks; empty cancels. A file dialog unless replaced.
    std::function<QString()> chooseFolder;
    // What "Import and Quit" ends with, half a second after the sheet closed.
    std::function<void()> quitApplication;
    // Asks whether the binder may be emptied (the question names what goes); a message box unless replaced.
    std::function<bool(const QString& question)> confirmReset;

    // Empties the binder after the user confirmed it, as one undo step, and closes the sheet; a refusal
    // leaves binder and sheet as they are. Whether it emptied.
    bool cancelSheetAndReset();

    // The texts the panes show now (for the user and the tests).
    QString errorMessage() const;
    QString doneMessage() const;

signals:
    // The sheet reached "done" or "failure".
    void finished(bool imported);

protected:
    // Picks the folder (the start pane's button) and converts it.
    void chooseAndConvert();
    virtual void convertFolder(const QString& folder) = 0;
    // The pane's widget to fill (its icon, title and text are made here).
    QWidget* pane(const QString& identifier) const { return panes_.value(identifier); }
    QVBoxLayout* paneLayout(const QString& identifier) const;
    void addPane(const QString& identifier, const QString& title, const QString& text);
    void showWait(const QString& text);
    void showFailure(const QString& message);
    void showDone(const QString& message);
    void cancelSheet();
    void importAndQuit();
    ZVNDocument& document() const { return *document_; }
    qint64 highestOrderNumber() const;
    QLabel* warningText_ = nullptr;

private:
    ZVNDocument* document_ = nullptr; // the sheet belongs to the window that shows the document
    QStackedWidget* stack_ = nullptr;
    QHash<QString, QWidget*> panes_;
    QHash<QString, int> heights_;
    QProgressBar* progress_ = nullptr;
    QLabel* waitText_ = nullptr;
    QLabel* errorMessageField_ = nullptr;
    QLabel* doneText_ = nullptr;
};
