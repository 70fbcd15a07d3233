// The small panel that says what the application is busy with (saving a binder) while it cannot take
// input: a message and a busy bar, modal to its window. Shown and closed by the document host; owned by it.
#pragma once

#include <QDialog>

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

private:
    QLabel* label_;
};
