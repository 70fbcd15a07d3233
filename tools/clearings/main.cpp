// zolvan-clearings: builds the clearing directory ("Clearings.plist", "Bics.plist", "ClearingHeads.plist")
// from a bank master file in its fixed-width layout, optionally brought up to date with current directories
// of institutions (JSON), and writes the three lists into an output folder.
//
//   zolvan-clearings <master-file> [--current <directory.json>]... --output <folder>

#include "rules/ClearingsConverter.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>
#include <QTextStream>

namespace {

// Collects the paths from the command line, loads the master file into one converter, applies the
// current directories to it and only then writes the result. The order matters, since the
// converter carries the entries from step to step. Any failure before the writing step returns
// without touching the output folder. Exit code 2 means a wrong command line and 1 a failed step;
// diagnostics go to stderr and the closing summary to stdout.
int usage(QTextStream& err)
{
    err << "usage: zolvan-clearings <master-file> [--current <directory.json>]... --output <folder>\n";
    return 2;
}

// On failure the message is already written and the data is left unchanged, so callers just
// return.
bool readFile(const QString& path, QByteArray* data, QTextStream& err)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        err << "cannot read " << path << ": " << file.errorString() << "\n";
        return false;
    }
    *data = file.readAll();
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);

    QString masterPath;
    QString outputFolder;
    QStringList currentPaths;
    const QStringList arguments = app.arguments().mid(1);
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        // An option takes the next argument as its value. As the last argument it has none, falls
        // through to the final branch and gives the usage message, as does a second master path. A
        // repeated output option replaces the earlier folder, while current directories add up.
        if (argument == QLatin1String("--current") && i + 1 < arguments.size())
            currentPaths.append(arguments.at(++i));
        else if (argument == QLatin1String("--output") && i + 1 < arguments.size())
            outputFolder = arguments.at(++i);
        else if (!argument.startsWith(QLatin1String("--")) && masterPath.isEmpty())
            masterPath = argument;
        else
            return usage(err);
    }
    if (masterPath.isEmpty() || outputFolder.isEmpty())
        return usage(err);

    QByteArray master;
    if (!readFile(masterPath, &master, err))
        return 1;
    ClearingsConverter converter;
    QString readError;
    // The result is kept rather than tested at once, so that the skipped lines and an incomplete
    // end are reported even when reading fails.
    const bool read = converter.readMasterFile(master, &readError);
    for (const int line : converter.skippedLines())
        err << masterPath << ":" << line << ": skipped, not " << ClearingsConverter::masterLineLength
            << " characters long\n";
    if (converter.endsInsideLine())
        err << masterPath << ": ends inside a line (incomplete file?)\n";
    if (!read) {
        err << masterPath << ": " << readError << "\n";
        return 1;
    }
    // Directories are applied in command line order, each on top of the state left by the one
    // before.
    for (const QString& path : currentPaths) {
        QByteArray json;
        QString error;
        if (!readFile(path, &json, err))
            return 1;
        if (!converter.applyCurrentDirectory(json, &error)) {
            err << path << ": " << error << "\n";
            return 1;
        }
    }
    QString error;
    if (!converter.writeToFolder(outputFolder, &error)) {
        err << error << "\n";
        return 1;
    }
    out << converter.entries().size() << " entries (" << converter.updatedEntryCount()
        << " brought up to date, " << converter.addedEntryCount() << " added), " << converter.bics().size()
        << " head offices, " << converter.skippedLines().size() << " lines skipped\n";
    return 0;
}
