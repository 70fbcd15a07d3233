// The drawn bar of four due-date buttons above the current payments (all, due within 30, 60, 90 days) as a
// model without widgets: the buttons with their titles and display operations, their fixed geometry (bar
// coordinates, y running up from the bottom edge; the view flips it), the selected button, the hover mark and
// the report of a click. A button's index is the due-date range of the current payments list.
//
// Owned by the view that shows it (Qt parent). Main thread only.
#pragma once

#include <QList>
#include <QObject>
#include <QRectF>
#include <QStringList>
#include <optional>

class ZVNButtonsBarInput : public QObject
{
    Q_OBJECT

public:
    struct Button
    {
        QString title; // null when the delegate gave none
        QString selectorString;
        int index = 0;
        bool selected = false;
        bool dark = false;
    };

    explicit ZVNButtonsBarInput(QObject* parent = nullptr);
    ~ZVNButtonsBarInput() override;

    // The four buttons with the titles given (missing ones stay null), the range selected (button 0 when
    // none is given); nobody is told.
    void setup(const QStringList& titles, std::optional<int> selectedRange);
    const QList<Button>& buttons() const { return buttons_; }
    // "displayAllCurrentPayments", "displayCurrentPaymentsDueWithinThirtyDays", ... for 0 to 3.
    static QString selectorStringAtIndex(int index);

    // A range outside 0 to 3 (a damaged binder state) shows, and reports, button 0: the list shows all
    // payments for it too.
    void hiliteButtonForRangeType(int range);
    void selectRangeType(int range);
    int selectedIndex() const;

    static QRectF rectOfButtonAtIndex(int index);
    // The button whose rectangle holds the point (not the round ends), -1 for none.
    static int indexForMouseLocation(const QPointF& location);

    void mouseDown(const QPointF& location);
    void mouseEntered(int index);
    void mouseExited();

    // While a binder opens a click shows but is not passed on.
    bool documentIsOpening() const { return documentIsOpening_; }
    void setDocumentIsOpening(bool opening) { documentIsOpening_ = opening; }

signals:
    void userClickedDateFilter(int index, const QString& selectorString);
    void needsDisplay();

private:
    void selectButtonAtIndex(int index);
    void sendClickToDelegate(int index);
    void resetAllButtons();

    QList<Button> buttons_;
    bool documentIsOpening_ = false;
};
