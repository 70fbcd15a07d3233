// The outline of beneficiaries and groups: Return or Enter asks to rename the current item (and still reaches
// the outline's own handling), Ctrl+L or Alt+L asks for the code-line sheet. Drag images are made from the
// "name" column only (the first column of its model).
#pragma once

#include <QTreeView>

class ZVNOutlineView : public QTreeView
{
    Q_OBJECT

public:
    explicit ZVNOutlineView(QWidget* parent = nullptr);

signals:
    void renameBeneficiaryOrGroup(const QModelIndex& current);
    void codeLineRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
