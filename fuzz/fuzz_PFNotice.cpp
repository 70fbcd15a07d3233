// links: zv_connectors
// Renders arbitrary bytes as a postal bank XML notice. Whatever the input, nothing may crash, and the
// renderer either gives a PDF (that starts as one) with no reason, or no PDF with a reason. Seeds:
// tests/data/postfinance.
#include "connectors/postfinance/ZVNXML2PDF.h"

#include <QByteArray>
#include <QGuiApplication>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Text layout needs the font database of a GUI application; no display is used.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "fuzz_PFNotice";
    static char* argv[] = {name, nullptr};
    // Kept to the process's end: a static one would go after Qt's own statics and crash the exit.
    static QGuiApplication* application = new QGuiApplication(argc, argv);
    (void)application;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 64 * 1024)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    QString error;
    const QByteArray pdf = ZVNXML2PDF::pdfDataFromXMLData(bytes, &error);
    if (pdf.isEmpty() == error.isEmpty())
        abort();
    if (!pdf.isEmpty() && !pdf.startsWith("%PDF-"))
        abort();
    return 0;
}
