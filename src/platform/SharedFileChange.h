// One change of a file that several copies of the program, possibly of several users, share: under the
// file's guard (SharedFileGuard), what the file holds now is read and merged into the copy in memory, and
// only then is the file written. So a change another copy saved meanwhile is never written over, and a
// file this copy cannot read is set aside, never replaced. Every shared file of the database package is
// changed this way; the stores that keep a copy in memory decide how the saved content merges into it.
#pragma once

#include "platform/SharedFileGuard.h"

#include <QByteArray>
#include <QString>
#include <functional>

namespace SharedFileChange {

struct Texts
{
    QString storeName; // "remembered logins", as in "The remembered logins are not saved: …"
    const char* context = nullptr;
};

// Takes the file's content in: false, with the reason, for content it cannot read.
using Take = std::function<bool(const QByteArray& data, QString* reason)>;
// Writes the file (after the change is made in memory): false with the reason.
using Write = std::function<bool(QString* error)>;
// Reports a fault with its context, in the error log of the program.
using Report = std::function<void(const QString& description, const char* context)>;
// Moves an unreadable file aside: its new path, null when it could not be moved.
using SetAside = std::function<QString(const QString& path)>;

// Hands what the file at `path` holds (at most `maxBytes`) to `take`; a missing file hands nothing. A file
// that cannot be read, or whose content `take` refuses, is reported and set aside, never written over;
// false with `error` only when it stays in the way. Call it with the file's guard held.
bool mergeSaved(const QString& path, qint64 maxBytes, const Texts& texts, const Take& take,
                const SetAside& setAside, const Report& report, QString* error);

// The whole change: the guard, mergeSaved (an unreadable file renamed beside itself, see
// FileSystem::moveUnreadableAside), then `write`. False with the reason, in the form "The <store> is not
// saved: …", when the guard is not had, the file stays in the way or the write fails; the failure is also
// reported.
bool change(const QString& path, qint64 maxBytes, const Texts& texts, const Take& take, const Write& write,
            const Report& report, QString* error = nullptr,
            std::chrono::milliseconds timeout = SharedFileGuard::defaultTimeout);

} // namespace SharedFileChange
