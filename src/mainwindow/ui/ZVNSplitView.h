// The split view of a data tab: the left pane and the tab's list side by side, with a 6-point divider
// drawn in the summary background colour and a short grip in its middle. Window resizes change the list's
// width only; the left pane keeps its own.
#pragma once

#include <QSplitter>

class ZVNSplitView : public QSplitter
{
    Q_OBJECT

public:
    static constexpr int dividerThickness = 6;

    explicit ZVNSplitView(QWidget* parent = nullptr);

protected:
    QSplitterHandle* createHandle() override;
};
