// The pain.001 upload settings below the orders list: batch booking or not, express handling and the kind
// of debit advice for the selected order, kept in the preferences per own IBAN and written into the order.
// Four groups of controls (Manual, ManualAdvice, Automatic, AutomaticAdvice) show the same choice; the
// truth is the preferences and the order, the buttons follow them. The advice type handed to the order is
// always the one the buttons show: a stored type the current batch booking does not offer becomes that
// booking's default (CWD with batch booking, SIA without, CND for salaries).
//
// Main thread.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>

class ZVNAppsPreferences;
class ZVNConnectionSheetView;

class ZVNUploadSettings
{
public:
    static inline const QStringList groups = {QStringLiteral("Manual"), QStringLiteral("ManualAdvice"),
                                              QStringLiteral("Automatic"),
                                              QStringLiteral("AutomaticAdvice")};

    ZVNUploadSettings(ZVNConnectionSheetView& view, ZVNAppsPreferences* preferences);

    // The selected order's summary ("myIBAN", "hasSalary"); empty without selection.
    std::function<QVariantMap()> selectedOrdersSummary;
    // Stores type and batch-booking flag in the selected order.
    std::function<void(int adviceType, bool batchBooking)> writeToSelectedOrder;
    std::function<void(bool express)> flagExpress;

    static QString adviceButton(const QString& code, const QString& group, const QString& item);
    static int adviceTypeForButton(const QString& outlet);

    void setupUI();
    void setupPain001SettingsInInterface() { synchronizePain001AdvicesInterface(0); }
    void synchronizePain001AdvicesInterface(int adviceType);
    void enableBatchBooking(bool enabled);
    void selectWantsBatchBookingRadioButton(bool wants);
    bool wantsPain001BatchBookingFromInterface() const;
    void checkWantsExpressHandlingCheckBox(bool checked);
    bool wantsPain001ExpressHandlingFromInterface() const;
    void selectPain001AdviceType(int adviceType);
    int pain001AdviceTypeFromInterface() const;

    // Actions of the controls, by the clicked control's outlet.
    void changeWantsExpressHandling(bool checked);
    void storeWantsBatchBooking(const QString& outlet);
    void storePain001AdviceType(const QString& outlet);

private:
    ZVNConnectionSheetView& view_;
    ZVNAppsPreferences* preferences_;
};
