// Domestic payments from a tab-separated list ("ovzvvpcc"): one payment per line, a red-slip payment when
// the beneficiary account is a postal account, else a domestic bank payment whose bank comes from the
// bank directory when the line leaves it out.
#pragma once

#include "ZVNPaymentsImporter.h"
#include "model/Payment.h"

#include <QDateTime>
#include <QString>

class ZVNVPCCImport
{
public:
    explicit ZVNVPCCImport(const QString& path);

    // The payments of the file, read at the first call only.
    const PaymentList& payments();
    const QString& file() const { return file_; }
    // Why the file gave nothing, and its text (the system's reason for an unreadable file). None and empty
    // after a good read.
    enum class Failure { None, NotAFile, TooLarge, Unreadable, NotUTF8 };
    Failure failure() const { return failure_; }
    const QString& error() const { return error_; }
    const QList<ZVNPaymentsImporter::LeftOutLine>& leftOutLines() const { return leftOutLines_; }
    int dataLinesCount() const { return dataLines_; }

    // A "dd.MM.yyyy" date (day and month may have one digit, the year needs four); invalid otherwise.
    static QDateTime dateWithString(const QString& text);
    // The payments of the text itself (tests, and files already read).
    void parseText(const QString& text);

    static constexpr qint64 maximumFileSize = ZVNPaymentsImporter::maximumListFileSize;

private:
    void parse();

    QString file_;
    PaymentList payments_;
    QString error_;
    Failure failure_ = Failure::None;
    QList<ZVNPaymentsImporter::LeftOutLine> leftOutLines_;
    int dataLines_ = 0;
    bool parsed_ = false;
};
