/*
 * Turns one reading of the locks into what the lock panel offers, and the user's choice into an
 * outcome for the caller. The message and the free binders are fixed at construction, so locks
 * taken or released later do not show in this object. doIt() itself does no more than delete
 * locks; quitting and opening the binder are left to the caller.
 */
#include "database/ZVNLockAlertPanelModel.h"

#include "database/ZVNLock.h"
#include "foundation/Localization.h"

#include <QCollator>
#include <QLocale>
#include <algorithm>

ZVNLockAlertPanelModel::ZVNLockAlertPanelModel(const QString& recordedBinder, const QStringList& binders)
{
    const auto locks = ZVNLock::locks();
    message_ = locks->messageForUsedDocument(recordedBinder);
    // Locks that cannot be told leave the list empty, which disables the popup and makes
    // ContinueChoice end in Stay.
    if (!locks->cannotTell()) {
        const QStringList others = locks->documentNamesWithoutExtensionInLocksNotSetByMe();
        for (const QString& binder : binders) {
            if (!others.contains(binder) && !available_.contains(binder))
                available_ << binder;
        }
    }
    QCollator collator{QLocale(interfaceLanguageCode())};
    // Numeric mode puts "Binder 2" before "Binder 10".
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(available_.begin(), available_.end(),
              [&collator](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
    if (!available_.isEmpty())
        selected_ = available_.first();
}

QString ZVNLockAlertPanelModel::okButtonTitle() const
{
    switch (choice_) {
    case RemoveLocksChoice:
        return localizedMiscString(QStringLiteral("quitAndRelaunch"));
    case ContinueChoice:
        return localizedMiscString(QStringLiteral("continue"));
    case QuitChoice:
        break;
    }
    return localizedMiscString(QStringLiteral("quit"));
}

ZVNLockAlertPanelModel::Outcome ZVNLockAlertPanelModel::doIt(bool modifierKeysHeld,
                                                             const std::function<bool()>& confirm)
{
    switch (choice_) {
    case QuitChoice:
        if (modifierKeysHeld && confirm && confirm())
            ZVNLock::resetLocks();
        return Outcome::Quit;
    case ContinueChoice:
        // selectBinder() takes any text, so the selection is held against the free binders here.
        return selected_.isEmpty() || !available_.contains(selected_) ? Outcome::Stay
                                                                      : Outcome::ContinueWithBinder;
    case RemoveLocksChoice:
        if (!confirm || !confirm())
            return Outcome::Stay;
        ZVNLock::resetLocks();
        return Outcome::QuitRemovingLocks;
    }
    return Outcome::Stay;
}
