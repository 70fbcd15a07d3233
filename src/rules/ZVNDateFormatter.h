// Formatter of a date field (slips, archive search, accounting export, information sheet). Takes the short
// forms people type ("5" for the 5th of this month, "3112", "1.1.", "15.3.26") completed from today, and
// otherwise the field's full date format; shows a date as dd.MM.yyyy.
#pragma once

#include "rules/FieldFormatter.h"

#include <QDateTime>

class ZVNDateFormatter : public FieldFormatter
{
public:
    QString defaultTitle() const override { return defaultTitle_; }
    void setDefaultTitle(const QString& title) override { defaultTitle_ = title; }

    // A Unicode date pattern; the slips set "dd'.'MM'.'yyyy".
    QString dateFormat() const { return dateFormat_; }
    void setDateFormat(const QString& format) { dateFormat_ = format; }

    // The date a short or full day-month-year text stands for, completed from today; invalid when none.
    QDateTime dateWithString(const QString& text) const;

    // The default title gives the empty text; the empty (or absent) text is accepted without an object; a
    // text read as a date gives the date. Anything else is refused, without description.
    bool getObjectValueForStringErrorDescription(QVariant* object, const QString& string,
                                                 QString* errorDescription) const override;
    // The empty text as the default title; a date as dd.MM.yyyy; anything else shows nothing.
    QString stringForObjectValue(const QVariant& object) const override;
    bool isPartialStringValidErrorDescription(const QString& partialString,
                                              QString* errorDescription) const override;

    // Today as the formatter sees it; by default the clock. Tests fix it.
    void setNow(const QDateTime& now) { now_ = now; }

private:
    QString defaultTitle_;
    QString dateFormat_;
    QDateTime now_;
};
