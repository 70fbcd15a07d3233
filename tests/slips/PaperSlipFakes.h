// Stand-ins around the older paper slips' forms: sheets and alerts that wait for the test's answer, and a
// text view that also keeps the pop-ups' items and which controls the form disabled.
#pragma once

#include "SlipControllerFakes.h"
#include "slips/SlipControllerCorrections.h"

#include <QSet>

namespace slipfakes {

class SheetsThatWait : public SlipControllerCorrections
{
public:
    void raiseCorrectionSheet(ZVNFormatterCorrectionController::Kind kind, const QString& text,
                              const QString& postAccount, bool gip, Completion completion) override
    {
        kinds << int(kind);
        shownText = text;
        shownAccount = postAccount;
        gipMessage = gip;
        pending = std::move(completion);
    }
    // Alerts end at once (their button is not looked at).
    void raiseAlert(const QString& key, std::function<void()> ended) override
    {
        alerts << key;
        if (ended)
            ended();
    }
    // The clearing search stays up until the test answers it.
    void openClearingSearch(ZVNClearingSearch& search, std::function<void(bool)> ended) override
    {
        ++searchesOpened;
        openSearch = &search;
        searchEnded = std::move(ended);
    }
    QList<int> kinds;
    int searchesOpened = 0;
    ZVNClearingSearch* openSearch = nullptr;
    std::function<void(bool)> searchEnded;
    QString shownText;
    QString shownAccount;
    bool gipMessage = false;
    Completion pending;
    QStringList alerts;
};

class PopupTextView : public TextView
{
public:
    using TextView::TextView;
    void setPopupItems(int tag, const QString& title, const QStringList& titles) override
    {
        popupItems.insert(tag, title.isNull() ? titles : QStringList{title} + titles);
    }
    void setFieldEnabled(int tag, bool enabled) override
    {
        if (enabled)
            disabled.remove(tag);
        else
            disabled.insert(tag);
    }
    void setFieldHidden(int tag, bool hide) override
    {
        if (hide)
            hidden.insert(tag);
        else
            hidden.remove(tag);
    }
    void setTabOrder(const QList<int>& tags) override { tabOrder = tags; }
    void setTownChoicesForTag(int tag, const QStringList& choices) override
    {
        townsForTag.insert(tag, choices);
        TextView::setTownChoicesForTag(tag, choices);
    }
    void setClearingPreviousValue(const QString& text) override { clearingPrevious = text; }
    bool isTicked(int tag) const
    {
        const QString shown = texts.value(tag);
        return shown == QLatin1String("true") || shown == QLatin1String("1");
    }
    // The user picks an item of a pop-up (or ticks a box: "1" / "0").
    bool choose(int tag, const QString& title) { return type(tag, title); }

    QHash<int, QStringList> popupItems;
    QSet<int> disabled;
    QSet<int> hidden;
    QList<int> tabOrder;
    QHash<int, QStringList> townsForTag;
    QString clearingPrevious;
};

// A form of a kind over one payment of its kind, wired as the slip container wires it, with sheets that
// wait for the test's answer; the form is shown once the test has set up the payment (show()).
template <class Form, class Kind> struct PaperSlip
{
    PaperSlip() : list(Entry::create<Kind>()), view(form)
    {
        form.init();
        form.setHost(&host);
        form.setServices(&host);
        form.setCorrections(&sheets);
        form.setCurrentPaymentsDataSource(&list, &list);
        form.setDonePaymentsDataSource(&list, &list);
        form.setView(&view);
        form.awakeFromNib();
        form.setupPopup();
    }
    void show()
    {
        form.updateFields();
        list.writes.clear();
    }
    Kind& payment() const { return static_cast<Kind&>(*list.payment); }
    QString value(const QString& key) const { return list.payment->valueForKey(key).toString(); }

    Form form;
    OnePaymentList list;
    RecordingHost host;
    PopupTextView view;
    SheetsThatWait sheets;
};

} // namespace slipfakes
