// The E-Documents tab's list side: the year and quarter bar ("e-documents"), the folder tabs of the types,
// the list of e-documents (unseen ones bold with a bullet) with its count below, and the tab's commands as
// actions named after them ("flagAsSeenAction", "exportEDocumentsAction", ...), which the window's
// forwarding triggers. Selecting rows shows their PDFs (one unseen document selected alone becomes seen);
// rows dragged onto a folder tab are filed there; PDF files dropped on the list are imported.
//
// The logic is ZVNEDocumentsVC's; the view shows the interface state it is given and reports the user's
// choices (account, period, type) as signals. Alerts, panels and the deletion's confirmation go through
// replaceable handlers so tests answer them. Main thread only.
#pragma once

#include "panes/ZVNEDocumentsVC.h"

#include <QWidget>
#include <functional>

class QAction;
class QLabel;
class QTableView;
class ZVNButtonsBarView;
class ZVNSelectionsButtonViewInEDocuments;

class ZVNEDocumentsView : public QWidget
{
    Q_OBJECT

public:
    explicit ZVNEDocumentsView(QWidget* parent = nullptr);
    ~ZVNEDocumentsView() override;

    ZVNEDocumentsVC& controller() const { return *controller_; }
    QTableView* eDocumentsTableView() const { return table_; }
    ZVNSelectionsButtonViewInEDocuments* typeSelector() const { return selector_; }
    ZVNButtonsBarView* buttonBar() const { return bar_; }
    QLabel* summaryField() const { return summary_; }
    QAction* action(const QString& name) const;

    // Not owned; null lists nothing.
    void setStore(ZVNEDocumentsStoreAccess* store);
    // The count for the badge, then (no binder: empty list).
    void setupDatasources();
    void clearDatasource();

    // The interface state: the list shows it at once.
    void showPeriod(const QString& year, const QString& quarter);
    void showAccountAndType(const QString& account, int type);
    void setYears(const QStringList& years);
    void displayDataForCurrentInterface();
    QString shownAccount() const { return account_; }
    int shownType() const { return type_; }

    QList<int> selectedRows() const;
    QList<ZVNEDocumentsListItem> selectedEDocuments() const;
    QStringList selectedEDocumentPaths() const;
    void selectRows(const QList<int>& rows);

    // --- Commands --------------------------------------------------------------------------------------------
    void flagAsSeen();
    void flagAsUnseen();
    void flagAllAsSeen();
    void fileEDocumentsIntoType(int type);
    void fileEDocumentsWithIdsIntoType(const QStringList& ids, int type);
    bool exportEDocuments();
    void printEDocuments();
    bool deleteEDocument();
    void importEDocuments();
    // Imports the files and tells the result; false when none was a PDF.
    bool dealImportedEDocuments(const QStringList& paths);
    bool acceptDroppedUrls(const QList<QUrl>& urls);
    void updateActions();

    // --- Handlers (defaults: window-modal alerts and panels) ---------------------------------------------------
    void setAlertHandler(std::function<void(const QString& title, const QString& message)> handler)
    {
        alert_ = std::move(handler);
    }
    void setDeletionConfirmation(std::function<bool()> confirm) { confirmDeletion_ = std::move(confirm); }
    void setFolderChooser(std::function<QString()> chooser) { chooseFolder_ = std::move(chooser); }
    void setFilesChooser(std::function<QStringList()> chooser) { chooseFiles_ = std::move(chooser); }
    // Prints the selection (the window joins the PDFs); without it printing does nothing.
    void setPrintHandler(std::function<void()> print) { print_ = std::move(print); }
    // Whether the window shows this tab now (deleting is offered only then).
    void setCurrentTabQuery(std::function<bool()> query) { isCurrentTab_ = std::move(query); }
    // The account the interface state has chosen (an import of its documents keeps showing it).
    void setSelectedAccountQuery(std::function<QString()> query) { selectedAccount_ = std::move(query); }

signals:
    void typeChosen(int type);
    void periodChosen(const QString& year, const QString& quarter);
    // After an import, or when the store says a bank session brought an account's documents: show that
    // account over all periods and types.
    void accountToShowAllOf(const QString& account);
    // The selection changed; the PDFs of the selected records.
    void selectedEDocumentsShown(const QStringList& paths);
    void unseenEDocumentsCountChanged(int count);
    // Documents were deleted (the window refreshes balances and the account's display).
    void eDocumentsDeleted();

private:
    void buildActions();
    void buildContextMenu();
    void selectionChanged();
    void tellAlert(const QString& title, const QString& message);

    ZVNEDocumentsVC* controller_;
    QTableView* table_;
    ZVNSelectionsButtonViewInEDocuments* selector_;
    ZVNButtonsBarView* bar_;
    QLabel* summary_;
    QString account_ = QStringLiteral("all");
    QString year_ = QStringLiteral("all");
    QString quarter_ = QStringLiteral("all");
    int type_ = 100;
    bool filling_ = false;
    std::function<void(const QString&, const QString&)> alert_;
    std::function<bool()> confirmDeletion_;
    std::function<QString()> chooseFolder_;
    std::function<QStringList()> chooseFiles_;
    std::function<void()> print_;
    std::function<bool()> isCurrentTab_;
    std::function<QString()> selectedAccount_;
};
