/*
 * Keeps one graph data object for a slip and builds it when the view first asks for it.
 * Notifications either drop that object or only reset its contents, and both end in graphChanged,
 * on which a view can ask again. The host supplies the binder and the choices, and the controller
 * passes itself to the graph data as the source of year, currency and element.
 */
#include "panes/ui/SlipControllerGraph4.h"

#include "platform/NotificationCenter.h"

#include <QThread>

SlipControllerGraph4::Host::~Host() = default;

SlipControllerGraph4::SlipControllerGraph4(const QString& identifier, QObject* parent)
    : AbstractSC(parent), identifier_(identifier)
{
    auto& center = NotificationCenter::defaultCenter();
    // The binder's payments or the archives' choices changed: fresh data at the next drawing.
    const auto reset = [this](const Notification&) {
        // Queued, so the reset runs later in this object's thread and not inside the notification;
        // Qt discards the call if the object is deleted first.
        QMetaObject::invokeMethod(this, [this] { resetAllGraphData(); }, Qt::QueuedConnection);
    };
    center.addObserver(QStringLiteral("ZVNGraphDataShouldBeResetNotification"), nullptr, this, reset);
    center.addObserver(QStringLiteral("ZVNGraphDataShouldBeUpdatedNotification"), nullptr, this, reset);
    center.addObserver(QStringLiteral("ZVNGraphDataShouldBeRedrawnNotification"), nullptr, this,
                       [this](const Notification&) {
                           QMetaObject::invokeMethod(
                               this,
                               [this] {
                                   // A redraw keeps the object and resets only its contents,
                                   // unlike the two notifications above.
                                   if (graphData_)
                                       graphData_->resetGraphData();
                                   emit graphChanged();
                               },
                               Qt::QueuedConnection);
                       });
}

SlipControllerGraph4::~SlipControllerGraph4()
{
    NotificationCenter::defaultCenter().removeObserver(this);
}

bool SlipControllerGraph4::isGraphSlipIdentifier(const QString& identifier)
{
    return identifier.startsWith(QLatin1String("GraphFor"));
}

void SlipControllerGraph4::setGraphHost(Host* host)
{
    host_ = host;
    // The graph took its rates from the previous host, so it is dropped even if both hosts serve
    // the same binder.
    resetAllGraphData();
}

void SlipControllerGraph4::updateFields()
{
    emit graphChanged();
}

ZVNGraphData* SlipControllerGraph4::graphData()
{
    const ZVNData* data = host_ ? host_->zvnData() : nullptr;
    // A different binder, or none, makes the kept graph stale; comparing pointers catches this
    // without a notification.
    if (data != dataOfGraph_) {
        graphData_.reset();
        dataOfGraph_ = data;
    }
    if (!data)
        return nullptr;
    if (!graphData_) {
        const std::optional<ZVNGraphData::Type> type = ZVNGraphData::typeForGraphSlipIdentifier(identifier_);
        if (!type)
            return nullptr;
        graphData_ = std::make_unique<ZVNGraphData>(*type, *data, *this, host_->exchangeRates());
    }
    return graphData_.get();
}

void SlipControllerGraph4::resetAllGraphData()
{
    graphData_.reset();
    emit graphChanged();
}

QString SlipControllerGraph4::currentYear() const
{
    return host_ ? host_->selectedYear() : QStringLiteral("all");
}

QString SlipControllerGraph4::currentCurrency() const
{
    return host_ ? host_->selectedCurrency() : QStringLiteral("all");
}

QString SlipControllerGraph4::currentElement() const
{
    return host_ ? host_->currentElement() : QString();
}
