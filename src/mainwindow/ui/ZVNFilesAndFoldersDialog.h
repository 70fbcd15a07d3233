// An open panel that takes files and folders, several at once: Open with a folder among the chosen items
// takes the folder itself (a double click still enters it). The system's own panel cannot take both, so
// this is Qt's panel; names it shows are filtered by the name filter, folders always shown.
#pragma once

#include <QFileDialog>
#include <QStringList>

class ZVNFilesAndFoldersDialog : public QFileDialog
{
    Q_OBJECT

public:
    ZVNFilesAndFoldersDialog(QWidget* parent, const QString& title, const QString& nameFilter);

    // The chosen items (absolute paths) once accepted; empty before.
    QStringList chosen() const { return chosen_; }
    // Runs the panel modally; the chosen items, or none when cancelled.
    static QStringList choose(QWidget* parent, const QString& title, const QString& nameFilter);

    void accept() override;

private:
    QStringList chosen_;
};
