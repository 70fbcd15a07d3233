// PostFinance notices that arrive as XML rendered to PDF for the e-documents store: the notice laid out in
// memory as plain text (a heading, then its segments in order) on A4 pages with 12-point margins. The XML
// is read without DTD, entities or network. Qt Gui only; main thread.
#pragma once

#include <QByteArray>
#include <QString>

class ZVNXML2PDF
{
public:
    // The PDF of the notice in the XML file; an empty array, with the reason in `error`, when the file
    // cannot be read or rendered.
    static QByteArray pdfDataFromXMLPath(const QString& path, QString* error = nullptr);
    // The same for the XML bytes themselves.
    static QByteArray pdfDataFromXMLData(const QByteArray& xml, QString* error = nullptr);
};
