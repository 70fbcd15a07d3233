// The sheet that brings the binders of another database package in, in steps: 1 choose the package (a
// ".ZVdc" folder), 2 tick its binders (hidden binders included), 3 importing (on a worker: bills,
// statement entries handed to the shared store on the main thread, binders, then the statement and
// e-document folders), 4 done or 5 done with errors (the error file lies on the desktop). Done ends the run
// so that the next start reads the enlarged database; Cancel before step 3 changes nothing.
#pragma once

#include "foundation/ZVNError.h"

#include <QDialog>
#include <QList>
#include <QStringList>

class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;

class ZVNImportBindersSheetController : public QDialog
{
    Q_OBJECT

public:
    enum Step { ChooseDatabase = 1, ChooseBinders = 2, Importing = 3, Done = 4, DoneWithErrors = 5 };
    // `packagePath`: this database package; `desktopPath`: where the error file goes.
    ZVNImportBindersSheetController(const QString& packagePath, const QString& desktopPath,
                                    QWidget* parent = nullptr);

    int step() const { return step_; }
    void manageUI();
    // The package chosen (the open panel's answer): its binders are listed, step 2.
    void setupWithDatabase(const QString& databasePath);
    void setupDatasourceWithBinders(const QStringList& paths);
    // Ticks or unticks a row of the binders table.
    void setChecked(int row, bool checked);
    QStringList checkedBinders() const;
    const QList<ZVNError>& errors() const { return errors_; }

    QTableWidget* tableView() const { return tableView_; }
    QPushButton* rightButton() const { return rightButton_; }
    QPushButton* leftButton() const { return leftButton_; }
    QLabel* messageField() const { return messageField_; }
    // The dialog's own ending with a result stays reachable beside the sheet's Done.
    using QDialog::done;

public slots:
    void selectDatabase();
    void next();
    void done();
    void cancel();

signals:
    // The pass is over (step 4 or 5).
    void importFinished();
    // Done was pressed: the application is to quit.
    void quitRequested();

protected:
    void reject() override;

private:
    void importBindersAtPaths(const QStringList& paths);
    void importFinishedWith(const QList<ZVNError>& errors);

    QString packagePath_;
    QString desktopPath_;
    QString databasePath_;
    int step_ = ChooseDatabase;
    QList<ZVNError> errors_;
    QLabel* messageField_ = nullptr;
    QTableWidget* tableView_ = nullptr;
    QPushButton* leftButton_ = nullptr;
    QPushButton* rightButton_ = nullptr;
    QProgressBar* progress_ = nullptr;
};
