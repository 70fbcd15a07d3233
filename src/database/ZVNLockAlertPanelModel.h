// What the lock panel shows and does when another user or host holds a binder of the database: the
// message, the binders still free to continue with, the OK button's title for the chosen way out, and
// what choosing it means. The panel widget only shows this.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class ZVNLockAlertPanelModel
{
public:
    enum Choice { QuitChoice = 1, ContinueChoice = 2, RemoveLocksChoice = 3 };
    enum class Outcome {
        Stay,               // nothing happens (a choice not confirmed, no binder to continue with)
        Quit,               // quit, keeping the crash backups
        QuitRemovingLocks,  // every lock removed, then quit, keeping the crash backups
        ContinueWithBinder, // open selectedBinder() instead
    };

    // `recordedBinder`: this user's current binder (the one found locked); `binders`: every binder of the
    // package, without extension.
    ZVNLockAlertPanelModel(const QString& recordedBinder, const QStringList& binders);

    QString message() const { return message_; }
    // The binders nobody else holds, sorted as the binder menu sorts them.
    QStringList availableDocuments() const { return available_; }

    Choice choice() const { return choice_; }
    void select(Choice choice) { choice_ = choice; }
    QString okButtonTitle() const;
    bool isPopupEnabled() const { return choice_ == ContinueChoice && !available_.isEmpty(); }
    void selectBinder(const QString& binder) { selected_ = binder; }
    QString selectedBinder() const { return selected_; }

    // Acts on the chosen way out. Removing every lock also removes other people's, so it happens only
    // when `confirm` agrees; with Ctrl, Alt and Super held the quit choice removes them too (same
    // confirmation).
    Outcome doIt(bool modifierKeysHeld, const std::function<bool()>& confirm);

private:
    QString message_;
    QStringList available_;
    QString selected_;
    Choice choice_ = QuitChoice;
};
