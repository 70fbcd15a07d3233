// The instruction and end-to-end identifiers of the pain.001 transactions: "InstructionID" and
// "EndToEndID" followed by a time stamp (UTC, "yyyyMMddHHmmssSSS"). Statements are matched to payments by
// the end-to-end id, so no identifier may ever be handed out twice, not even by another run of the program.
//
// Each kind of identifier keeps its last stamp and draws strictly later ones (a later millisecond than the
// clock shows when the clock stands still or goes back). Across runs the stamps are kept apart by a lease
// written to a small state file: before it hands out a stamp past the lease, the generator records a new
// lease a few seconds ahead, and a new run (or a second process) starts after the last recorded lease.
// A stamp may therefore lie up to one lease ahead of the clock; it is an identifier, not a booking time.
//
// Used on one thread at a time (the export runs on the main thread).
#pragma once

#include <QString>
#include <functional>

class PaymentIdentifiers
{
public:
    using Clock = std::function<qint64()>; // milliseconds since the epoch

    // The process's generator, its lease kept in the application's support folder.
    static PaymentIdentifiers& sharedPaymentIdentifiers();
    static QString defaultStatePath();

    // A generator over a state file (a null path keeps the lease in memory only) and a clock.
    explicit PaymentIdentifiers(const QString& statePath, Clock clock = Clock());

    // "InstructionID" + stamp (30 characters) and "EndToEndID" + stamp (27 characters).
    QString newInstructionId();
    QString newEndToEndId();
    // "MsgID" + stamp (22 characters) and "PmtInfID" + stamp (25 characters), for the file's headers.
    QString newMsgId();
    QString newPmtInfId();

    // The stamp of a moment in milliseconds since the epoch.
    static QString stampForMSecs(qint64 msecs);

    // How far ahead of a stamp a lease is recorded.
    static constexpr qint64 leaseMSecs = 10000;

private:
    qint64 nextStamp(qint64& last);
    void loadLease();
    void extendLease(qint64 stamp);

    QString statePath_;
    Clock clock_;
    bool loaded_ = false;
    qint64 lease_ = 0;
    qint64 lastInstruction_ = 0;
    qint64 lastEndToEnd_ = 0;
    qint64 lastMsg_ = 0;
    qint64 lastPmtInf_ = 0;
};
