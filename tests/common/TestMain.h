// Registry that lets one test executable per folder hold many QtTest classes, each run on its own.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <memory>

namespace zvtest {

using Factory = std::function<std::unique_ptr<QObject>()>;

std::map<QString, Factory>& registry();

struct Registrar {
    Registrar(const char* name, Factory factory) { registry().emplace(QString::fromLatin1(name), std::move(factory)); }
};

// A temporary root for every standard folder, so a test never touches the real home.
// Created by the test main before any class runs; removed when the executable ends.
QString isolatedRoot();

// The shared reference data beside the repository, or a null text (and a skip message) when absent.
QString sharedDataPath(const QString& relative);

// The pain.001 schema the application ships (resources/), as a file for tools that read files.
inline QString pain001SchemaFile()
{
    return QStringLiteral(ZV_SOURCE_DIR "/resources/schemas/pain.001.001.03.ch.02.xsd");
}

}  // namespace zvtest

#define ZV_TEST_CLASS(Name) \
    static zvtest::Registrar zvRegistrar_##Name(#Name, [] { return std::unique_ptr<QObject>(new Name); });

// Skips the current test when the shared reference data is not beside the repository.
#define ZV_REQUIRE_SHARED(var, relative)                                                            \
    const QString var = zvtest::sharedDataPath(relative);                                            \
    if (var.isNull())                                                                                \
        QSKIP(qPrintable(QStringLiteral("shared reference data not found: ../shared/%1").arg(relative)));
