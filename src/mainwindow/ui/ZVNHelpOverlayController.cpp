#include "mainwindow/ui/ZVNHelpOverlayController.h"

#include "bills/ui/ZVNPdfOcrPreviewWindow.h"
#include "binder/ZVNDocument.h"
#include "foundation/Localization.h"
#include "mainwindow/ZVNHelpOverlays.h"
#include "mainwindow/ZVNMenuRegistry.h"
#include "mainwindow/ui/ZVNBillsWindowCommands.h"
#include "mainwindow/ui/ZVNMainMenuBar.h"
#include "mainwindow/ui/ZVNOverlay.h"
#include "mainwindow/ui/ZVNWindow.h"
#include "mainwindow/ui/ZVNWindowController.h"
#include "preferences/ZVNAppsPreferences.h"

#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QTimer>

using namespace ZVNHelpOverlays;

ZVNHelpOverlayController& ZVNHelpOverlayController::install(ZVNWindowController& controller)
{
    if (ZVNHelpOverlayController* existing = of(controller))
        return *existing;
    auto* overlays = new ZVNHelpOverlayController(controller);
    overlays->registerMenuItem();
    return *overlays;
}

ZVNHelpOverlayController* ZVNHelpOverlayController::of(const ZVNWindowController& controller)
{
    return controller.findChild<ZVNHelpOverlayController*>(QStringLiteral("helpOverlays"),
                                                           Qt::FindDirectChildrenOnly);
}

ZVNHelpOverlayController::ZVNHelpOverlayController(ZVNWindowController& controller)
    : QObject(&controller), controller_(controller)
{
    setObjectName(QStringLiteral("helpOverlays"));
    connect(&controller, &ZVNWindowController::overlayShouldBeDisplayed, this,
            &ZVNHelpOverlayController::displayOverlay);
    // Another binder, or the same one locked: an overlay over a protected binder goes.
    connect(&controller, &ZVNWindowController::documentChanged, this, &ZVNHelpOverlayController::displayOverlay);
    connect(&controller, &ZVNWindowController::binderLockChanged, this, &ZVNHelpOverlayController::displayOverlay);
    controller.window().installEventFilter(this);
}

ZVNHelpOverlayController::~ZVNHelpOverlayController()
{
    for (const QPointer<ZVNOverlay>& overlay : std::as_const(overlays_))
        delete overlay.data();
}

void ZVNHelpOverlayController::setBillsWindow(QWidget* window)
{
    if (billsWindow_)
        billsWindow_->removeEventFilter(this);
    billsWindow_ = window;
    if (window)
        window->installEventFilter(this);
}

void ZVNHelpOverlayController::setDelays(int firstShowingMs, int layingMs)
{
    firstShowingMs_ = firstShowingMs;
    layingMs_ = layingMs;
}

QWidget* ZVNHelpOverlayController::keyWindow() const
{
    return keyWindow_ ? keyWindow_() : QApplication::activeWindow();
}

QWidget* ZVNHelpOverlayController::billsWindow() const
{
    if (billsWindow_)
        return billsWindow_;
    // The main window's bills window tells of its own activation through the window controller.
    const ZVNBillsWindowCommands* commands = ZVNBillsWindowCommands::of(controller_);
    return commands ? commands->pdfOcrWindowController().window() : nullptr;
}

QWidget* ZVNHelpOverlayController::contentOf(QWidget* window) const
{
    auto* main = qobject_cast<QMainWindow*>(window);
    return main && main->centralWidget() ? main->centralWidget() : window;
}

QString ZVNHelpOverlayController::overlayIdentifier() const
{
    QWidget* key = keyWindow();
    KeyWindow kind = KeyWindow::Other;
    if (key && key == &controller_.window())
        kind = KeyWindow::Main;
    else if (key && key == billsWindow())
        kind = KeyWindow::Bills;
    return ZVNHelpOverlays::overlayIdentifier(kind, controller_.selectedTabIdentifier());
}

bool ZVNHelpOverlayController::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::WindowActivate) {
        if (watched == &controller_.window() && !overlayTimer_) {
            // The first time the window gets the keyboard it may still be settling (frames restored, a
            // binder opening): the overlay waits a moment.
            overlayTimer_ = new QTimer(this);
            overlayTimer_->setSingleShot(true);
            connect(overlayTimer_, &QTimer::timeout, this, &ZVNHelpOverlayController::displayOverlay);
            overlayTimer_->start(firstShowingMs_);
        } else if (watched == &controller_.window() || watched == billsWindow_) {
            displayOverlay();
        }
    }
    return QObject::eventFilter(watched, event);
}

void ZVNHelpOverlayController::displayOverlay()
{
    QTimer::singleShot(0, this, &ZVNHelpOverlayController::showCurrentOverlay);
}

void ZVNHelpOverlayController::displayOverlayAgain()
{
    const QString identifier = overlayIdentifier();
    if (identifier.isEmpty())
        return;
    controller_.preferences().storeShouldDisplayOverlayForIdentifier(true, identifier);
    // Asked for by the user: an overlay taken away earlier in this run is made anew instead of being taken
    // away a second time.
    if (QPointer<ZVNOverlay> earlier = overlays_.take(identifier))
        earlier->deleteLater();
    showCurrentOverlay();
}

void ZVNHelpOverlayController::showCurrentOverlay()
{
    const QString identifier = overlayIdentifier();
    QWidget* window = keyWindow();
    QWidget* content = window && !identifier.isEmpty() ? contentOf(window) : nullptr;
    // One overlay at a time covers a window, the one of what it shows now: another tab's, or one made before
    // the binder was locked, is taken away.
    for (const QPointer<ZVNOverlay>& other : std::as_const(overlays_))
        if (content && other && other->parentWidget() == content && other->overlayIdentifier() != identifier)
            other->hide();
    const QPointer<ZVNOverlay> made = overlays_.value(identifier);
    const ZVNDocument* document = controller_.document();
    const Decision decision =
        decide(identifier, made != nullptr,
               controller_.preferences().shouldDisplayOverlayForIdentifier(identifier),
               controller_.isBinderLocked() || (document && document->isDocumentProtected()));
    if (decision == Decision::TakeAway) {
        made->hide();
        return;
    }
    if (decision == Decision::Keep) {
        // Back over its tab when another tab's overlay took its place.
        if (!made->isVisible())
            addOverlayViewDelayed(made);
        return;
    }
    if (decision != Decision::Show)
        return;
    if (!content)
        return;
    const double centerOffset = window == &controller_.window() ? 100 : 0;
    QList<ZVNOverlayItem> items;
    for (const ItemPlacement& placement : itemPlacementsForIdentifier(identifier))
        items << ZVNOverlayItem(localizedOverlayText(placement.textKey), placement.xOffset, placement.yOffset,
                                centerOffset, placement.fromLeft, placement.fromTop);
    auto* overlay = new ZVNOverlay(identifier, std::move(items), *content);
    connect(overlay, &ZVNOverlay::overlayClosed, this, &ZVNHelpOverlayController::overlayClosedForIdentifier);
    overlays_.insert(identifier, overlay);
    QPointer<ZVNOverlay> guard(overlay);
    QTimer::singleShot(layingMs_, this, [this, guard] {
        if (guard)
            addOverlayViewDelayed(guard);
    });
}

void ZVNHelpOverlayController::addOverlayViewDelayed(ZVNOverlay* overlay)
{
    // Laid on the window it was made for, even when another window has the keyboard by now.
    if (overlay->overlayIdentifier().isEmpty() || overlays_.value(overlay->overlayIdentifier()) != overlay)
        return;
    overlay->setGeometry(overlay->parentWidget()->rect());
    overlay->show();
    overlay->raise();
    overlay->setFocus(Qt::OtherFocusReason);
}

void ZVNHelpOverlayController::overlayClosedForIdentifier(const QString& identifier)
{
    if (identifier.isEmpty())
        return;
    controller_.preferences().storeShouldDisplayOverlayForIdentifier(false, identifier);
    if (QPointer<ZVNOverlay> overlay = overlays_.take(identifier))
        overlay->deleteLater();
}

ZVNOverlay* ZVNHelpOverlayController::shownOverlay(const QString& identifier) const
{
    ZVNOverlay* overlay = overlays_.value(identifier);
    return overlay && overlay->isVisible() ? overlay : nullptr;
}

void ZVNHelpOverlayController::registerMenuItem()
{
    ZVNMainMenuBar* bar = ZVNMainMenuBar::of(controller_);
    if (!bar)
        return;
    ZVNMenuRegistry::Item item;
    item.menu = ZVNMenuRegistry::helpMenu;
    item.action = QStringLiteral("displayOverlay:");
    item.title = localizedOverlayText(QStringLiteral("menuShowOverlay"));
    item.group = 10;
    item.handler = [this] { displayOverlayAgain(); };
    bar->registry().registerItem(std::move(item));
}
