// A message a bank delivers as text, rendered as a one-page A4 PDF so that it is stored and shown like
// every other e-document: the title in the bank advice title font, two empty lines, the body in the text
// font, both indented 50 points from either side. The texts are laid out as plain text (never read as
// markup); what does not fit on the page is cut at its foot.
#pragma once

#include <QByteArray>
#include <QString>

class ZVNBankAdviceAsPDF
{
public:
    // A null title or body leaves its part empty.
    ZVNBankAdviceAsPDF(const QString& title, const QString& body);
    const QByteArray& pdfData() const { return pdfData_; }

private:
    QByteArray pdfData_;
};
