// The answer of the UBS service to a statement request, read in one pass over its bytes without building a
// tree: where its sign-on answer and each statement (`STMTTRNRS`) lie, what account each names and whether
// it holds transactions or a ledger balance, and whether any status reports an error. Each statement file
// is then cut from the answer as the bank wrote it, so an answer of many accounts costs little more memory
// than its own bytes.
//
// The reading is strict: an answer that is not one well-formed XML document (a cut one, one with a DTD,
// text outside its root) is refused as a whole, since no statement of it can be trusted to be complete.
// Used by ZVNConnectorUBS on the main thread; no state beyond one answer.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

class UBSStatementsAnswer
{
public:
    struct Statement
    {
        qsizetype begin = 0; // the statement element, from its "<" to after its end tag
        qsizetype end = 0;
        QString account;               // ./STMTRS[1]/BANKACCTFROM[1]/ACCTID[1], entities decoded, trimmed
        bool hasTransactions = false;  // ./STMTRS[1]/BANKTRANLIST[1]/STMTTRN
        bool hasLedgerBalance = false; // ./STMTRS[1]/LEDGERBAL
    };

    // Reads the answer (the bytes stay the caller's and must outlive the object).
    explicit UBSStatementsAnswer(const QByteArray& answer);

    // Whether the answer is one well-formed document; else why not.
    bool isWellFormed() const { return error_.isNull(); }
    QString error() const { return error_; }
    QString rootName() const { return rootName_; }
    // A status with the severity "ERROR" and a code other than 0 somewhere in the answer.
    bool hasErrorStatus() const { return hasErrorStatus_; }
    const QList<Statement>& statements() const { return statements_; }

    // The OFX file of one statement: the answer's XML declaration, then OFX holding the answer's last
    // sign-on answer and BANKMSGSRSV1 with the statement alone.
    QByteArray statementFile(const Statement& statement) const;

private:
    void read();
    void fail(const QString& reason, qsizetype at);

    const QByteArray& answer_;
    QString error_;
    QString rootName_;
    QByteArray declaration_;
    qsizetype signOnBegin_ = -1;
    qsizetype signOnEnd_ = -1;
    bool hasErrorStatus_ = false;
    QList<Statement> statements_;
};
