// The postal bank's XML notices (the AVIS documents of its packages) rendered as PDF, so that the
// e-documents store keeps them like every other bank document. The notice is read with the XML layer (no
// DTD, no entities, no network) and laid out in memory on A4 pages with 12-point margins: a heading of
// title, date, IBAN and reference, then the notice's segments in the order of the file, each element as its
// description (else its code) and its text, free texts as paragraphs, amounts with their currency. Every
// text of the file is laid out as plain text, never read as markup. Nothing is written to disk.
//
// Needs a QGuiApplication (fonts); main thread, like every text layout of the program.
#pragma once

#include <QByteArray>
#include <QString>

class ZVNXML2PDF
{
public:
    // The PDF of the notice in the file; empty, with the reason in `error`, when the file cannot be read,
    // is no notice or no PDF could be made.
    static QByteArray pdfDataFromXMLPath(const QString& path, QString* error = nullptr);
    // The same for the notice's bytes.
    static QByteArray pdfDataFromXMLData(const QByteArray& data, QString* error = nullptr);

    // A notice larger than this is refused unread (the bank's notices take a few kilobytes).
    static constexpr qint64 maximumNoticeBytes = qint64(16) * 1024 * 1024;
};
