// The slip box under a payments list: the title line of the slip shown, a notice line under it, and below
// them the view of the form shown (one page per form, made once through ZVNSlipViewFactory and kept while
// the box lives). The notice stays in view however the form is scrolled: the reason the form's field being
// edited was refused, or else why the payment shown cannot be exported.
#pragma once

#include "slips/ZVNSlipBox.h"

#include <QWidget>
#include <functional>

class QLabel;
class QStackedWidget;
class AbstractSC;
class ZVNSlipFormWidget;

class ZVNSlipBoxWidget : public QWidget, public ZVNSlipBox
{
    Q_OBJECT

public:
    explicit ZVNSlipBoxWidget(QWidget* parent = nullptr);

    // Views made above this folder (the archive graphs, the selection summary): asked first for every view
    // name; null for a name it does not make.
    using ViewMaker = std::function<ZVNSlipFormWidget*(const QString& viewName, AbstractSC& controller,
                                                       QWidget* parent)>;
    void setViewMaker(ViewMaker maker) { viewMaker_ = std::move(maker); }

    // ZVNSlipBox
    ZVNSlipFormView* loadViewNamed(const QString& viewName, AbstractSC& controller) override;
    void setContentView(ZVNSlipFormView& view) override;

    // The view shown; null before the first form.
    ZVNSlipFormWidget* contentView() const;
    QLabel* titleField() const { return title_; }
    void setSlipTitle(const QString& title);
    // Why the payment shown cannot be exported; null or empty when it can.
    void setIncompleteReason(const QString& reason);
    // What the notice line shows ("" when it is hidden).
    QString noticeText() const;
    QLabel* noticeField() const { return notice_; }

private:
    void showNotice();

    QLabel* title_;
    QLabel* notice_;
    QString incompleteReason_;
    QStackedWidget* pages_;
    ViewMaker viewMaker_;
};
