// links: zv_platform
// The XML layer on a statement of realistic size: reading, the readers' per-entry positional look-ups
// (namespace-blind), the same look-ups on a "ns2:"-prefixed file, writing transactions, schema validation.
#include "platform/XmlDocument.h"
#include "platform/XmlElement.h"
#include "platform/XmlSchema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <benchmark/benchmark.h>

namespace {

QByteArray statement(int entries, const QByteArray& prefix)
{
    const QByteArray p = prefix.isEmpty() ? QByteArray() : prefix + ":";
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + p + "Document xmlns" +
                     (prefix.isEmpty() ? QByteArray() : ":" + prefix) +
                     "=\"urn:iso:std:iso:20022:tech:xsd:camt.053.001.04\"><" + p + "BkToCstmrStmt><" + p +
                     "Stmt>";
    for (int i = 0; i < entries; ++i) {
        xml += "<" + p + "Ntry><" + p + "NtryRef>" + QByteArray::number(i) + "</" + p + "NtryRef><" + p +
               "Amt Ccy=\"CHF\">" + QByteArray::number(i) + ".50</" + p + "Amt><" + p + "CdtDbtInd>CRDT</" +
               p + "CdtDbtInd><" + p + "AddtlNtryInf>Payment number " + QByteArray::number(i) + "</" + p +
               "AddtlNtryInf></" + p + "Ntry>";
    }
    xml += "</" + p + "Stmt></" + p + "BkToCstmrStmt></" + p + "Document>";
    return xml;
}

void readsStatement(benchmark::State& state)
{
    const QByteArray xml = statement(int(state.range(0)), QByteArray());
    for (auto _ : state)
        benchmark::DoNotOptimize(XmlDocument::parse(xml));
    state.SetBytesProcessed(int64_t(state.iterations()) * xml.size());
}
BENCHMARK(readsStatement)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// A statement file of about `megabytes` MB (entries of the shape above), written once to the temporary
// folder and kept there, so that `xmllint --noout` can be timed on the same file. Its path.
QString statementFile(int megabytes)
{
    const QString path = QDir::temp().filePath(QStringLiteral("zv-bench-statement-%1MB.xml").arg(megabytes));
    if (QFileInfo(path).size() >= qint64(megabytes) * 1000 * 1000)
        return path;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QString();
    const QByteArray whole = statement(1, QByteArray());
    const QByteArray head = whole.left(whole.indexOf("<Ntry>"));
    const QByteArray tail = whole.mid(whole.indexOf("</Ntry>") + 7);
    file.write(head);
    for (int i = 0; file.size() < qint64(megabytes) * 1000 * 1000; ++i) {
        const QByteArray entries = statement(1000, QByteArray());
        file.write(entries.mid(head.size(), entries.size() - head.size() - tail.size()));
    }
    file.write(tail);
    file.write("\n");
    return path;
}

void readsStatementFile(benchmark::State& state)
{
    const QString path = statementFile(int(state.range(0)));
    XmlDocument::Limits limits;
    limits.maxBytes = qsizetype(512) * 1024 * 1024;
    for (auto _ : state) {
        QString error;
        const std::optional<XmlDocument> document = XmlDocument::parseFile(path, &error, limits);
        if (!document) {
            state.SkipWithError(qPrintable(error));
            break;
        }
        benchmark::DoNotOptimize(document);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * QFileInfo(path).size());
}
BENCHMARK(readsStatementFile)->Arg(50)->Unit(benchmark::kMillisecond)->Iterations(3);

// Four look-ups per entry, each from the document root, as the statement reader does them.
void looksUpEveryEntry(benchmark::State& state)
{
    const QByteArray prefix = state.range(1) ? QByteArray("ns2") : QByteArray();
    const std::optional<XmlDocument> document = XmlDocument::parse(statement(int(state.range(0)), prefix));
    const QString entry = QStringLiteral("/Document[1]/BkToCstmrStmt[1]/Stmt[1]/Ntry[%1]/%2");
    for (auto _ : state) {
        for (int i = 1; i <= state.range(0); ++i) {
            benchmark::DoNotOptimize(document->firstText(entry.arg(i).arg(QStringLiteral("Amt[1]"))));
            benchmark::DoNotOptimize(document->firstText(entry.arg(i).arg(QStringLiteral("Amt[1]/@Ccy"))));
            benchmark::DoNotOptimize(document->firstText(entry.arg(i).arg(QStringLiteral("CdtDbtInd[1]"))));
            benchmark::DoNotOptimize(
                document->firstText(entry.arg(i).arg(QStringLiteral("AddtlNtryInf[1]"))));
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(looksUpEveryEntry)->Args({1000, 0})->Args({1000, 1})->Unit(benchmark::kMillisecond);

XmlElement transactions(int count)
{
    XmlElement document(QStringLiteral("Document"));
    document.declareNamespace(
        QString(), QStringLiteral("http://www.six-interbank-clearing.com/de/pain.001.001.03.ch.02.xsd"));
    XmlElement& payment = document.addElement(QStringLiteral("CstmrCdtTrfInitn/PmtInf"));
    for (int i = 0; i < count; ++i) {
        XmlElement& tx = payment.addElement(QStringLiteral("CdtTrfTxInf"));
        tx.add(QStringLiteral("PmtId/EndToEndId"), QStringLiteral("EndToEndID%1").arg(i));
        tx.addElement(QStringLiteral("Amt/InstdAmt"))
            .setText(QStringLiteral("10.00"))
            .setAttribute(QStringLiteral("Ccy"), QStringLiteral("CHF"));
        tx.add(QStringLiteral("Cdtr/Nm"), QStringLiteral("Beneficiary & Co %1").arg(i));
        tx.add(QStringLiteral("CdtrAcct/Id/IBAN"), QStringLiteral("CH5604835012345678009"));
    }
    return document;
}

void writesTransactions(benchmark::State& state)
{
    const XmlElement document = transactions(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(document.toXml());
}
BENCHMARK(writesTransactions)->Arg(1000)->Unit(benchmark::kMillisecond);

void validatesCreditTransfer(benchmark::State& state)
{
    const XmlSchema schema =
        XmlSchema::fromFile(QStringLiteral(ZV_SHARED_DIR "/data/samples/xsd/pain.001.001.03.ch.02.xsd"));
    QFile file(QStringLiteral(ZV_TEST_DATA_DIR "/xml/pain001-valid.xml"));
    if (!schema.isAvailable() || !file.open(QIODevice::ReadOnly)) {
        state.SkipWithError("schema or fixture not available");
        return;
    }
    const QByteArray xml = file.readAll();
    for (auto _ : state)
        benchmark::DoNotOptimize(schema.validate(xml));
}
BENCHMARK(validatesCreditTransfer)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
