// What a payment file needs of the pain.001 writer, which lives higher up (the payment files folder): the
// XML text of a credit-transfer document named after the file, holding the payments. The writer installs
// itself at start-up; without one, no text can be made and files say so instead of writing anything.
#pragma once

#include <QList>
#include <QString>
#include <memory>

class Payment;

class Pain001WriterInterface
{
public:
    virtual ~Pain001WriterInterface() = default;

    // The document's text, or a null text with the reason in `error`. Payments the writer refuses are
    // described in `rejectedXMLString` when given.
    virtual QString xmlStringNamed(const QList<std::shared_ptr<Payment>>& payments, bool isValidating,
                                   const QString& name, QString* rejectedXMLString, QString* error) const = 0;

    // The installed writer, or null.
    static const Pain001WriterInterface* current();
    // Installs the writer (not owned; it must outlive its use). Null removes it.
    static void install(const Pain001WriterInterface* writer);
};
