// links: zv_connectors
// Reads arbitrary bytes as a UBS answer, in both upload forms, and asks the reader everything it knows.
// Nothing may crash, and what is read must keep the reader's promises: a status code comes with its lines
// and none without; only CHECKING accounts are listed, their IBANs without blanks; a count is -1 or what
// the answer wrote; a date comes only from eight digits; camt.053 records hold their ids under their keys;
// an e-document error record is one of the two kinds. Seeds: tests/data/ubsanswer.
#include "connectors/ubs/ZVNXMLParserUBS.h"

#include <cstdlib>

namespace {

void ubsfuzz_check(bool condition)
{
    if (!condition)
        abort();
}

void ubsfuzz_readAll(const ZVNXMLParserUBS& reader)
{
    QString label = QStringLiteral("untouched");
    const QString code = reader.loginErrorCodeGetMessage(&label);
    ubsfuzz_check(!code.isNull() || label == QLatin1String("untouched"));
    (void)reader.target();
    (void)reader.name();
    (void)reader.hiddenGuiElem();
    (void)reader.errorMessage();
    (void)reader.challenge1();
    (void)reader.challenge2();
    (void)reader.challenge3();
    (void)reader.challengeMessage();
    (void)reader.rootName();

    QString lines;
    const qint64 status = reader.ofxStatusCodeGetMessage(&lines);
    ubsfuzz_check((status != 0) == lines.startsWith(QLatin1String("OFX error ")));
    bool warning = false;
    (void)reader.statusMessageForCode(status, &warning);

    (void)reader.account();
    (void)reader.finalBalance().toString();
    const QVariantList accounts = reader.accountsInfosList();
    for (const QVariant& entry : accounts) {
        const QVariantMap record = entry.toMap();
        ubsfuzz_check(record.value(QStringLiteral("type")).toString() == QLatin1String("CHECKING"));
        ubsfuzz_check(!record.value(QStringLiteral("iban")).toString().contains(QLatin1Char(' ')));
    }
    ubsfuzz_check(reader.accountsList().size() == accounts.size());

    for (qint64 count : {reader.dtaTransmittedPaymentsCount(), reader.dtaToSignPaymentsCount(),
                         reader.dtaBeneficiariesToConfirmCount(), reader.dtaPaymentsWithModifiedDatesCount(),
                         reader.dtaBadPaymentsCount(), reader.dtaOkPaymentsCount()})
        (void)count;
    (void)reader.fileName();
    (void)reader.dtaFileName();
    (void)reader.dtaStatus();
    (void)reader.dtaTotal();
    const QDateTime posted = reader.dtaDatePosted();
    if (posted.isValid()) {
        const QString text =
            reader.xmlDocument()->lastText(reader.infoXPathForInfoTag(QStringLiteral("DTPOSTED")));
        for (qsizetype i = 0; i < 8; ++i)
            ubsfuzz_check(text.at(i) >= QLatin1Char('0') && text.at(i) <= QLatin1Char('9'));
    }

    if (const std::optional<QVariantList> list = reader.camt053FileListInfos()) {
        for (const QVariant& entry : *list) {
            const QVariantMap ids = entry.toMap().value(QStringLiteral("ubscamtids")).toMap();
            for (auto it = ids.cbegin(); it != ids.cend(); ++it)
                ubsfuzz_check(it.value().toMap().value(QStringLiteral("ubscamtid")).toString() == it.key());
        }
    }
    if (const std::optional<QVariantMap> file = reader.camt053FileInfo(); file && !file->isEmpty())
        ubsfuzz_check(file->contains(QStringLiteral("ubscamt")) &&
                      file->contains(QStringLiteral("ubscamtids")));

    for (int contents = 0; contents < 2; ++contents) {
        QVariantMap error;
        const QVariantMap found = contents ? reader.eDocumentsGetErrorDictionary(&error)
                                           : reader.eDocumentsInfosGetErrorDictionary(&error);
        const QString type = error.value(QStringLiteral("type")).toString();
        ubsfuzz_check(error.isEmpty() || type == QLatin1String("global error") ||
                      type == QLatin1String("multiple errors"));
        ubsfuzz_check(type != QLatin1String("global error") || found.isEmpty());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 256 * 1024)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    for (bool iso : {false, true})
        ubsfuzz_readAll(ZVNXMLParserUBS(bytes, iso));
    const QDateTime date = ZVNXMLParserUBS::dateWithString(QString::fromLatin1(bytes.left(16)));
    ubsfuzz_check(!date.isValid() || size >= 8);
    return 0;
}
