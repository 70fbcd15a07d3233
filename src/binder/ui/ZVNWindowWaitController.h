// The small panel that says what the application is busy with (saving a binder) while it cannot take
// input: a message and a busy bar over its window, which takes no input meanwhile; the keyboard stays with
// that window. Shown and closed by the document host; owned by it.
#pragma once

#include <QDialog>
#include <QPointer>

class QLabel;

class ZVNWindowWaitController : public QDialog
{
    Q_OBJECT

public:
    explicit ZVNWindowWaitController(QWidget* parent = nullptr);

    // Shows the panel with the message and paints it at once: the work that follows blocks the event loop.
    void startWithMessage(const QString& message);
    void closePanel();
    QString message() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* label_;
    QPointer<QWidget> activeBefore_;
};
