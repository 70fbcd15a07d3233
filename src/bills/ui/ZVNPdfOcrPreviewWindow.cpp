/*
 * Turns what the user does in the bills window into calls on the controller, and keeps no bill
 * state of its own. One table gives the toolbar's buttons, their order and their actions. Keys
 * reach the view first; it posts a notification for Delete and passes Space up to the window,
 * which asks the controller to toggle it. A drag is judged on entering by its URLs and on dropping
 * by its file names, and the files go to the controller after the drop has ended. However the
 * window comes to be closed, its hide event is what tells the controller.
 */
#include "bills/ui/ZVNPdfOcrPreviewWindow.h"

#include "bills/ui/ZVNPdfOcrPreviewWindowController.h"
#include "foundation/Localization.h"
#include "platform/NotificationCenter.h"

#include <QAction>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QIcon>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QTimer>
#include <QToolBar>

namespace {

// One place in the toolbar. `identifier` names the QAction and also picks the drawn picture, so a
// new one needs a branch in billsToolbarDrawnIcon(). `action` may be null for a real item:
// buildToolbar() then sends the host a command instead of calling the controller.
struct BillsToolbarItem
{
    const char* identifier; // null: a space
    const char* labelKey;
    const char* icon;
    const char* themeName;
    void (ZVNPdfOcrPreviewWindowController::*action)();
};

// The order here is the order on screen and in toolbarItemIdentifiers().
const BillsToolbarItem billsToolbarItems[] = {
    {"pdfRotateLeft", "tbShortPdfRotateLeft", "IconPdfRotateLeft", "object-rotate-left",
     &ZVNPdfOcrPreviewWindowController::rotateLeft},
    {"pdfRotateRight", "tbShortPdfRotateRight", "IconPdfRotateRight", "object-rotate-right",
     &ZVNPdfOcrPreviewWindowController::rotateRight},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
    {"pdfPrint", "tbShortPdfPrint", "IconPrint", "document-print", &ZVNPdfOcrPreviewWindowController::printPdf},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
    {"pdfPreviousPage", "tbShortPdfPreviousPage", "IconPdfPreviousPage", "go-up",
     &ZVNPdfOcrPreviewWindowController::previousPage},
    {"pdfNextPage", "tbShortPdfNextPage", "IconPdfNextPage", "go-down", &ZVNPdfOcrPreviewWindowController::nextPage},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
    {"pdfSmaller", "tbShortPdfSmaller", "IconPdfSmaller", "zoom-out", &ZVNPdfOcrPreviewWindowController::smaller},
    {"pdfEquals", "tbShortPdfEquals", "IconPdfEquals", "zoom-original",
     &ZVNPdfOcrPreviewWindowController::actualSize},
    {"pdfBigger", "tbShortPdfBigger", "IconPdfBigger", "zoom-in", &ZVNPdfOcrPreviewWindowController::bigger},
    {"pdfFullScreen", "tbShortPdfFullScreen", "IconPdfFullScreen", "zoom-fit-width",
     &ZVNPdfOcrPreviewWindowController::zoom},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
    {"pdfPdfToDesktop", "tbShortPdfPdfToDesktop", "IconPdfToDesktop", "user-desktop", nullptr},
};

// Our own drawing of an item's picture, for a desktop without an icon theme: a sheet, and over it the
// sign of the command.
QIcon billsToolbarDrawnIcon(const QString& identifier, const QPalette& palette)
{
    // All coordinates below lie on this 64 x 64 grid. The colours are taken from the palette once,
    // when the toolbar is built.
    QPixmap pixmap(64, 64);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink = palette.color(QPalette::WindowText);
    QPen pen(ink, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(palette.color(QPalette::Base));
    painter.drawRoundedRect(QRectF(14, 6, 36, 48), 3, 3);
    painter.setBrush(Qt::NoBrush);
    const QPointF c(32, 30);
    if (identifier == QLatin1String("pdfRotateLeft") || identifier == QLatin1String("pdfRotateRight")) {
        const bool left = identifier == QLatin1String("pdfRotateLeft");
        QPainterPath arc;
        // Angles are in degrees, counterclockwise from three o'clock. Left runs from 20 through
        // +250, right from 160 through -250; both end at 270, the bottom of the circle at (32,
        // 44), as mirror images. The two short lines from there make the arrow's head.
        arc.arcMoveTo(QRectF(18, 16, 28, 28), left ? 20 : 160);
        arc.arcTo(QRectF(18, 16, 28, 28), left ? 20 : 160, left ? 250 : -250);
        painter.drawPath(arc);
        const QPointF tip = arc.pointAtPercent(1.0);
        painter.drawLine(tip, tip + QPointF(left ? 8 : -8, -2));
        painter.drawLine(tip, tip + QPointF(left ? 1 : -1, -9));
    } else if (identifier == QLatin1String("pdfPrint")) {
        painter.drawRect(QRectF(20, 26, 24, 12));
        painter.drawLine(QPointF(24, 44), QPointF(40, 44));
    } else if (identifier == QLatin1String("pdfPreviousPage") || identifier == QLatin1String("pdfNextPage")) {
        // The sign turns the chevron over. Next page goes from (22, 22) to (32, 38) to (42, 22),
        // pointing down; previous page has 38 and 22 exchanged and points up.
        const double dy = identifier == QLatin1String("pdfNextPage") ? 8 : -8;
        painter.drawLine(QPointF(22, c.y() - dy), c + QPointF(0, dy));
        painter.drawLine(c + QPointF(0, dy), QPointF(42, c.y() - dy));
    } else if (identifier == QLatin1String("pdfSmaller") || identifier == QLatin1String("pdfBigger")) {
        painter.drawLine(QPointF(22, c.y()), QPointF(42, c.y()));
        if (identifier == QLatin1String("pdfBigger"))
            painter.drawLine(QPointF(c.x(), 20), QPointF(c.x(), 40));
    } else if (identifier == QLatin1String("pdfEquals")) {
        painter.drawLine(QPointF(22, 25), QPointF(42, 25));
        painter.drawLine(QPointF(22, 35), QPointF(42, 35));
    } else if (identifier == QLatin1String("pdfFullScreen")) {
        painter.drawLine(QPointF(20, c.y()), QPointF(44, c.y()));
        painter.drawLine(QPointF(20, c.y()), QPointF(26, c.y() - 6));
        painter.drawLine(QPointF(20, c.y()), QPointF(26, c.y() + 6));
        painter.drawLine(QPointF(44, c.y()), QPointF(38, c.y() - 6));
        painter.drawLine(QPointF(44, c.y()), QPointF(38, c.y() + 6));
    } else {
        // An arrow out of the sheet's lower edge: the Desktop item, and also any identifier
        // without a branch above.
        painter.drawLine(QPointF(32, 18), QPointF(32, 62));
        painter.drawLine(QPointF(32, 62), QPointF(22, 52));
        painter.drawLine(QPointF(32, 62), QPointF(42, 52));
    }
    return QIcon(pixmap);
}

} // namespace

// --- View ----------------------------------------------------------------------------------------------------

ZVNBillsPdfView::ZVNBillsPdfView(ZVNPdfOcrPreviewWindowController& controller, QWidget* parent)
    : ZVNPDFView(parent), controller_(controller)
{
    setObjectName(QStringLiteral("billsPdfView"));
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setFocusPolicy(Qt::StrongFocus);
}

bool ZVNBillsPdfView::addDataFromFiles(const QStringList& paths)
{
    // True means only that the files were accepted; what becomes of them is decided later by the
    // controller.
    if (paths.isEmpty())
        return false;
    for (const QString& path : paths)
        if (QFileInfo(path).suffix().toLower() != QLatin1String("pdf"))
            return false;
    // The controller may put up an alert, so the drop event is left to finish first. The paths are
    // captured by value because the caller's list is gone by then.
    QPointer<ZVNPdfOcrPreviewWindowController> controller(&controller_);
    QTimer::singleShot(0, &controller_, [controller, paths] {
        if (controller)
            controller->addOrAppendPdfsAtPaths(paths);
    });
    return true;
}

void ZVNBillsPdfView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) {
        // The view deletes nothing itself: it announces the wish, and whoever observes the
        // notification acts on it.
        NotificationCenter::defaultCenter().post(QStringLiteral("ZVNBillsPdfShouldBeDeletedNotification"));
        event->accept();
        return;
    }
    // Space belongs to the window: it hides it.
    if (event->text() == QLatin1String(" ")) {
        // An ignored key is offered to the parent widget and so climbs to
        // ZVNPdfOcrPreviewWindow::keyPressEvent(). That one wants no modifier, so Shift+Space does
        // not hide the window.
        event->ignore();
        return;
    }
    ZVNPDFView::keyPressEvent(event);
}

void ZVNBillsPdfView::contextMenuEvent(QContextMenuEvent* event)
{
    // Built anew for each click, so its items are enabled for the selection of this moment.
    // popup() returns at once; the menu therefore has to delete itself when it closes.
    QMenu* menu = controller_.contextMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
    event->accept();
}

namespace {

bool billsViewHasLocalFiles(const QMimeData* data)
{
    if (!data || !data->hasUrls())
        return false;
    // One local file is enough here. Its type is not looked at yet: a dragged text file is let in
    // and refused only in dropEvent().
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            return true;
    return false;
}

} // namespace

void ZVNBillsPdfView::dragEnterEvent(QDragEnterEvent* event)
{
    if (!billsViewHasLocalFiles(event->mimeData())) {
        event->ignore();
        return;
    }
    // A link is preferred to a copy. A source that offers only a move is refused, since the
    // dragged files are not to be taken from their place.
    if (event->possibleActions() & Qt::LinkAction)
        event->setDropAction(Qt::LinkAction);
    else if (event->possibleActions() & Qt::CopyAction)
        event->setDropAction(Qt::CopyAction);
    else {
        event->ignore();
        return;
    }
    event->accept();
}

void ZVNBillsPdfView::dragMoveEvent(QDragMoveEvent* event)
{
    // Only the data is checked again; the action was settled when the drag entered.
    if (billsViewHasLocalFiles(event->mimeData()))
        event->accept();
    else
        event->ignore();
}

void ZVNBillsPdfView::dropEvent(QDropEvent* event)
{
    QStringList paths;
    if (event->mimeData())
        for (const QUrl& url : event->mimeData()->urls())
            if (url.isLocalFile())
                paths << url.toLocalFile();
    // URLs that are not local files have been left out by now: a web address beside a local a.pdf
    // leaves a.pdf alone to be judged. With nothing local the list is empty, which is refused as
    // well.
    if (addDataFromFiles(paths))
        event->acceptProposedAction();
    else
        event->ignore();
}

// --- Window --------------------------------------------------------------------------------------------------

ZVNPdfOcrPreviewWindow::ZVNPdfOcrPreviewWindow(ZVNPdfOcrPreviewWindowController& controller)
    : QMainWindow(nullptr), controller_(controller)
{
    setObjectName(QStringLiteral("ZVNPdfOcrPreviewWindow"));
    // Closing only hides the window. The controller keeps it for the next opening and deletes it
    // in its own destructor.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle(localizedMiscString(QStringLiteral("billsWindowTitle")));
    buildToolbar();
    pdfView_ = new ZVNBillsPdfView(controller_, this);
    setCentralWidget(pdfView_);
    // A first size only: the controller sets the geometry right after constructing the window.
    resize(700, 760);
}

QStringList ZVNPdfOcrPreviewWindow::toolbarItemIdentifiers()
{
    QStringList identifiers;
    for (const auto& item : billsToolbarItems)
        if (item.identifier)
            identifiers << QString::fromLatin1(item.identifier);
    return identifiers;
}

void ZVNPdfOcrPreviewWindow::buildToolbar()
{
    toolbar_ = addToolBar(QString());
    toolbar_->setObjectName(QStringLiteral("zvnPdfOcrPreviewWindowToolbar"));
    toolbar_->setMovable(false);
    toolbar_->setFloatable(false);
    toolbar_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    toolbar_->setIconSize(QSize(24, 24));
    // Together with the context menu switched off below, this leaves the user no menu item that
    // hides the toolbar.
    toolbar_->toggleViewAction()->setEnabled(false);
    setContextMenuPolicy(Qt::NoContextMenu);
    for (const auto& item : billsToolbarItems) {
        if (!item.identifier) {
            toolbar_->addSeparator();
            continue;
        }
        const QString identifier = QString::fromLatin1(item.identifier);
        // The theme's icon comes first; the drawn one is what fromTheme() returns when the theme
        // has none by that name.
        const QIcon icon = QIcon::fromTheme(QString::fromLatin1(item.themeName),
                                            billsToolbarDrawnIcon(identifier, palette()));
        QAction* action =
            toolbar_->addAction(icon, localizedToolbarString(QString::fromLatin1(item.labelKey)));
        action->setObjectName(identifier);
        action->setProperty("itemIdentifier", identifier);
        action->setProperty("iconName", QString::fromLatin1(item.icon));
        if (item.action) {
            const auto method = item.action;
            connect(action, &QAction::triggered, &controller_, [this, method] { (controller_.*method)(); });
        } else {
            // No controller method for this item: the host gets the same command string that the
            // context menu sends for it.
            connect(action, &QAction::triggered, &controller_, [this] {
                controller_.host_.runBillCommand(QStringLiteral("movePdfsToDesktop:"));
            });
        }
    }
}

void ZVNPdfOcrPreviewWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->text() == QLatin1String(" ") && event->modifiers() == Qt::NoModifier) {
        controller_.toggleBillsWindow();
        event->accept();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

bool ZVNPdfOcrPreviewWindow::event(QEvent* event)
{
    // Each time the window becomes the active one, the host is asked to bring up its overlay.
    if (event->type() == QEvent::WindowActivate)
        controller_.host_.displayOverlay();
    return QMainWindow::event(event);
}

// Nothing is reported from here: closing hides the window, and hideEvent() then tells the
// controller, so a close is not reported twice.
void ZVNPdfOcrPreviewWindow::closeEvent(QCloseEvent* event)
{
    QMainWindow::closeEvent(event);
}

// A spontaneous hide comes from the window system, as when the window is minimised, and must not
// count as a close: windowWillClose() would record that the user no longer wants the window.
void ZVNPdfOcrPreviewWindow::hideEvent(QHideEvent* event)
{
    // Hidden by the user (its close button, the toggle) rather than with the application's windows.
    if (!event->spontaneous())
        controller_.windowWillClose();
    QMainWindow::hideEvent(event);
}
