// The reader of one PostFinance e-banking answer: a plain-text document in which each value stands on the
// lines between "BEGIN_<tag>" and "END_<tag>"; blocks nest (a file entry holds its fields), and a
// downloaded file travels inside the answer between "BEGIN_FILE" and "END_FILE".
//
// One reader per answer: made from the answer's bytes and its type, read once (parse()), asked for its
// values, dropped. Reading never stops at malformed text: unknown tags, missing closing lines or stray text
// give fewer values. parse() fails only for a download without a file, an upload answer without a DATA
// block, and an unknown answer type. The reader writes no file; what it reports to the error log is the
// answer's size and which marker was missing, never the answer's text (it carries the session).
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVariantList>
#include <QVariantMap>

#include <functional>

class PFResponseParser
{
public:
    // The answer types.
    static QString authRequestResponse() { return QStringLiteral("authRequestResponse"); }
    static QString currentFileDownloadReceiptResponse() { return QStringLiteral("currentFileDownloadReceiptResponse"); }
    static QString loginRequestResponse() { return QStringLiteral("loginRequestResponse"); }
    static QString mt940GetFilesListResponse() { return QStringLiteral("mt940GetFilesListResponse"); }
    static QString mt940DownloadFileResponse() { return QStringLiteral("mt940DownloadFileResponse"); }
    static QString dtaUploadFileResponse() { return QStringLiteral("dtaUploadFileResponse"); }
    static QString eBillGetFileListResponse() { return QStringLiteral("eBillGetFileListResponse"); }
    static QString eBillDownloadFileResponse() { return QStringLiteral("eBillDownloadFileResponse"); }

    // For a download the bytes are kept as they are (the file is cut out of them); every other answer is
    // decoded as UTF-8 (bytes that are not UTF-8 give no text, so no values).
    PFResponseParser(const QByteArray& data, const QString& responseType);

    // Reads the answer by its type; may be called again and rebuilds the same values.
    bool parse();

    // --- Tag tables (built once, shared)
    static const QStringList& allTags();     // the 35 known tags
    static const QStringList& allFullTags(); // "BEGIN_" before each, then "END_" before each
    static const QStringList& flatTags();
    static const QStringList& loginTags();
    static const QStringList& fileListTags();
    static const QStringList& eBillTags();
    static const QStringList& eBillsInfosTags();
    // EBILL_ACCOUNT, BILLER or FILE.
    static bool isTagInArray(QStringView tag);

    // --- Lines
    static bool isOpeningTag(QStringView line);
    static bool isClosingTag(QStringView line);
    static bool isTag(QStringView line);
    // The tag of a line: after "BEGIN_" from the seventh character on, after "END_" from the fifth on;
    // null for a line with neither marker.
    static QString tagInLine(QStringView line);
    // The text split at every line-break character, each composed line ("123END_NBR_OF_FILES") cut in two
    // at the first full tag of allFullTags() it holds.
    static QStringList linesInString(const QString& text);

    // --- Values
    // ERROR_NUMB as a number; -1 without ERROR_NUMB, 0 for a text that is no number.
    qint64 errorCode() const;
    QString errorMessage() const;
    QString challenge() const;
    QString temporarySessionID() const;
    QString sessionID() const;
    QString fidoKey() const;
    // LAST_LOGIN of exactly 14 characters "yyyyMMddHHmmss" to the minute, local time; invalid otherwise.
    QDateTime lastLogin() const;
    static QDateTime lastLoginFromString(const QString& text);
    // The file entries of a list, each keyed by the file-list tags; empty when absent.
    QVariantList filesToDownload() const;
    // The bytes of a downloaded file; null when none.
    QByteArray fileData() const;
    bool dtaFileUploadedOK() const;
    // NBR_OF_FILES as a number; 0 when absent.
    qint64 numberOfFiles() const;
    QVariantList eBillAccounts() const;
    QVariantList billers() const;
    QVariantList eBillsInfos() const;
    QVariantMap eBillAsDictionary() const;
    QString responseType() const { return responseType_; }
    qint64 fileType() const { return fileType_; }
    void setFileType(qint64 type) { fileType_ = type; }
    const QVariantMap& parsedDictionary() const { return parsedDictionary_; }
    // The local zone's offset from GMT: "+" or "-", then hours and minutes of two digits each.
    static QString timeZone();

    // --- Reading steps (parse() chooses one)
    bool parseStandardResponses();
    bool parseLoginRequestResponse();
    bool parseFileListResponse();
    bool parseFileDownloadResponse();
    bool parseDTAUploadResponse();
    bool parseEBillListResponse();
    bool parseEBillFileResponse();
    // Cuts the file out of the download's bytes; the rest becomes the text to read. Null when the answer
    // holds no file between "BEGIN_FILE" and the last "END_FILE".
    QByteArray extractedFileDownloadData();

private:
    // The lines of the text to read, split once per parse.
    const QStringList& lines();
    // The walk shared by the login, e-bill list and e-bill file answers: a closing line of a value tag sets
    // the record's value to the latest text line (when there has been one); a closing line of a record tag
    // hands the record to `closed` and empties it. The record as the walk ends.
    static QVariantMap walkRecords(const QStringList& lines, const QStringList& valueTags,
                                   const QStringList& recordTags,
                                   const std::function<void(const QString&, const QVariantMap&)>& closed);

    QByteArray dataToParse_;
    QString stringToParse_;
    QVariantMap parsedDictionary_;
    QString responseType_;
    qint64 fileType_ = 0;
    QStringList lines_;
    bool linesMade_ = false;
};
