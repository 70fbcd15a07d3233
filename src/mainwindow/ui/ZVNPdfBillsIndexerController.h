// The check-PDFs sheet on the main window: for the payments that should have a bill and have none, it reads
// the bill files no payment refers to (on a worker, from a snapshot taken here), matches them through the
// binder's attribute index and files each single perfect match at once, then shows the other proposals for
// review: the table of payments (the archived list's columns) and, in a window of its own, the candidate
// bills one after the other, with "this is its bill", "none of these" and "needs no bill".
//
// Opened on all payments from the File menu ("rebuildPdfBills:") and on the archived list's selection
// ("rebuildPdfBillForSelectedPayments:"); Shift+Ctrl held then proposes the files of each payment's day
// without reading any. One controller per check, deleted when its sheet closes. Main thread.
#pragma once

#include "binder/ZVNPdfBillsIndexer.h"

#include <QDialog>
#include <QPointer>
#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTableView;
class PaymentsTableModel;
class ZVNPDFDocument;
class ZVNPDFView;
class ZVNWindowController;

class ZVNPdfBillsIndexerController : public QDialog
{
    Q_OBJECT

public:
    explicit ZVNPdfBillsIndexerController(ZVNWindowController& controller);
    ~ZVNPdfBillsIndexerController() override;

    // Registers the two menu items on the main window.
    static void registerMenuItems(ZVNWindowController& controller);
    // Opens a sheet on the main window (the commands of the menu items); null when no binder is shown.
    static ZVNPdfBillsIndexerController* openOnAllPayments(ZVNWindowController& controller);
    static ZVNPdfBillsIndexerController* openOnSelectedPayments(ZVNWindowController& controller,
                                                                Qt::KeyboardModifiers held);

    void setupWithAllPayments();
    void setupWithSelectedPayments(Qt::KeyboardModifiers held);

    // What a bill file gives, by its name in "Bills-PDF" (any thread). The default reads the Swiss QR code,
    // else a slip's code line in the text; tests give their own.
    void setReader(ZVNPdfBillsIndexer::Reader reader) { reader_ = std::move(reader); }
    static ZVNPdfBillsIndexer::Reading readBillFile(const QString& path);
    // The bill names the other binders of the database use: never read nor proposed here.
    void setNamesUsedElsewhere(QSet<QString> names) { usedElsewhere_ = std::move(names); }

    // Actions.
    void ok();
    void cancel();
    void validate();
    void wrongPdf();
    void noAttachedPdf();
    void nextPdf();
    void previousPdf();

    // State, for the window and its tests.
    QString messageKey() const { return messageKey_; }
    QString message() const;
    QString shownPage() const; // "progress" or "payments"
    PaymentList paymentsDatasource() const { return rows_; }
    QStringList candidatesOfSelectedPayment() const;
    int pdfDocumentIndex() const { return index_; }
    QString pdfCountText() const;
    QWidget* pdfWindow() const { return pdfWindow_; }
    ZVNPDFView* pdfView() const { return pdfView_; }
    QTableView* paymentsTable() const { return table_; }
    QPushButton* okButton() const { return okButton_; }
    bool isScanning() const { return scanning_; }

private:
    void buildSheet();
    void buildPdfWindow();
    void setupColumns();
    void messageState(const QString& key);
    void verify();
    void scanFinished(const std::optional<QHash<QString, ZVNPdfBillsIndexer::Reading>>& readings);
    void showProposals(const ZVNPdfBillsIndexer::Proposals& proposals);
    void showReview();
    void selectionChanged();
    void displayShownPdf();
    void leaveRow(bool fileShown);
    std::shared_ptr<Payment> selectedPayment() const;
    PaymentList selectedArchivedPayments() const;

    ZVNWindowController& controller_;
    ZVNPdfBillsIndexer::Reader reader_;
    QSet<QString> usedElsewhere_;
    PaymentList toVerify_;
    PaymentList rows_;
    ZVNPdfBillsIndexer::Proposals proposals_;
    QList<std::shared_ptr<ZVNPDFDocument>> documents_;
    int index_ = 0;
    std::shared_ptr<std::atomic_bool> canceled_ = std::make_shared<std::atomic_bool>(false);
    bool scanning_ = false;
    QString messageKey_;

    QStackedWidget* tabs_ = nullptr;
    QLabel* textField_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QProgressBar* spinner_ = nullptr;
    QTableView* table_ = nullptr;
    PaymentsTableModel* model_ = nullptr;
    QPushButton* okButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    QPointer<QWidget> pdfWindow_;
    ZVNPDFView* pdfView_ = nullptr;
    QLabel* pdfCount_ = nullptr;
    QPushButton* validateButton_ = nullptr;
};
