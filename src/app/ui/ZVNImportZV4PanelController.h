// The edition-4 import panel: says that a database of the earlier edition was found and offers to import it
// or to start with an empty database; while the chosen one runs, both buttons are disabled and a spinner
// turns. The documents manager does the work; the run ends when it is done. Main thread.
#pragma once

#include <QDialog>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

class ZVNImportZV4PanelController : public QDialog
{
    Q_OBJECT

public:
    explicit ZVNImportZV4PanelController(QString databasePath, QWidget* parent = nullptr);

    QString databasePath() const { return databasePath_; }
    // What the two buttons do (after the spinner started); the defaults ask the documents manager.
    std::function<bool(const QString& path)> importDatabase;
    std::function<void()> makeEmptyDatabase;

    // From the File menu a database is in use: the second button only closes the panel.
    void setOffersEmptyDatabase(bool offers);

    void ok();
    void createEmptyDatabase();
    // The import ended (failed: the buttons come back with the failure shown).
    void importEnded(bool ok, const QString& information);

private:
    void beginWork(const QString& label);

    QString databasePath_;
    bool offersEmptyDatabase_ = true;
    QPushButton* okButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* importLabel_ = nullptr;
};
