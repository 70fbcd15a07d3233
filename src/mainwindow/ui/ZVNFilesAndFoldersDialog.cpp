#include "mainwindow/ui/ZVNFilesAndFoldersDialog.h"

#include <QFileInfo>
#include <algorithm>

ZVNFilesAndFoldersDialog::ZVNFilesAndFoldersDialog(QWidget* parent, const QString& title,
                                                   const QString& nameFilter)
    : QFileDialog(parent, title)
{
    setObjectName(QStringLiteral("filesAndFoldersDialog"));
    setOption(QFileDialog::DontUseNativeDialog, true);
    setFileMode(QFileDialog::ExistingFiles);
    setAcceptMode(QFileDialog::AcceptOpen);
    if (!nameFilter.isEmpty())
        setNameFilter(nameFilter);
}

QStringList ZVNFilesAndFoldersDialog::choose(QWidget* parent, const QString& title, const QString& nameFilter)
{
    ZVNFilesAndFoldersDialog dialog(parent, title, nameFilter);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.chosen();
}

void ZVNFilesAndFoldersDialog::accept()
{
    const QStringList selected = selectedFiles();
    // Items that exist, folders among them, are taken as they are; Qt's panel would enter a folder instead.
    if (!selected.isEmpty() &&
        std::all_of(selected.begin(), selected.end(), [](const QString& path) { return QFileInfo::exists(path); })) {
        chosen_ = selected;
        QDialog::accept();
        return;
    }
    QFileDialog::accept();
}
