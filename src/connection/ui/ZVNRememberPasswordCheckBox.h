// The login pane's "remember" box. It asks the keyring whether it answers at all; without a reachable
// keyring the box is off and disabled and says why (its tool tip and unavailableReason()), since a
// password is kept in the keyring or not at all.
#pragma once

#include <QCheckBox>

class ZVNRememberPasswordCheckBox : public QCheckBox
{
    Q_OBJECT

public:
    explicit ZVNRememberPasswordCheckBox(const QString& text, QWidget* parent = nullptr);

    // Asks the keyring again (the box stays disabled until it answers).
    void checkKeyring();
    // Why passwords cannot be remembered; empty while the keyring answers.
    QString unavailableReason() const { return reason_; }

signals:
    void keyringChecked(bool reachable);

private:
    QString reason_;
};
