// The small window that counts the items while the database package is moved: a bar over the number of
// items of the package, turning indeterminate for the last few (whose end the count cannot tell), and a
// Cancel that stops the copy (the package in use stays). Owned by whoever opens it; main thread.
#pragma once

#include <QDialog>

class QProgressBar;
class QPushButton;

class ZVNSaveProgressWindowController : public QDialog
{
    Q_OBJECT

public:
    explicit ZVNSaveProgressWindowController(QWidget* parent = nullptr);

    void openWindow();
    void closeWindow();
    void initProgress(double maxValue);
    // The items copied so far: shown while more than four are still to come, else indeterminate.
    void setCount(double count);
    bool isIndeterminate() const;
    QProgressBar* progress() const { return progress_; }

signals:
    void cancelRequested();

private:
    QProgressBar* progress_ = nullptr;
    QPushButton* cancel_ = nullptr;
    double progressMaxValue_ = 0;
    double buffer_ = 0;
};
