// The hardware login key: the sheet that waits for the key to be plugged in, and its check timer.
#pragma once

#include <QTimer>

class QString;
class ZVNSheetCourse;
class ZVNSheetLogin;

class ZVNSheetDongle
{
public:
    ZVNSheetDongle(ZVNSheetCourse& course, ZVNSheetLogin& login);

    void checkDongleAndDisplayMessage(const QString& text);
    void checkDongleConnected();
    void okCheckDongleSheet();
    void cancelCheckDongleSheet();
    void scheduleCheckDongleTimer();
    void invalidateCheckDongleTimer();
    // The key-check timer, running while its sheet is up.
    bool isCheckDongleTimerActive() const { return checkDongleTimer_.isActive(); }

private:
    ZVNSheetCourse& course_;
    ZVNSheetLogin& login_;
    QTimer checkDongleTimer_;
};
