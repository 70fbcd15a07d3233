// The slip area a form is shown in (the slip box under a payments list). The form logic asks it for its
// view once (the box makes the widgets of the form's view name, owned by the box) and then to show it.
#pragma once

#include <QString>

class AbstractSC;
class ZVNSlipFormView;

class ZVNSlipBox
{
public:
    virtual ~ZVNSlipBox();

    // Makes the view named `viewName` for the controller; null when the box knows no such view.
    virtual ZVNSlipFormView* loadViewNamed(const QString& viewName, AbstractSC& controller) = 0;
    // Shows the controller's view (made by loadViewNamed) as the box's content.
    virtual void setContentView(ZVNSlipFormView& view) = 0;
};
