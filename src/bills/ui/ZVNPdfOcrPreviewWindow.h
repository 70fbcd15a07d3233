// The bills window itself and its PDF view: the toolbar "zvnPdfOcrPreviewWindowToolbar" (turn, print,
// pages, zoom, to the Desktop), Space that hides the window, the view's Delete key, its context menu and the
// PDF files dropped on it. Everything is handed to the window's controller
// (ZVNPdfOcrPreviewWindowController). Main thread only.
#pragma once

#include "bills/ui/ZVNPDFView.h"

#include <QMainWindow>
#include <QStringList>

class QToolBar;
class ZVNPdfOcrPreviewWindowController;

class ZVNBillsPdfView : public ZVNPDFView
{
    Q_OBJECT

public:
    explicit ZVNBillsPdfView(ZVNPdfOcrPreviewWindowController& controller, QWidget* parent = nullptr);

    // The drop of these files as the view takes it: refused as a whole unless every name ends in ".pdf"
    // (any case); accepted ones reach the controller on the next turn of the event loop.
    bool addDataFromFiles(const QStringList& paths);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    ZVNPdfOcrPreviewWindowController& controller_;
};

class ZVNPdfOcrPreviewWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit ZVNPdfOcrPreviewWindow(ZVNPdfOcrPreviewWindowController& controller);

    ZVNBillsPdfView& pdfView() const { return *pdfView_; }
    QToolBar& toolbar() const { return *toolbar_; }
    // The toolbar's items in their order ("pdfRotateLeft", ..., "pdfPdfToDesktop"; spaces left out).
    static QStringList toolbarItemIdentifiers();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void buildToolbar();

    ZVNPdfOcrPreviewWindowController& controller_;
    ZVNBillsPdfView* pdfView_ = nullptr;
    QToolBar* toolbar_ = nullptr;
};
