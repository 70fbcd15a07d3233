// The window shown at start-up when the database is missing at the custom place the preferences name: quit
// (and start again once the disk is there), pick the database elsewhere, or forget the place. Each way out
// ends the run through the controller; the next start uses what was chosen.
#pragma once

#include <QDialog>
#include <functional>

class QButtonGroup;
class QLabel;

class ZVNDatabaseNotFoundWindow : public QDialog
{
    Q_OBJECT

public:
    explicit ZVNDatabaseNotFoundWindow(QWidget* parent = nullptr);

    void setupMessageForPath(const QString& path);
    QString message() const;
    QButtonGroup* radio() const { return radio_; }
    // Ends the run (the controller's quitAndRelaunch); tests replace it.
    std::function<void()> quitAndRelaunch;
    // Picks a package; the default shows an open dialog on this window. Tests replace it.
    std::function<void(std::function<void(const QString&)>)> choosePackage;

public slots:
    void doIt();
    void raiseSelectOpenPanel();
    void raiseConfirmSettingsReset();

private:
    void packageChosen(const QString& path);
    void raiseSelectDatabaseFailedSheet();
    void relaunch();

    QLabel* message_;
    QButtonGroup* radio_;
};
