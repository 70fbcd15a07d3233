// Page "6" of the preferences window: where the database lies, and the three changes of place it offers
// (adopt another database package, move the database into a folder, move it back to the default place).
// A choice waits until OK (validate), which releases this user's lock on the binder shown and asks the
// documents manager through "ZVNDatabaseShouldBeMovedNotification"; Cancel forgets it. Every action is
// refused with the locked-database alert while somebody else uses the database. Main thread.
#pragma once

#include <QWidget>
#include <functional>

class QLabel;

class ZVNDatabaseLocationPage : public QWidget
{
    Q_OBJECT

public:
    enum Status { None = -1, Define = 0, Move = 1, MoveToDefault = 2 };

    explicit ZVNDatabaseLocationPage(QWidget* parent = nullptr);

    // The folder shown for a package path: its folder when it is named like the database package.
    static QString directoryToDisplay(const QString& path);

    // Dialogs and the lock question, replaceable (tests answer them); an empty answer cancels.
    std::function<QString()> chooseFolder;
    std::function<QString()> choosePackage;
    // Shows the locked-database alert and answers true when somebody else uses the database.
    std::function<bool()> needsLockedDatabaseAlert;

    void setupSettings();
    void restoreDefaultLocationOfDatabase();
    void moveDatabaseToCustomLocation();
    void defineLocationOfDatabase();
    void cancelLocationOfDatabase() { setupSettings(); }
    // On OK: the pending operation, if any, is handed on.
    void validate();

    Status status() const { return status_; }
    QString chosenCustomLocationOfDatabase() const { return chosen_; }

private:
    QLabel* databaseDirectoryDisplay_ = nullptr;
    QLabel* databaseDirectoryDisplaySelected_ = nullptr;
    QLabel* databaseDirectoryDisplayMoved_ = nullptr;
    Status status_ = None;
    QString chosen_;
};
