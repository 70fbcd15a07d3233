// A password field with a lock button beside it: bullets or readable text, switched by the button, for the
// passwords, new passwords and key-file password of the connection sheets and the binder password sheet.
// Two fields can be linked (a new password and its repetition) so that both switch together. A hidden
// field keeps its place and shows a white area. The field forwards its text changes and the end of editing
// as its own signals, and empties itself when the sheet it lies in ends, so no password outlives the sheet.
//
// A remembered password comes from the keyring later than the field appears; it is filled in only while
// the user has not typed since it was asked for.
#pragma once

#include <QPointer>
#include <QWidget>

class QLineEdit;
class QStackedWidget;
class QToolButton;

class ZVNSecureTextField : public QWidget
{
    Q_OBJECT

public:
    explicit ZVNSecureTextField(QWidget* parent = nullptr);
    ~ZVNSecureTextField() override;

    // The text of the field shown: the bullet field in bullet mode, the plain field otherwise (also while
    // hidden).
    QString stringValue() const;
    // Sets both fields; a null text is ignored. From another thread it is handed to the main thread.
    void setStringValue(const QString& text);
    // Empties both fields.
    void clear();

    // true: bullets, lock button off; false: readable text, lock button on. The text goes along.
    void showBullets(bool bullets);
    bool isShowingBullets() const;
    // The lock button's action: the opposite of its state, first on the sibling, then here.
    void toggleBullets(bool lockButtonOn);

    bool isSecureFieldHidden() const { return secureFieldHidden_; }
    void setSecureFieldHidden(bool hidden);
    bool fieldsEnabled() const;
    void setFieldsEnabled(bool enabled);

    ZVNSecureTextField* sibling() const { return sibling_; }
    // Links both ways: each switches the other.
    void setSibling(ZVNSecureTextField* sibling);

    // Asks the keyring for the remembered password of binder, bank and login and fills it in when it
    // comes, unless the user typed meanwhile or the field is gone.
    void fillRememberedPassword(const QString& binder, const QString& bank, const QString& login);
    // For the keyring answer itself (and its tests): fills `password` only when nothing was typed since
    // `generation` (editGeneration() at the time it was asked for).
    void fillRememberedPasswordIfUntouched(const QString& password, quint64 generation);
    quint64 editGeneration() const { return editGeneration_; }

    QLineEdit* secureField() const { return secureField_; }
    QLineEdit* unsecureField() const { return unsecureField_; }
    QToolButton* lockButton() const { return checkBox_; }

    QSize sizeHint() const override;

signals:
    void textChanged(const QString& text);
    void editingFinished();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void layoutParts();
    void selectPage();

    QLineEdit* unsecureField_;
    QLineEdit* secureField_;
    QToolButton* checkBox_;
    QStackedWidget* tabView_;
    QWidget* hiddenPage_;
    QPointer<ZVNSecureTextField> sibling_;
    QPointer<QWidget> watchedSheet_;
    bool secureFieldHidden_ = false;
    quint64 editGeneration_ = 0;
};
