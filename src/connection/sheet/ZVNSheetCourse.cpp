/*
 * Drives one connection sheet: an event is checked against the pane shown, and an allowed one
 * changes the pane, starts or ends a connection, or closes the sheet. The connection number ties
 * these together, because work queued from other threads and handlers of closed alerts compare the
 * number they started with to the current one and do nothing if it differs. Controls are reached
 * by outlet name through the view, and without a view these calls have no effect. Alerts and
 * messages pass through masked before they are shown.
 */
#include "connection/sheet/ZVNSheetCourse.h"

#include "connection/ZVNConnector.h"
#include "connection/ZVNSecretMasker.h"
#include "connection/sheet/ZVNConnectionSheetView.h"
#include "foundation/Localization.h"

#include <QDebug>
#include <QImage>
#include <QObject>
#include <QPainter>
#include <QPointer>
#include <QThread>

namespace {

namespace Panes = ZVNConnectionPanes;

// Events that come from a connector's callbacks. The user sees an alert only when one of these is
// refused; other refusals are just counted and logged.
bool courseIsConnectorEvent(ZVNConnectionEvent event)
{
    switch (event) {
    case ZVNConnectionEvent::GoLogin:
    case ZVNConnectionEvent::SecondFactorPane:
    case ZVNConnectionEvent::NewPasswordPane:
    case ZVNConnectionEvent::DownloadResultPane:
    case ZVNConnectionEvent::BalancesResult:
    case ZVNConnectionEvent::AccountsBeforeUpload:
    case ZVNConnectionEvent::UploadPane:
    case ZVNConnectionEvent::ConfirmPaymentsPane:
        return true;
    default:
        return false;
    }
}

// The sheet's fields whose text is a secret.
const char* const courseSecretFields[] = {
    "passwordField",
    "changedPasswordField",
    "changedPasswordField2",
    "secureWithChallengeField",
    "secureSMSField",
    "secureQRCodeField",
    "secureIdentyKeyField",
    "confirmPaymentsWithSMSField",
    "confirmPaymentsWithPhototanField",
};

} // namespace

QImage ZVNSheetCourse::statusImage(bool final)
{
    QImage image(48, 48, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so it must be cleared before drawing.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor blue(0x2a, 0x6f, 0xc9);
    if (final) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(blue);
        painter.drawEllipse(QRectF(4, 4, 40, 40));
        painter.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPolyline(QPolygonF({QPointF(14, 25), QPointF(21, 32), QPointF(34, 17)}));
    } else {
        painter.setPen(QPen(blue, 4));
        painter.setBrush(Qt::NoBrush);
        // Angles are in sixteenths of a degree, counter-clockwise from three o'clock: the ring
        // starts at the top (90 * 16 = 1440) and spans three quarters (270 * 16 = 4320), leaving
        // the upper right open.
        painter.drawArc(QRectF(6, 6, 36, 36), 90 * 16, 270 * 16);
    }
    return image;
}

QImage ZVNSheetCourse::refusedImage()
{
    QImage image(48, 48, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xc9, 0x3a, 0x2a));
    painter.drawEllipse(QRectF(4, 4, 40, 40));
    painter.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(24, 13), QPointF(24, 27));
    // With the wide round pen the point becomes a dot, which completes the exclamation mark.
    painter.drawPoint(QPointF(24, 35));
    return image;
}

bool ZVNSheetCourse::hasEnded(quint64 number)
{
    if (number == number_.load())
        return false;
    // Asking has a side effect, so ask once per callback or the count of dropped ones is too high.
    ++droppedLate_;
    return true;
}

void ZVNSheetCourse::hop(std::function<void()> work)
{
    // On the owner's thread the work runs at once, before hop returns, and without a check of the
    // number.
    if (QThread::currentThread() == owner_.thread()) {
        work();
        return;
    }
    // Taken on the calling thread before queuing, so it names the connection the callback was made
    // in; the atomic allows this read while the main thread advances it.
    const quint64 number = number_.load();
    QMetaObject::invokeMethod(
        &owner_,
        [this, number, work = std::move(work)] {
            // A callback of a connection that ended (cancelled, finished) while it was queued.
            if (hasEnded(number))
                return;
            work();
        },
        Qt::QueuedConnection);
}

ZVNConnectionPaneState::Sizing ZVNSheetCourse::sizing() const
{
    ZVNConnectionPaneState::Sizing sizing;
    sizing.balancesOnly = balancesOnly_;
    sizing.hasConnector = connector_ != nullptr;
    // 395 is the height used as long as no connector is set.
    sizing.startSheetHeight = connector_ ? connector_->startSheetHeight() : 395;
    sizing.wantsDongle = connector_ && connector_->wantsDongle();
    return sizing;
}

void ZVNSheetCourse::resizeSheetForIdentifier(const QString& pane)
{
    if (view_)
        view_->resizeSheetToHeight(paneState_.heightForShowing(pane, sizing(), view_->frameExtraHeight()));
}

void ZVNSheetCourse::goPaneWithIdentifier(const QString& pane)
{
    // Resizing comes before setCurrentPane, so the height is worked out while paneState_ still
    // holds the pane being left.
    resizeSheetForIdentifier(pane);
    if (view_)
        view_->showPane(pane);
    paneState_.setCurrentPane(pane);
}

bool ZVNSheetCourse::allows(ZVNConnectionEvent event) const
{
    // Asks the same transition as move but changes, counts and logs nothing.
    return ZVNConnectionPaneState::transition(paneState_.currentPane(), event, balancesOnly_).allowed;
}

bool ZVNSheetCourse::move(ZVNConnectionEvent event, const QString& requested)
{
    const QString from = paneState_.currentPane();
    const ZVNConnectionPaneState::Move step =
        ZVNConnectionPaneState::transition(from, event, balancesOnly_, requested);
    if (!step.allowed) {
        ++refused_;
        qWarning().noquote() << "connection sheet: " << ZVNConnectionPaneState::eventName(event)
                             << " refused on " << (from.isEmpty() ? QStringLiteral("no pane") : from);
        if (courseIsConnectorEvent(event) && paneState_.isConnectionRunning() && view_)
            view_->showAlert(localizedAlertString(QStringLiteral("560a")),
                             localizedAlertString(QStringLiteral("560b")), true);
        return false;
    }
    // Both flags are worked out before the hooks and the pane change below, which alter the state
    // they are read from. Any pane other than the orders summary counts as part of a connection.
    const bool startsConnection =
        !paneState_.isConnectionRunning() && !step.to.isEmpty() && step.to != Panes::ordersSummary;
    const bool endsConnection =
        paneState_.isConnectionRunning() && (step.to.isEmpty() || step.to == Panes::ordersSummary);
    // The bank let the login through: the typed login may now be remembered.
    if ((from == Panes::loginPassword || from == Panes::loginPassword2) && !step.to.isEmpty() &&
        step.to != Panes::loginPassword && step.to != Panes::loginPassword2 && step.to != Panes::info &&
        step.to != Panes::ordersSummary && turns_.leftLoginPane)
        turns_.leftLoginPane();
    // A new connection gets a new number, so what was queued before it no longer matches: with
    // number 1, the first start makes it 2.
    if (startsConnection)
        number_.fetch_add(1);
    // With a connectionEnds hook set, the number is not advanced here and that step is left to the
    // hook.
    if (endsConnection) {
        if (turns_.connectionEnds)
            turns_.connectionEnds();
        else
            advanceNumber();
    }
    // An empty target ends the sheet, with code 0 for the two cancel events and 1 for the rest. A
    // SecondFactorOk that stays on its pane does not show it again, while other events do, which
    // also resizes the sheet.
    if (step.to.isEmpty())
        endSheet(event == ZVNConnectionEvent::CancelLogin || event == ZVNConnectionEvent::BalanceResultCancel
                     ? 0
                     : 1);
    else if (step.to != from || event != ZVNConnectionEvent::SecondFactorOk)
        goPaneWithIdentifier(step.to);
    return true;
}

void ZVNSheetCourse::endSheet(int code)
{
    // The state is marked as ended first, so the view and the sheetEnds hook already find it that
    // way.
    paneState_.setEnded();
    if (view_)
        view_->endSheet(code);
    if (turns_.sheetEnds)
        turns_.sheetEnds(code);
}

void ZVNSheetCourse::setText(const QString& outlet, const QString& text)
{
    // Sets the text as it is; use setMessage for text that may contain a secret.
    if (view_)
        view_->setControlText(outlet, text);
}

QString ZVNSheetCourse::text(const QString& outlet) const
{
    return view_ ? view_->controlText(outlet) : QString();
}

void ZVNSheetCourse::enable(const QString& outlet, bool enabled)
{
    if (view_)
        view_->setControlEnabled(outlet, enabled);
}

void ZVNSheetCourse::animate(const QString& outlet, bool animate)
{
    if (view_)
        view_->animateProgress(outlet, animate);
}

void ZVNSheetCourse::setImage(const QString& outlet, const QImage& image)
{
    if (view_)
        view_->setImage(outlet, image);
}

void ZVNSheetCourse::focus(const QString& outlet)
{
    if (view_)
        view_->focusControl(outlet);
}

bool ZVNSheetCourse::isChecked(const QString& outlet) const
{
    return view_ && view_->isControlChecked(outlet);
}

QString ZVNSheetCourse::masked(const QString& text) const
{
    if (text.isEmpty())
        return text;
    ZVNSecretMasker masker = connector_ ? connector_->masker() : ZVNSecretMasker();
    // The fields are read at each call, so a code typed a moment ago is covered even if the
    // connector does not have it yet, or if there is no connector.
    if (view_)
        for (const char* field : courseSecretFields)
            masker.addSecret(view_->controlText(QLatin1String(field)));
    return masker.masked(text);
}

void ZVNSheetCourse::showAlert(const QString& title, const QString& text, bool beep,
                               std::function<void()> closed)
{
    // Without a window closed is dropped and does not run, so nothing essential may depend on it.
    if (!view_)
        return;
    if (closed) {
        // What waits for the alert belongs to the connection it was shown in: closed after that
        // connection ended, it does nothing.
        const quint64 shownIn = number();
        // The wrapper compares numbers when the alert closes: shown in connection 4 and closed in
        // 5, it does nothing. alive is tested first, so the course is not touched once the owner
        // is destroyed.
        closed = [this, alive = QPointer<QObject>(&owner_), shownIn, closed = std::move(closed)] {
            if (alive && shownIn == number())
                closed();
        };
    }
    view_->showAlertThen(masked(title), masked(text), beep, std::move(closed));
}

void ZVNSheetCourse::setMessage(const QString& outlet, const QString& text)
{
    setText(outlet, masked(text));
}

void ZVNSheetCourse::setRichMessage(const QString& outlet, const QString& html)
{
    if (view_)
        view_->setControlRichText(outlet, masked(html));
}
