// The common ground of the converters that turn one eBill shipment (an XML document with its PDF) into a
// payment or an e-document: reading the shipment, values by XPath, ISO dates, the bank of a clearing
// number, and a PDF rebuilt as page pictures. The shipment comes from outside: it is read without network
// access, entities or DTDs, within the XML reader's size limits. The format operations answer nothing
// here; a converter per shipment format overrides them.
#pragma once

#include "platform/XmlDocument.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <memory>
#include <optional>

class Entry;

class ZVNEBills2PaymentsConverter
{
public:
    ZVNEBills2PaymentsConverter() = default;
    ZVNEBills2PaymentsConverter(QString xmlString, QString shipmentID);
    virtual ~ZVNEBills2PaymentsConverter() = default;

    // Reads the shipment; false with a message the user can read when it is no XML.
    bool parse();
    // The text of the last node the expression finds; null when none.
    QString uniqueValueForXPath(const QString& xpath) const;
    // "2024-03-05" or "2024-03-05T10:00:00" as that day; invalid for a shorter text or an impossible date.
    static QDateTime dateInString(const QString& text);

    static QString bankNameForClearing(const QString& clearing);
    static QString bankZipForClearing(const QString& clearing);
    static QString bankCityForClearing(const QString& clearing);

    // The PDF again with each page a picture of the original page (drawn at 200 dpi onto a page of the
    // same size). Nothing for data that is no PDF, more than `maximumPages` pages, or a page that cannot
    // be drawn.
    static std::optional<QByteArray> fixedPDFData(const QByteArray& pdf);
    static constexpr int maximumPages = 200;
    static constexpr double fixedPdfDpi = 200.0;

    // What a converter per format answers; nothing here.
    virtual std::shared_ptr<Entry> eDocumentOrPaymentWithFoundBeneficiariesGetIsBill(bool* isBill);
    virtual QByteArray pdfData() const { return {}; }
    virtual QString transactionID() const { return {}; }
    virtual QString fileName() const { return {}; }
    QString pdfFileName() const { return fileName() + QStringLiteral(".pdf"); }
    QString xmlFileName() const { return fileName() + QStringLiteral(".xml"); }
    virtual bool isBill() const { return true; }

    const QString& xmlString() const { return xmlString_; }
    void setXmlString(const QString& text) { xmlString_ = text; }
    const std::optional<XmlDocument>& xmlDocument() const { return xmlDocument_; }
    void setXmlDocument(std::optional<XmlDocument> document) { xmlDocument_ = std::move(document); }
    const QString& errorMessage() const { return errorMessage_; }
    void setErrorMessage(const QString& message) { errorMessage_ = message; }
    const QString& shipmentID() const { return shipmentID_; }
    bool shouldFixPDF() const { return shouldFixPDF_; }

protected:
    bool shouldFixPDF_ = false;

private:
    QString xmlString_;
    std::optional<XmlDocument> xmlDocument_;
    QString errorMessage_;
    QString shipmentID_;
};
