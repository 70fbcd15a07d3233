#include "connection/ui/ZVNRememberPasswordCheckBox.h"

#include "connection/ZVNPasswordManager.h"

ZVNRememberPasswordCheckBox::ZVNRememberPasswordCheckBox(const QString& text, QWidget* parent)
    : QCheckBox(text, parent)
{
    checkKeyring();
}

void ZVNRememberPasswordCheckBox::checkKeyring()
{
    setEnabled(false);
    ZVNPasswordManager::probeKeyring(this, [this](bool reachable, const QString& reason) {
        reason_ = reason;
        setEnabled(reachable);
        if (!reachable)
            setChecked(false);
        setToolTip(reason);
        emit keyringChecked(reachable);
    });
}
