// The small panel over the main window while a binder is merged into the binder shown: working (button
// off), done (a Restart button that ends the run so the next start shows the merged binder) or failed
// (OK). The merge itself is the documents manager's.
#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

class ZVNMergeBindersWaitPanelController : public QDialog
{
    Q_OBJECT

public:
    enum Type { Working = 1, Done = 2, Failed = 3 };
    explicit ZVNMergeBindersWaitPanelController(QWidget* parent = nullptr);

    void setMessage(const QString& text, int type);
    bool shouldRestart() const { return shouldRestart_; }
    QLabel* label() const { return label_; }
    QPushButton* okButton() const { return okButton_; }
    QProgressBar* progress() const { return progress_; }

public slots:
    void closePanel();

signals:
    // The merge is done and the panel closed: the application is to quit and start again.
    void restartRequested();

protected:
    void reject() override;

private:
    QLabel* label_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QPushButton* okButton_ = nullptr;
    bool shouldRestart_ = false;
};
