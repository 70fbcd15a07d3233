// The bank log's window: the current binder's log text, read-only, scrolled to its end, with "Clear"
// (empties the binder's log; the shared file keeps every entry) and "Save As…" (a text file written
// atomically; a failure is told in an alert). Made on first use and kept; follows the log's changes.
#pragma once

#include <QMainWindow>

class QPlainTextEdit;
class ZVNBankConnectionLog;

class ZVNLogWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit ZVNLogWindow(ZVNBankConnectionLog& log, QWidget* parent = nullptr);

    void showStoredLog();
    bool isEmpty() const;
    void clearLog();
    // Opens the save dialog as a sheet on this window.
    void saveAs();
    // Writes the shown text to the path; a failure is shown in an alert. True when written.
    bool saveToPath(const QString& path);
    QPlainTextEdit* textView() const { return textView_; }

private:
    ZVNBankConnectionLog& log_;
    QPlainTextEdit* textView_;
};

// "Show bank log": the installed bank log's window, made on first use, brought to the front.
// Null when no bank log is installed.
ZVNLogWindow* showBankLogWindow(QWidget* parent = nullptr);
