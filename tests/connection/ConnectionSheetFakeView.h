// A connection sheet window for the controller's tests: it keeps every control's state by outlet name,
// the pane and sheet height shown, the alerts, and answers the key-check and choice sheets when told.
#pragma once

#include "connection/sheet/ZVNConnectionSheetView.h"

#include <QHash>
#include <QSet>

namespace zvtest {

class ConnectionSheetFakeView : public ZVNConnectionSheetView
{
public:
    struct Alert
    {
        QString title, text;
        bool beep = false;
        std::function<void()> closed; // run once by closeAlerts()
    };

    QString pane;
    QStringList panesShown;
    QHash<QString, QString> tabItems;
    QList<double> heights;
    double frameExtra = 0;
    QHash<QString, bool> enabled, visible, checked, animating;
    QHash<QString, QString> texts;
    QSet<QString> richTexts; // outlets whose text was set as rich text
    QHash<QString, QList<QStringList>> tables;
    QHash<QString, int> selectedRows;
    QHash<QString, QList<int>> titleRows;
    QSet<QString> missing; // outlets the window lacks
    QList<Alert> alerts;
    std::function<void(int)> dongleDone;
    std::function<void(int)> choiceDone;
    QStringList choiceTitles;
    int endedWith = -1;

    void showPane(const QString& identifier) override
    {
        pane = identifier;
        panesShown.append(identifier);
    }
    void showTabItem(const QString& tabView, const QString& item) override { tabItems[tabView] = item; }
    void resizeSheetToHeight(double height) override { heights.append(height); }
    double frameExtraHeight() const override { return frameExtra; }
    bool hasControl(const QString& outlet) const override { return !missing.contains(outlet); }
    void setControlEnabled(const QString& outlet, bool value) override { enabled[outlet] = value; }
    bool isControlEnabled(const QString& outlet) const override { return enabled.value(outlet, true); }
    void setControlVisible(const QString& outlet, bool value) override { visible[outlet] = value; }
    bool isControlVisible(const QString& outlet) const override { return visible.value(outlet, true); }
    void setControlChecked(const QString& outlet, bool value) override { checked[outlet] = value; }
    bool isControlChecked(const QString& outlet) const override { return checked.value(outlet, false); }
    void setControlText(const QString& outlet, const QString& text) override { texts[outlet] = text; }
    QString controlText(const QString& outlet) const override { return texts.value(outlet); }
    void setControlRichText(const QString& outlet, const QString& html) override
    {
        texts[outlet] = html;
        richTexts.insert(outlet);
    }
    void animateProgress(const QString& outlet, bool value) override { animating[outlet] = value; }
    void setImage(const QString&, const QImage&) override {}
    void focusControl(const QString&) override {}
    void setTableRows(const QString& outlet, const QList<QStringList>& rows) override { tables[outlet] = rows; }
    int selectedTableRow(const QString& outlet) const override { return selectedRows.value(outlet, -1); }
    void setTableTitleRows(const QString& outlet, const QList<int>& rows) override { titleRows[outlet] = rows; }
    void showAlertThen(const QString& title, const QString& text, bool beep,
                       std::function<void()> closed) override
    {
        alerts.append({title, text, beep, std::move(closed)});
    }
    // The user closes every alert shown so far, oldest first.
    void closeAlerts()
    {
        for (int i = 0; i < alerts.size(); ++i)
            if (auto closed = std::exchange(alerts[i].closed, nullptr))
                closed();
    }
    void showDongleSheet(const QString& text, std::function<void(int)> done) override
    {
        texts[QStringLiteral("checkDongleSheetMessageField")] = text;
        dongleDone = std::move(done);
    }
    void endDongleSheet(int code) override
    {
        if (auto done = std::exchange(dongleDone, nullptr))
            done(code);
    }
    void showChoiceSheet(const QStringList& titles, int, std::function<void(int)> done) override
    {
        choiceTitles = titles;
        choiceDone = std::move(done);
    }
    void endSheet(int code) override
    {
        endedWith = code;
        pane.clear();
    }
};

} // namespace zvtest
