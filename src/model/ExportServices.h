// What own accounts, orders and payment files ask of the application, which lives higher up: the current
// binder's data, the drawer and export preferences, the bank log and the last date stamp, the refresh of the
// button bars, the accounting export, the print controller and the e-documents manager. The application
// installs its services at start-up; until then (and in tests that install nothing) the answers are those
// of an application without a binder: nothing is logged, refreshed, printed or exported.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>

class BinderData;
class MyAccount;
class Payment;

class ExportServices
{
public:
    virtual ~ExportServices() = default;

    // Every answer is the application's (none has a default that would hide a missing one); the default
    // services of current() answer as an application without a binder.
    // The data root of the current binder, or null without one (not owned).
    virtual BinderData* currentBinderData() const = 0;
    // Whether order titles show the order number.
    virtual bool wantsOrderNumbersShownInDrawer() const = 0;
    // Remembers the date stamp of the last payment file made.
    virtual void setLastDTADateStamp(const QString& stamp) const = 0;
    // Adds an entry to the bank log (31: a payment file written; 6: a payment file not written).
    virtual void logBankMessageOfTypeForBank(const QString& message, int type, const QString& bank) const = 0;
    // Rebuilds the main window's data sources and updates its interface. Called on the main thread.
    virtual void updateButtonBars() const = 0;
    // Hands finished payments to the accounting export when it exports automatically with the current
    // binder's accounting program.
    virtual void exportAccountingData(const QList<std::shared_ptr<Payment>>& payments) const = 0;
    // Whether dragged e-documents can be filed for the account.
    virtual bool acceptsDraggedEDocuments(const MyAccount& account) const = 0;
    // Writes the payments as a multi-line PDF list with the title to the path.
    virtual bool writePaymentsAsPdf(const QList<std::shared_ptr<Payment>>& payments,
                                    const QString& documentsName, const QString& title, const QString& path,
                                    QString* error) const = 0;
    // The same list as the bytes of a PDF document, for the preview windows; empty, with the reason, when
    // it cannot be made.
    virtual QByteArray paymentsAsPdfDocument(const QList<std::shared_ptr<Payment>>& payments,
                                             const QString& documentsName, const QString& title,
                                             QString* error) const = 0;
    // Tells file browsers that a file changed.
    virtual void noteFileSystemChanged(const QString& path) const = 0;

    // The installed services, or the default ones of an application without a binder.
    static const ExportServices& current();
    // Installs the services (not owned; they must outlive their use). Null restores the default.
    static void install(const ExportServices* services);
};
