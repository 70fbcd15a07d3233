// What the UBS Pay import sheet drives: a folder goes in, the conversion runs on a worker thread, the debit
// accounts the tables lack are matched one by one (to a UBS Pay account, or to a new one named
// "UBSPay: <account>"), and the results are added to the binder on the main thread as one undo step.
//
// Lives on the main thread and belongs to its sheet; the converter is touched by the worker only while a
// conversion runs (busy() is true then), and by the main thread otherwise.
#pragma once

#include <QObject>
#include <QString>
#include <memory>

class UBSPayConverter;
class ZVNDocument;

class UBSPayImport : public QObject
{
    Q_OBJECT

public:
    explicit UBSPayImport(ZVNDocument& document, QObject* parent = nullptr);
    ~UBSPayImport() override;

    // A binder with done payments (orders) is refused: the import's orders would mix with its own.
    bool binderHoldsDonePayments() const;
    // Starts the conversion of the folder; false (and nothing started) while one runs.
    bool start(const QString& folder);
    bool busy() const { return busy_; }
    UBSPayConverter* converter() const { return converter_.get(); }

    // The account of the archive to match now, its place from 1 and how many there are ("2 / 3").
    QString accountToMatch() const;
    int matchPosition() const { return matchIndex_ + 1; }
    int matchCount() const;
    // Matches the current account to the UBS Pay account of that number, or to a new account named
    // "UBSPay: <account>"; after the last match the conversion runs again.
    bool mapCurrentKnown(const QString& upAccountNumber);
    void mapCurrentUnknown();

    // Adds the results to the binder as one undo step. False with the reason when the conversion is not
    // done or the binder holds done payments; nothing is added then.
    bool addResults(QString* error = nullptr);

signals:
    // The conversion ended: 1 done, 2 accounts to match (see accountToMatch), anything else a failure.
    void conversionFinished(int status);

private:
    void runConversion();
    void matched();

    ZVNDocument& document_;
    std::shared_ptr<UBSPayConverter> converter_;
    bool busy_ = false;
    int matchIndex_ = 0;
};
