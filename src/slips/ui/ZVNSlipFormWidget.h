// The base of every slip form's view: a QWidget whose tagged child controls (property "zvnTag") the form
// logic addresses through ZVNSlipFormView. A form lays out its controls (ZVNTextField, ZVNComboBox,
// pop-ups, check boxes, labels, image labels), then calls bindControls(): each tagged control gets the
// logic as its delegate (its default title), and ending the edit of a control the user changed asks the
// logic's controlTextShouldEndEditing; a refusal gives the control the focus back.
//
// How a value is shown and read depends on the control: a ZVNTextField through its formatter, a combo box
// or line edit by text, a non-editable QComboBox by item title (index 0 is the default title), a
// QCheckBox as a flag, a QLabel as text or picture. Forms override setFieldValue/fieldValue for a tag they
// show in their own way.
#pragma once

#include "slips/ZVNSlipFormView.h"

#include <QMap>
#include <QPointer>
#include <QWidget>

#include "slips/AbstractSC.h"

class ZVNSlipFormWidget : public QWidget, public ZVNSlipFormView
{
    Q_OBJECT

public:
    ZVNSlipFormWidget(AbstractSC& controller, QWidget* parent = nullptr);

    AbstractSC* controller() const { return controller_; }
    // The tagged control of a tag, null when the form has none.
    QWidget* controlForTag(int tag) const { return controls_.value(tag); }

    // ZVNSlipFormView
    QList<int> fieldTags() const override { return order_; }
    void setFieldValue(int tag, const QVariant& value) override;
    QVariant fieldValue(int tag) const override;
    QString fieldText(int tag) const override;
    int selectedIndex(int tag) const override;
    QString defaultTitle(int tag) const override;
    void clearField(int tag) override;
    void setAllFieldsEnabled(bool enabled) override;
    void setCorrectColors() override;
    int editingFieldTag() const override;
    void endEditing() override;
    void focusField(int tag) override;
    int holdRefusedField() override;
    void beep() override;

    // Why the field being edited was refused; empty when none is. The slip box shows it where the user
    // looks: at the top of the form, out of the form's scrolling.
    QString fieldRefusal() const { return fieldRefusal_; }
    void setFieldRefusal(const QString& reason);

signals:
    // A click in a text control of the form (the calendar closes).
    void fieldClicked();
    void fieldRefusalChanged(const QString& reason);

protected:
    // Finds the tagged controls below the widget (reading order: the order they were made) and wires
    // them. Call once the controls exist; calling again picks up new ones.
    void bindControls();
    // The text a value shows as in a control without formatter (dates dd.MM.yyyy, amounts printed).
    static QString displayText(const QVariant& value);
    // Notes a text control left with a text its formatter refuses (holdRefusedField finds it again).
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void controlEditingEnded(int tag);

    QPointer<AbstractSC> controller_;
    QMap<int, QWidget*> controls_;
    QList<int> order_;
    bool refocusing_ = false;
    QString fieldRefusal_;
    // The text control last left with a text its formatter refuses; noTag when none.
    int leftRefusedTag_ = noTag;
};
