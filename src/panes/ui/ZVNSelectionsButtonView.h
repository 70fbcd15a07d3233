// A drawn type selector: the strip of buttons at the top of a tab's left pane with which the user picks
// what the pane lists. It paints itself, finds the button under a press by geometry (tagForLocation, in
// the selector's own coordinates: y running up from the bottom edge), keeps the selected button's tag and
// reports each press with its tag and the selector's name. The base has no buttons.
//
// A child of its pane; main thread only.
#pragma once

#include <QVariantMap>
#include <QWidget>

class ZVNSelectionsButtonView : public QWidget
{
    Q_OBJECT

public:
    explicit ZVNSelectionsButtonView(QWidget* parent = nullptr);
    ~ZVNSelectionsButtonView() override;

    // The tag of the button under the point (selector coordinates, y up), -1 for none.
    virtual qint64 tagForLocation(const QPointF& location) const;
    qint64 selected() const { return selected_; }
    // Stores only; the caller asks for a redisplay.
    void setSelected(qint64 tag) { selected_ = tag; }
    // The class's name until one is set.
    QString name() const;
    void setName(const QString& name) { name_ = name; }
    // A point of the view (y down) in the selector's coordinates and back.
    QPointF selectorPoint(const QPointF& viewPoint) const;
    QRectF viewRect(const QRectF& selectorRect) const;

signals:
    // {"tag": the tag, "sender": the name}, at once inside the press.
    void clickedButton(const QVariantMap& info);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    qint64 selected_ = 0;
    QString name_;
};
