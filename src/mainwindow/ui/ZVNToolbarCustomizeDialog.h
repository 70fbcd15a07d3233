// Customising the toolbar of one tab: the items the tab allows on the left, the bar's items on the right;
// add, remove and move with the buttons or the keys (Return adds, Delete removes, Ctrl+Up/Down move), the
// tab's defaults with one button, and how the items show (icon and text, or icon only) and their size.
// The answer is read after accept(); nothing changes before. Main thread only.
#pragma once

#include <QDialog>
#include <QStringList>

class QComboBox;
class QListWidget;

class ZVNToolbarCustomizeDialog : public QDialog
{
    Q_OBJECT

public:
    ZVNToolbarCustomizeDialog(const QStringList& available, const QStringList& current,
                              const QStringList& defaults, int displayMode, int sizeMode,
                              QWidget* parent = nullptr);

    QStringList chosenIdentifiers() const;
    int displayMode() const; // 1 icon and text, 2 icon only
    int sizeMode() const;    // 1 regular, 2 small
    void addSelected();
    void removeSelected();
    void moveSelected(int step);
    void useDefaults();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fill(QListWidget* list, const QStringList& identifiers);

    QStringList defaults_;
    QListWidget* available_ = nullptr;
    QListWidget* chosen_ = nullptr;
    QComboBox* display_ = nullptr;
    QComboBox* size_ = nullptr;
};
