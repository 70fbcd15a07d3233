// The course of one connection sheet: the pane shown and the moves between panes, the connection's
// number, the current connector and the window's controls by outlet name. Every job of the sheet (login,
// second factor, hardware key, downloads, accounts state, alerts) moves the sheet through this object.
//
// A connector callback made on another thread is queued to the main thread with the number of the
// connection it was made in, and dropped when that connection has ended meanwhile (hop). A callback the
// course does not allow from the pane shown moves nothing and tells the user (move).
#pragma once

#include "connection/sheet/ZVNConnectionPaneState.h"

#include <QString>
#include <atomic>
#include <functional>

class QImage;
class QObject;
class ZVNConnectionSheetView;
class ZVNConnector;

class ZVNSheetCourse
{
public:
    // What the owner does at the turning points of a move.
    struct Turns
    {
        std::function<void()> leftLoginPane;  // the bank let the typed login through
        std::function<void()> connectionEnds; // back to the orders or the sheet ends
        std::function<void(int code)> sheetEnds;
    };

    // `owner` is the main-thread object callbacks are queued to.
    explicit ZVNSheetCourse(QObject& owner) : owner_(owner) {}

    void setTurns(Turns turns) { turns_ = std::move(turns); }
    void setView(ZVNConnectionSheetView* view) { view_ = view; }
    ZVNConnectionSheetView* view() const { return view_; }
    void setConnector(ZVNConnector* connector) { connector_ = connector; }
    ZVNConnector* connector() const { return connector_; }
    void setBalancesOnly(bool value) { balancesOnly_ = value; }
    bool balancesOnly() const { return balancesOnly_; }
    QObject& owner() const { return owner_; }

    ZVNConnectionPaneState& paneState() { return paneState_; }
    const ZVNConnectionPaneState& paneState() const { return paneState_; }
    QString currentPane() const { return paneState_.currentPane(); }
    quint64 number() const { return number_.load(); }
    // Whatever a worker still sends for the connection of the current number is dropped from now on.
    void advanceNumber() { number_.fetch_add(1); }
    // True (and counted as dropped) when the connection numbered `number` has ended.
    bool hasEnded(quint64 number);
    int droppedLateCallbacks() const { return droppedLate_; }
    int refusedCallbacks() const { return refused_; }
    void noteRefused() { ++refused_; }

    // Runs the work now on the main thread; from another thread queues it with the connection's number.
    void hop(std::function<void()> work);
    // Moves the sheet by the event when the course allows it from the pane shown; false (and the user
    // told, for a connector's callback) when not.
    bool move(ZVNConnectionEvent event, const QString& requested = QString());
    bool allows(ZVNConnectionEvent event) const;
    void goPaneWithIdentifier(const QString& pane);
    void resizeSheetForIdentifier(const QString& pane);
    void endSheet(int code);

    // The window's controls; nothing without a window.
    void setText(const QString& outlet, const QString& text);
    QString text(const QString& outlet) const;
    void enable(const QString& outlet, bool enabled);
    void animate(const QString& outlet, bool animate);
    void setImage(const QString& outlet, const QImage& image);
    void focus(const QString& outlet);
    bool isChecked(const QString& outlet) const;

    // Every text the sheet shows in an alert or a message view, or logs, leaves out the session's secrets:
    // those the connector knows (password, codes, tokens) and those typed in the sheet's password and
    // code fields that the connector has not been given yet.
    QString masked(const QString& text) const;
    // `closed` (when set) runs once the user has closed the alert, while the connection it was shown in
    // still goes on.
    void showAlert(const QString& title, const QString& text, bool beep, std::function<void()> closed = {});
    void setMessage(const QString& outlet, const QString& text);
    void setRichMessage(const QString& outlet, const QString& html);
    // The status pictures of the result panes: a ring while the exchange runs, a tick when it is over.
    static QImage statusImage(bool final);
    // The picture of a step that ended without what was asked (a file the bank did not take).
    static QImage refusedImage();

private:
    ZVNConnectionPaneState::Sizing sizing() const;

    QObject& owner_;
    Turns turns_;
    ZVNConnectionSheetView* view_ = nullptr;
    ZVNConnector* connector_ = nullptr;
    ZVNConnectionPaneState paneState_;
    std::atomic<quint64> number_{1};
    int droppedLate_ = 0;
    int refused_ = 0;
    bool balancesOnly_ = false;
};
