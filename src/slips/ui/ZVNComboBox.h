// A slip form's editable combo box (the towns of a postal code): like ZVNTextField, an empty box shows its
// default title in the placeholder colour and that title counts as no value. It differs in small ways:
// gaining the focus empties it only while it shows its default title (or has none), and its colour is the
// placeholder's only while the text equals the default title.
#pragma once

#include <QComboBox>
#include <QPointer>

#include "slips/AbstractSC.h"

class ZVNComboBox : public QComboBox
{
    Q_OBJECT

public:
    explicit ZVNComboBox(QWidget* parent = nullptr);
    ZVNComboBox(int tag, QWidget* parent);

    int tag() const;
    void setTag(int tag);

    void setDelegate(AbstractSC* delegate);
    QString getLocalizedTitle() const;

    QString defaultTitle() const { return defaultTitle_; }
    void setDefaultTitle(const QString& title);
    void displayDefaultTitle();
    bool isDefaultTitleDisplayed() const;
    void setCorrectColor();
    QString stringValue() const { return currentText(); }
    void setStringValue(const QString& value);
    // Replaces the list of proposed texts, keeping the text shown.
    void setItems(const QStringList& items);

signals:
    void editingFinished();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    QString defaultTitle_;
    QPointer<AbstractSC> delegate_;
};
