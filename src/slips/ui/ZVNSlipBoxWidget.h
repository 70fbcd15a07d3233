// The slip box under a payments list: the title line of the slip shown, and below it the view of the
// form shown (one page per form, made once through ZVNSlipViewFactory and kept while the box lives).
#pragma once

#include "slips/ZVNSlipBox.h"

#include <QWidget>

class QLabel;
class QStackedWidget;
class ZVNSlipFormWidget;

class ZVNSlipBoxWidget : public QWidget, public ZVNSlipBox
{
    Q_OBJECT

public:
    explicit ZVNSlipBoxWidget(QWidget* parent = nullptr);

    // ZVNSlipBox
    ZVNSlipFormView* loadViewNamed(const QString& viewName, AbstractSC& controller) override;
    void setContentView(ZVNSlipFormView& view) override;

    // The view shown; null before the first form.
    ZVNSlipFormWidget* contentView() const;
    QLabel* titleField() const { return title_; }
    void setSlipTitle(const QString& title);

private:
    QLabel* title_;
    QStackedWidget* pages_;
};
