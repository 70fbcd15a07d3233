// links: zv_paymentfiles zv_binder zv_model zv_rules zv_foundation zv_platform
// The credit-transfer file of 10,000 payments: the writer with its in-process schema check against
// `xmllint --noout --schema` on the same file, timed side by side in one loop: wall-clock counters
// "writer_ms", "xmllint_ms", "ratio" and processor-time counters "writer_cpu_ms", "xmllint_cpu_ms",
// "cpu_ratio"; then the schema check alone and the writer's building alone.
#include "model/kinds/PaymentCH.h"
#include "paymentfiles/ZVNPain001.h"
#include "platform/XmlSchema.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <time.h>

namespace {

QList<std::shared_ptr<Payment>> pain001BenchPayments(int count)
{
    QList<std::shared_ptr<Payment>> payments;
    payments.reserve(count);
    for (int i = 0; i < count; ++i) {
        auto p = Entry::create<PaymentCH>();
        p->setBeneficiary(QStringLiteral("Muster %1").arg(i));
        p->setBenName(QStringLiteral("Muster AG"));
        p->setBenStreet(QStringLiteral("Bahnhofstrasse"));
        p->setBenZip(QStringLiteral("8001"));
        p->setBenCity(QStringLiteral("Zürich"));
        p->setBenAccount(QStringLiteral("CH5300700001234567890"));
        p->setBenCommunications(QStringLiteral("Invoice %1").arg(i));
        p->setAmount(Decimal::fromString(
            QStringLiteral("%1.%2").arg(10 + i % 5000).arg(i % 100, 2, 10, QLatin1Char('0'))));
        p->setMyIBAN(QStringLiteral("CH5604835012345678009"));
        p->setMyClearing(QStringLiteral("4835"));
        p->setMyName(QStringLiteral("Debtor Ltd"));
        p->setDate(QDateTime(QDate(2026, 12, 15), QTime(10, 0)));
        payments.append(p);
    }
    return payments;
}

const QString& pain001BenchXsd()
{
    static const QString path = QStringLiteral(ZV_SHARED_DIR "/data/samples/xsd/pain.001.001.03.ch.02.xsd");
    return path;
}

const XmlSchema& pain001BenchSchema()
{
    static const XmlSchema schema =
        XmlSchema::pain001().isAvailable() ? XmlSchema::pain001() : XmlSchema::fromFile(pain001BenchXsd());
    return schema;
}

// The writer in its validating mode: builds the document and checks it against the schema; keeps no copy.
QString pain001BenchWrite(const QList<std::shared_ptr<Payment>>& payments, const XmlSchema* schema)
{
    ZVNPain001 writer(payments, true);
    writer.setSchema(schema);
    QString error;
    return writer.xmlStringNamed(QStringLiteral("bench.xml"), nullptr, &error);
}

// The processor time of this thread, and of the children waited for, in milliseconds: on a busy machine
// they compare the work done where the clock on the wall mostly measures the wait for a processor.
double pain001BenchThreadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

double pain001BenchChildrenCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    const auto ms = [](const timeval& t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

double pain001BenchXmllintMs(const QString& xmllint, const QString& file, double* cpuMs)
{
    const double cpuBefore = pain001BenchChildrenCpuMs();
    QElapsedTimer timer;
    timer.start();
    QProcess lint;
    lint.start(xmllint, {QStringLiteral("--noout"), QStringLiteral("--schema"), pain001BenchXsd(), file});
    lint.waitForFinished(120000);
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    *cpuMs = pain001BenchChildrenCpuMs() - cpuBefore;
    return lint.exitCode() == 0 ? ms : -1;
}

void writerAndValidationVersusXmllint(benchmark::State& state)
{
    const QString xmllint = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
    if (xmllint.isEmpty() || !QFile::exists(pain001BenchXsd()) || !pain001BenchSchema().isAvailable()) {
        state.SkipWithError("xmllint or the pain.001 schema is missing");
        return;
    }
    const auto payments = pain001BenchPayments(int(state.range(0)));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("pain001.xml"));
    double writerMs = 0, lintMs = 0, writerCpuMs = 0, lintCpuMs = 0;
    qint64 bytes = 0;
    for (auto _ : state) {
        const double cpuBefore = pain001BenchThreadCpuMs();
        QElapsedTimer timer;
        timer.start();
        const QString text = pain001BenchWrite(payments, &pain001BenchSchema());
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        writerCpuMs += pain001BenchThreadCpuMs() - cpuBefore;
        if (text.isNull()) {
            state.SkipWithError("the writer refused the file");
            return;
        }
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return;
        bytes = out.write(text.toUtf8());
        out.close();
        double lintCpu = 0;
        const double lint = pain001BenchXmllintMs(xmllint, file, &lintCpu);
        lintCpuMs += lintCpu;
        if (lint < 0) {
            state.SkipWithError("xmllint refused the file");
            return;
        }
        state.SetIterationTime(ms / 1000);
        writerMs += ms;
        lintMs += lint;
    }
    const double n = double(state.iterations());
    state.counters["writer_ms"] = writerMs / n;
    state.counters["xmllint_ms"] = lintMs / n;
    state.counters["ratio"] = writerMs / lintMs;
    state.counters["writer_cpu_ms"] = writerCpuMs / n;
    state.counters["xmllint_cpu_ms"] = lintCpuMs / n;
    state.counters["cpu_ratio"] = writerCpuMs / lintCpuMs;
    state.counters["file_MB"] = double(bytes) / 1e6;
}
BENCHMARK(writerAndValidationVersusXmllint)
    ->Arg(10000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

void schemaCheckAlone(benchmark::State& state)
{
    const auto payments = pain001BenchPayments(int(state.range(0)));
    const QByteArray xml = pain001BenchWrite(payments, &pain001BenchSchema()).toUtf8();
    for (auto _ : state)
        benchmark::DoNotOptimize(pain001BenchSchema().validate(xml).isValid());
}
BENCHMARK(schemaCheckAlone)->Arg(10000)->Unit(benchmark::kMillisecond);

// Building without the schema check (no schema given: the validating mode then refuses, so a schema that
// takes anything stands in).
void buildingAlone(benchmark::State& state)
{
    const auto payments = pain001BenchPayments(int(state.range(0)));
    static const XmlSchema anything = XmlSchema::fromData(
        "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema' targetNamespace='" +
        XmlSchema::pain001Namespace().toUtf8() +
        "'><xs:element name='Document'><xs:complexType><xs:sequence><xs:any processContents='skip' "
        "minOccurs='0' maxOccurs='unbounded'/></xs:sequence><xs:anyAttribute processContents='skip'/>"
        "</xs:complexType></xs:element></xs:schema>");
    for (auto _ : state)
        benchmark::DoNotOptimize(pain001BenchWrite(payments, &anything));
}
BENCHMARK(buildingAlone)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Every standard folder in a temporary place: the benchmark never touches the user's data.
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(QStringLiteral("data"))));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
