// The child process of the file-size limit test: it starts as the application does (the same start-up
// step main() runs first), then saves a binder, as a new file when there is none yet, after adding
// payments to it. It prints "SAVED 1" or "SAVED 0 <reason>" and ends normally either way.
// Usage: app_file_size_child <binder path> <payments to add>
#include "app/ApplicationShell.h"
#include "binder/ZVNDocument.h"
#include "model/kinds/PaymentQR.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    if (!ApplicationShell::prepareStart(argc, argv))
        return 3;
    QCoreApplication app(argc, argv);
    const QString path = QString::fromLocal8Bit(argv[1]);
    const int payments = QByteArray(argv[2]).toInt();
    const bool exists = QFileInfo::exists(path);
    ZVNDocument document;
    QString error;
    if (exists && !document.readFromURL(path, &error)) {
        std::printf("READ 0 %s\n", qPrintable(error));
        return 4;
    }
    for (int i = 0; i < payments; ++i) {
        auto payment = Entry::create<PaymentQR>();
        payment->setBeneficiary(
            QStringLiteral("Beneficiary %1 with a name long enough to fill the file").arg(i));
        payment->setAmount(Decimal(1000 + i));
        payment->setOrderNumber(0);
        document.addPayment(payment);
    }
    const bool saved = exists ? document.saveWithWaitPanel(&error) : document.saveDocumentAs(path, &error);
    std::printf("SAVED %d %s\n", int(saved), qPrintable(error));
    std::fflush(stdout);
    return 0;
}
