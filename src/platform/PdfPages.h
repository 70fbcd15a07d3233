// The pages of a PDF as a document to change and write back: joining documents, appending and removing
// pages, turning a page, laying a one-page PDF over every page (a stamp), and writing the result so that
// the file on disk is either the old one or the new one whole.
//
// Files from outside are checked as PdfDocument checks them: larger than PdfDocument::maximumFileSize(),
// no PDF, broken or encrypted gives a null document with the reason. A document is not shared between
// threads.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>

class PdfPages
{
public:
    static std::unique_ptr<PdfPages> open(const QString& path, QString* error = nullptr);
    static std::unique_ptr<PdfPages> fromData(const QByteArray& data, QString* error = nullptr);
    // The pages of every file in order, as one document; null with the reason of the first file that
    // cannot be read, or for no file at all.
    static std::unique_ptr<PdfPages> join(const QStringList& paths, QString* error = nullptr);

    ~PdfPages();
    PdfPages(const PdfPages&) = delete;
    PdfPages& operator=(const PdfPages&) = delete;

    int pageCount() const;
    // Every page of `other` after the last page here; `other` may be this document (its pages appear
    // twice). `other` may be dropped afterwards.
    bool append(const PdfPages& other, QString* error = nullptr);
    // Removes the page (counted from 0); the only page of a document is kept, as a PDF needs one.
    bool removePage(int page, QString* error = nullptr);
    // The page's turn in degrees clockwise: 0, 90, 180 or 270.
    int rotation(int page) const;
    // Sets the page's turn; any multiple of 90 (negative ones too), else refused.
    bool setRotation(int page, int degrees, QString* error = nullptr);
    // Draws the first page of `overlay` over every page here, fitted into each page's media box (upright
    // as the page is shown, whatever its turn).
    bool overlay(const PdfPages& overlay, QString* error = nullptr);
    // The same on one page (counted from 0).
    bool overlay(const PdfPages& overlay, int page, QString* error);

    // The document as PDF bytes; empty, with the reason, when it cannot be written.
    QByteArray toData(QString* error = nullptr) const;
    // Writes the document to `path` through an atomic replace: a failure leaves what was there.
    bool write(const QString& path, QString* error = nullptr) const;

    // The last text of the document information's "Keywords" entry when that entry is an array; the empty
    // text otherwise or for bytes that cannot be read. Some writers store their keywords that way.
    static QString infoKeywordsArrayLastEntry(const QByteArray& data);

private:
    bool overlayPages(const PdfPages& overlay, int onlyPage, QString* error);

    struct Private;
    explicit PdfPages(std::unique_ptr<Private> d);
    std::unique_ptr<Private> d_;
};
