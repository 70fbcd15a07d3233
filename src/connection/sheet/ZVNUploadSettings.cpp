/*
 * Turns clicks on the batch booking, express and debit advice buttons into stored preferences and
 * order settings, and sets the buttons from them again. A click on booking or advice reads the
 * buttons, stores the choice under the order's IBAN and then synchronizes: the type is fitted to
 * the booking, the advice tabs switch, and type and booking go to the order. Express handling
 * skips that path and goes straight to its callback. Controls are reached through the view by
 * names put together here, so those names must match the ones the widgets carry.
 */
#include "connection/sheet/ZVNUploadSettings.h"

#include "connection/sheet/ZVNConnectionSheetView.h"
#include "preferences/ZVNAppsPreferences.h"

namespace {

// One advice tab: its item name, the suffix its buttons carry in their outlet names, and the codes
// it offers. The suffix keeps equal codes apart, as NOA occurs in all three items.
struct AdviceItemButtons
{
    const char* item;
    const char* suffix;
    QStringList codes;
};

const QList<AdviceItemButtons>& uploadAdviceItems()
{
    static const QList<AdviceItemButtons> items = {
        {"batch_yes", "BBT", {QStringLiteral("NOA"), QStringLiteral("CND"), QStringLiteral("CWD")}},
        {"batch_no", "BBF", {QStringLiteral("NOA"), QStringLiteral("SIA")}},
        {"salary", "BBTS", {QStringLiteral("NOA"), QStringLiteral("CND")}},
    };
    return items;
}

const QStringList uploadAdviceGroups = {QStringLiteral("ManualAdvice"), QStringLiteral("AutomaticAdvice")};

// Types outside 3 to 6 give an empty code, which selectPain001AdviceType takes as no choice.
QString uploadAdviceCode(int type)
{
    switch (type) {
    case 3: return QStringLiteral("NOA");
    case 4: return QStringLiteral("SIA");
    case 5: return QStringLiteral("CND");
    case 6: return QStringLiteral("CWD");
    default: return QString();
    }
}

QString uploadAdviceTabView(const QString& group)
{
    return group == QLatin1String("ManualAdvice") ? QStringLiteral("adviceTypesManualTabView")
                                                  : QStringLiteral("adviceTypesAutomaticTabView");
}

} // namespace

ZVNUploadSettings::ZVNUploadSettings(ZVNConnectionSheetView& view, ZVNAppsPreferences* preferences)
    : view_(view), preferences_(preferences)
{
}

// CND, ManualAdvice and salary give adviceTypeRadioButton_CND_ManualAdviceBBTS. An unknown item
// gives an empty name.
QString ZVNUploadSettings::adviceButton(const QString& code, const QString& group, const QString& item)
{
    for (const auto& buttons : uploadAdviceItems())
        if (item == QLatin1String(buttons.item))
            return QStringLiteral("adviceTypeRadioButton_%1_%2%3").arg(code, group, QLatin1String(buttons.suffix));
    return QString();
}

// Reads the code from the middle of three parts: adviceTypeRadioButton_SIA_AutomaticAdviceBBF
// gives 4. A name of another shape or with an unknown code gives 0. No part may contain an
// underscore, or the split yields more than three.
int ZVNUploadSettings::adviceTypeForButton(const QString& outlet)
{
    const QStringList parts = outlet.split(QLatin1Char('_'));
    if (parts.size() != 3 || parts.first() != QLatin1String("adviceTypeRadioButton"))
        return 0;
    for (int type = 3; type <= 6; ++type)
        if (parts.at(1) == uploadAdviceCode(type))
            return type;
    return 0;
}

void ZVNUploadSettings::setupUI()
{
    selectWantsBatchBookingRadioButton(false);
    checkWantsExpressHandlingCheckBox(false);
}

void ZVNUploadSettings::enableBatchBooking(bool enabled)
{
    for (const QString& group : groups) {
        view_.setControlEnabled(QStringLiteral("batchBookingRadioButtonTrue") + group, enabled);
        view_.setControlEnabled(QStringLiteral("batchBookingRadioButtonFalse") + group, enabled);
    }
}

void ZVNUploadSettings::selectWantsBatchBookingRadioButton(bool wants)
{
    for (const QString& group : groups) {
        view_.setControlChecked(QStringLiteral("batchBookingRadioButtonTrue") + group, wants);
        // Qt ignores unchecking the checked button of an exclusive group, so turning the booking
        // off takes effect here, when checking the False button releases the True one.
        view_.setControlChecked(QStringLiteral("batchBookingRadioButtonFalse") + group, !wants);
    }
}

// The groups are set together, so the first one the view has can answer for the rest; with none of
// them the answer is false.
bool ZVNUploadSettings::wantsPain001BatchBookingFromInterface() const
{
    for (const char* group : {"ManualAdvice", "Manual", "AutomaticAdvice", "Automatic"}) {
        const QString outlet = QStringLiteral("batchBookingRadioButtonTrue") + QLatin1String(group);
        if (view_.hasControl(outlet))
            return view_.isControlChecked(outlet);
    }
    return false;
}

void ZVNUploadSettings::checkWantsExpressHandlingCheckBox(bool checked)
{
    for (const QString& group : groups)
        view_.setControlChecked(QStringLiteral("expressCheckBox") + group, checked);
}

bool ZVNUploadSettings::wantsPain001ExpressHandlingFromInterface() const
{
    // A click on one express box is carried to all four by changeWantsExpressHandling, so the
    // Manual box speaks for them.
    return view_.isControlChecked(QStringLiteral("expressCheckBoxManual"));
}

// Checks the code in the hidden tabs too: type 3 checks NOA in three items of two groups, six
// buttons. This lets pain001AdviceTypeFromInterface ask a tab that is not on show.
void ZVNUploadSettings::selectPain001AdviceType(int adviceType)
{
    const QString chosen = uploadAdviceCode(adviceType);
    for (const QString& group : uploadAdviceGroups)
        for (const auto& item : uploadAdviceItems())
            for (const QString& code : item.codes)
                view_.setControlChecked(adviceButton(code, group, QLatin1String(item.item)),
                                        !chosen.isEmpty() && code == chosen);
}

// Returns 0 unless the view has all seven advice buttons of the ManualAdvice group, so a partly
// built view is not mistaken for a choice.
int ZVNUploadSettings::pain001AdviceTypeFromInterface() const
{
    const QString group = QStringLiteral("ManualAdvice");
    for (const auto& item : uploadAdviceItems())
        for (const QString& code : item.codes)
            if (!view_.hasControl(adviceButton(code, group, QLatin1String(item.item))))
                return 0;
    auto on = [&](const char* code, const char* item) {
        return view_.isControlChecked(adviceButton(QLatin1String(code), group, QLatin1String(item)));
    };
    const QVariantMap summary = selectedOrdersSummary ? selectedOrdersSummary() : QVariantMap();
    if (summary.value(QStringLiteral("hasSalary")).toBool())
        return on("NOA", "salary") ? 3 : 5;
    // Right after the user switched the batch booking, the buttons of the previous setting tell the choice.
    if (view_.isControlChecked(QStringLiteral("batchBookingRadioButtonTrueManualAdvice")))
        return on("NOA", "batch_no") ? 3 : 4;
    if (on("NOA", "batch_yes"))
        return 3;
    return on("CND", "batch_yes") ? 5 : 6;
}

// An adviceType of 0 means the one stored for the order's IBAN; another value is a choice just
// made, which is only fitted to the booking. Without a selected order nothing changes.
void ZVNUploadSettings::synchronizePain001AdvicesInterface(int adviceType)
{
    const QVariantMap summary = selectedOrdersSummary ? selectedOrdersSummary() : QVariantMap();
    if (summary.isEmpty())
        return;
    const bool salary = summary.value(QStringLiteral("hasSalary")).toBool();
    const QString iban = summary.value(QStringLiteral("myIBAN")).toString();
    int type = adviceType;
    bool storedDefaults = false;
    if (adviceType == 0 && !iban.isEmpty() && preferences_) {
        type = preferences_->pain001AdviceTypeForIban(iban);
        // Nothing is stored for this IBAN yet: batch booking with type 6 becomes its setting and
        // is used at once.
        if (type == 0) {
            preferences_->setWantsBatchBookingForIban(true, iban);
            preferences_->setPain001AdviceTypeForIban(6, iban);
            type = 6;
            storedDefaults = true;
        }
    }
    bool batchBooking = true;
    // A salary order fixes the booking to batch, so its buttons are locked, and a type other than
    // 3 becomes 5.
    if (salary) {
        selectWantsBatchBookingRadioButton(true);
        enableBatchBooking(false);
        for (const QString& group : uploadAdviceGroups)
            view_.showTabItem(uploadAdviceTabView(group), QStringLiteral("salary"));
        type = type == 3 ? 3 : 5;
    } else {
        if (storedDefaults)
            batchBooking = true; // the defaults just stored, not the buttons of the previous order
        else if (adviceType != 0)
            batchBooking = wantsPain001BatchBookingFromInterface();
        else
            batchBooking = !iban.isEmpty() && preferences_ && preferences_->wantsBatchBookingForIban(iban);
        // The order shown before may have been a salary, which left these buttons disabled.
        enableBatchBooking(true);
        selectWantsBatchBookingRadioButton(batchBooking);
        const QString item = batchBooking ? QStringLiteral("batch_yes") : QStringLiteral("batch_no");
        for (const QString& group : uploadAdviceGroups)
            view_.showTabItem(uploadAdviceTabView(group), item);
        // A type the booking does not offer falls back to its default: 4 becomes 6 with batch
        // booking, and 5 becomes 4 without.
        if (batchBooking)
            type = (type == 3 || type == 5) ? type : 6;
        else
            type = type == 3 ? 3 : 4;
    }
    selectPain001AdviceType(type);
    if (writeToSelectedOrder)
        writeToSelectedOrder(type, batchBooking);
}

void ZVNUploadSettings::changeWantsExpressHandling(bool checked)
{
    checkWantsExpressHandlingCheckBox(checked);
    if (flagExpress)
        flagExpress(checked);
}

// The type is read before the booking buttons are set in all groups, since the answer depends on
// them. NOA suits both bookings and stays; another type becomes 6 with batch booking or 4 without.
// The buttons must be set before synchronizing, which reads the booking back from them for a
// nonzero type.
void ZVNUploadSettings::storeWantsBatchBooking(const QString& outlet)
{
    const int previous = pain001AdviceTypeFromInterface();
    const bool wants = outlet.startsWith(QLatin1String("batchBookingRadioButtonTrue"));
    const int type = previous == 3 ? 3 : (wants ? 6 : 4);
    selectWantsBatchBookingRadioButton(wants);
    const QString iban =
        selectedOrdersSummary ? selectedOrdersSummary().value(QStringLiteral("myIBAN")).toString() : QString();
    if (!iban.isEmpty() && preferences_) {
        preferences_->setWantsBatchBookingForIban(wants, iban);
        preferences_->setPain001AdviceTypeForIban(type, iban);
    }
    synchronizePain001AdvicesInterface(type);
}

void ZVNUploadSettings::storePain001AdviceType(const QString& outlet)
{
    const int type = adviceTypeForButton(outlet);
    const QString iban =
        selectedOrdersSummary ? selectedOrdersSummary().value(QStringLiteral("myIBAN")).toString() : QString();
    bool wants = false;
    if (type != 0) {
        wants = wantsPain001BatchBookingFromInterface();
        if (!iban.isEmpty() && preferences_)
            preferences_->setWantsBatchBookingForIban(wants, iban);
    } else {
        wants = !iban.isEmpty() && preferences_ && preferences_->wantsBatchBookingForIban(iban);
    }
    if (!iban.isEmpty() && preferences_)
        preferences_->setPain001AdviceTypeForIban(type, iban);
    synchronizePain001AdvicesInterface(type);
}
