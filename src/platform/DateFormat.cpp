#include "platform/DateFormat.h"

#include <QHash>
#include <memory>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

namespace {

icu::UnicodeString toIcu(const QString& text)
{
    return icu::UnicodeString(reinterpret_cast<const char16_t*>(text.utf16()), int32_t(text.size()));
}

QString fromIcu(const icu::UnicodeString& text)
{
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

// One formatter per pattern and thread: ICU formatters are not safe to share while their pattern changes,
// and building one is far dearer than a look-up.
icu::SimpleDateFormat* formatterFor(const QString& pattern)
{
    thread_local QHash<QString, std::shared_ptr<icu::SimpleDateFormat>> cache;
    auto it = cache.find(pattern);
    if (it != cache.end())
        return it->get();
    UErrorCode status = U_ZERO_ERROR;
    auto formatter =
        std::make_shared<icu::SimpleDateFormat>(toIcu(pattern), icu::Locale("en_US_POSIX"), status);
    if (U_FAILURE(status))
        return nullptr;
    formatter->adoptTimeZone(icu::TimeZone::createDefault());
    formatter->setLenient(false);
    if (cache.size() > 256)
        cache.clear();
    cache.insert(pattern, formatter);
    return formatter.get();
}

} // namespace

namespace DateFormat {

QString format(const QDateTime& moment, const QString& pattern)
{
    if (!moment.isValid())
        return QStringLiteral("");
    icu::SimpleDateFormat* formatter = formatterFor(pattern);
    if (!formatter)
        return QStringLiteral("");
    icu::UnicodeString out;
    formatter->format(UDate(moment.toMSecsSinceEpoch()), out);
    return fromIcu(out);
}

QDateTime parse(const QString& text, const QString& pattern)
{
    icu::SimpleDateFormat* formatter = formatterFor(pattern);
    if (!formatter || text.isEmpty())
        return {};
    const icu::UnicodeString source = toIcu(text);
    icu::ParsePosition position(0);
    const UDate date = formatter->parse(source, position);
    if (position.getErrorIndex() >= 0 || position.getIndex() != source.length())
        return {};
    return QDateTime::fromMSecsSinceEpoch(qint64(date), Qt::LocalTime);
}

} // namespace DateFormat
