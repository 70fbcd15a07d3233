/*
 * Builds the text of an accounting import file from payments, steered by a plug-in dictionary that
 * names the columns and the separators, date pattern and decimal mark. The three file builders
 * turn each non-null payment into a record through the line builders and hand the records to
 * joinedRecords, which adds the line ends. A line builder walks the plug-in's "fields" and appends
 * one value per field, so the columns stay aligned even where a payment has no value. Amounts and
 * dates take one shared path, other values another that can guard texts against spreadsheets.
 * Counterpart lines depend on the plug-in table held by the object: a description that is not in
 * it gets none.
 */
#include "paymentfiles/accounting/ZVNAccountingExport.h"

#include "foundation/DateExtensions.h"
#include "foundation/DateHelpers.h"
#include "model/Payment.h"
#include "platform/Decimal.h"

namespace {

const QString kDefaultDateFormat = QStringLiteral("dd'.'MM'.'yyyy");

// Only a value stored as a string counts; a missing key or a number gives the fallback. An empty
// string is a setting of its own and is kept, so an empty "fieldSplitter" does not turn back into
// "~".
QString exportText(const QVariantMap& plugin, const char* key, const QString& fallback)
{
    const QVariant value = plugin.value(QString::fromLatin1(key));
    return value.typeId() == QMetaType::QString ? value.toString() : fallback;
}

// A number's plain decimal text, as accounting programs read it: 12.50 kept in cents is written 12.5.
QString exportPlainNumber(QString text)
{
    // Without a decimal point the zeros are significant: 1200 must not become 12. With an exponent
    // the last zeros belong to it: 1.5e10 would become 1.5e1.
    if (!text.contains(QLatin1Char('.')) || text.contains(QLatin1Char('e'), Qt::CaseInsensitive))
        return text;
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    // 12.00 has by now been cut to "12.", so the point goes too and 12 remains.
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

} // namespace

ZVNAccountingExport::ZVNAccountingExport(const QVariantMap& allPlugins, ZVNDocument* document)
    : allPlugins_(allPlugins), document_(document)
{}

// --- Plug-in table and settings -------------------------------------------------------------------------

QVariantMap ZVNAccountingExport::pluginNamed(const QString& name) const
{
    // A missing table, an unknown name or an entry that is no dictionary ends as an empty map, for
    // which the settings give their defaults.
    return allPlugins_.value(QStringLiteral("plugins")).toMap().value(name).toMap();
}

QString ZVNAccountingExport::nameOfPlugin(const QVariantMap& plugin) const
{
    const QVariantMap plugins = allPlugins_.value(QStringLiteral("plugins")).toMap();
    // The whole descriptions are compared, so a copy with even one changed setting is not found.
    // QVariantMap iterates in key order, which decides between two names with equal descriptions.
    for (auto it = plugins.cbegin(); it != plugins.cend(); ++it)
        if (it.value().toMap() == plugin)
            return it.key();
    return QString();
}

bool ZVNAccountingExport::areCounterpartsCreatedWithPluginNamed(const QString& name) const
{
    // A null name is what nameOfPlugin returns for a description it cannot find. A missing setting
    // reads as false.
    return !name.isNull() && pluginNamed(name).value(QStringLiteral("shouldCreateCounterpartEntry")).toBool();
}

QString ZVNAccountingExport::fieldSplitterInPlugin(const QVariantMap& plugin)
{
    return exportText(plugin, "fieldSplitter", QStringLiteral("~"));
}

QString ZVNAccountingExport::fieldSeparatorInPlugin(const QVariantMap& plugin)
{
    return exportText(plugin, "fieldSeparator", QStringLiteral("\t"));
}

QString ZVNAccountingExport::decypheredLineFeed(const QString& code)
{
    if (code == QLatin1String("n"))
        return QStringLiteral("\n");
    if (code == QLatin1String("rn"))
        return QStringLiteral("\r\n");
    if (code == QLatin1String("nr"))
        return QStringLiteral("\n\r");
    // Also the result for "r" itself, which has no case of its own.
    return QStringLiteral("\r");
}

QString ZVNAccountingExport::recordsSeparatorInPlugin(const QVariantMap& plugin)
{
    // The plug-in stores a letter code rather than the control characters, so the setting has to
    // be decoded before it can join records.
    return decypheredLineFeed(exportText(plugin, "lineFeed", QStringLiteral("r")));
}

QString ZVNAccountingExport::stringToPrependInPlugin(const QVariantMap& plugin)
{
    return exportText(plugin, "prependToAccText", QStringLiteral(""));
}

QString ZVNAccountingExport::dateFormatInPlugin(const QVariantMap& plugin)
{
    // The fallback is null here, so that a missing pattern and an empty one both end at the
    // default.
    const QString format = exportText(plugin, "dateFormat", QString());
    return format.isEmpty() ? kDefaultDateFormat : format;
}

QString ZVNAccountingExport::commaInPlugin(const QVariantMap& plugin)
{
    return exportText(plugin, "comma", QStringLiteral("."));
}

int ZVNAccountingExport::accDateGapInPlugin(const QVariantMap& plugin)
{
    // ok stays false for a missing or unreadable setting, which then counts as no gap. The range
    // is tested on the 64-bit value, before the cast to int could cut it.
    bool ok = false;
    const qlonglong gap = plugin.value(QStringLiteral("accDateGap")).toLongLong(&ok);
    // A gap of more than a century is no accounting date gap; it would only push dates off the calendar.
    return ok && gap >= -36500 && gap <= 36500 ? int(gap) : 0;
}

// --- Amounts and dates ----------------------------------------------------------------------------------

QString ZVNAccountingExport::stringValueForDatesAndAmountInPaymentWithCommaDateFormat(
    const QString& field, Payment& payment, const QString& comma, const QString& dateFormat) const
{
    if (field == QLatin1String("amount")) {
        // The caller's comma goes to the payment, which does the formatting itself; a null result
        // becomes an empty column.
        const QString amount = payment.amountStringWithComma(comma);
        return amount.isNull() ? QStringLiteral("") : amount;
    }
    const QString pattern = dateFormat.isEmpty() ? kDefaultDateFormat : dateFormat;
    if (field == QLatin1String("date"))
        return payment.date().isValid() ? zvnDescriptionWithFormat(payment.date(), pattern)
                                        : QStringLiteral("");
    if (field != QLatin1String("accDate"))
        return QStringLiteral("");
    // An empty accounting date is computed for the file only: written back, it would reach the payment in
    // this plug-in's pattern, and every other plug-in would copy that text as it stands.
    if (payment.accDate().isEmpty())
        return payment.date().isValid() ? zvnDescriptionWithFormat(payment.date(), pattern) : QStringLiteral("");
    // Without a pattern the typed text goes out unchanged. The line builders never come this way,
    // as dateFormatInPlugin does not return an empty pattern.
    if (dateFormat.isEmpty())
        return payment.accDate();
    // The typed text is parsed so that it can be rewritten in the plug-in's pattern: with
    // yyyy-MM-dd, a text read as 5 March 2024 goes out as 2024-03-05. A text that gives no valid
    // date is kept as typed.
    const QDateTime typed = dateFromPartialDateString(payment.accDate());
    return typed.isValid() ? zvnDescriptionWithFormat(typed, pattern) : payment.accDate();
}

bool ZVNAccountingExport::shouldGuardFormulasInPlugin(const QVariantMap& plugin)
{
    const QVariant guarded = plugin.value(QStringLiteral("shouldGuardFormulas"));
    // An explicit setting wins both ways: false switches the guard off even for a "csv" plug-in.
    if (guarded.isValid())
        return guarded.toBool();
    return plugin.value(QStringLiteral("pathExtension")).toString() == QLatin1String("csv");
}

QString ZVNAccountingExport::formulaGuardedText(const QString& text)
{
    // A spreadsheet reads a cell starting with one of these as a formula ("=1+2", "@SUM(...)", "-A1"); a
    // leading apostrophe keeps it the text the user typed.
    if (text.isEmpty())
        return text;
    const QChar first = text.front();
    if (first == QLatin1Char('=') || first == QLatin1Char('+') || first == QLatin1Char('-') ||
        first == QLatin1Char('@') || first == QLatin1Char('\t') || first == QLatin1Char('\r'))
        return QLatin1Char('\'') + text;
    return text;
}

// --- Counterpart mode -------------------------------------------------------------------------------------

bool ZVNAccountingExport::shouldCounterpartBeCreatedForPaymentPlugin(const Payment& payment,
                                                                     const QVariantMap& plugin) const
{
    // The description is traced back to its name and looked up again, so the flag counts only for
    // a plug-in that is in the table.
    if (!areCounterpartsCreatedWithPluginNamed(nameOfPlugin(plugin)))
        return false;
    const QString splitter = fieldSplitterInPlugin(plugin);
    // The empty test is needed because every text contains the empty string: an empty splitter
    // would otherwise give each payment a counterpart.
    return !splitter.isEmpty() && payment.accAccountNumber().contains(splitter);
}

QStringList ZVNAccountingExport::splittedStringWithSplitter(const QString& text, const QString& splitter)
{
    const QString whole = text.isNull() ? QStringLiteral("") : text;
    // indexOf finds an empty splitter at position 0, which would cut off the first character; -1
    // takes the path for "not found" instead.
    const qsizetype at = splitter.isEmpty() ? -1 : whole.indexOf(splitter);
    if (at < 0)
        return {whole, whole};
    // The splitter is one character: the second part starts one character after it.
    return {whole.left(at), whole.mid(at + 1)};
}

// Returns two texts, the counterpart's date first and the payment line's second. The cases run
// from the most explicit to the least: two typed dates, one typed date, the execution date alone,
// then today. With an execution date of 15.03.2024, a gap of 2 and no accounting date, the
// counterpart gets 13.03.2024 and the payment line keeps the payment's own date text.
QStringList ZVNAccountingExport::splittedAccDateStringInPaymentWithPlugin(Payment& payment,
                                                                          const QVariantMap& plugin) const
{
    const QString format = dateFormatInPlugin(plugin);
    const int gap = accDateGapInPlugin(plugin);
    const QString accDate = payment.accDate().isNull() ? QStringLiteral("") : payment.accDate();
    const QString executionText = payment.dateString().isNull() ? QStringLiteral("") : payment.dateString();
    // A lambda, so that the payment's date is shifted and formatted only in the branches that need
    // it, both of which have an execution text. The gap is subtracted: a positive one dates the
    // counterpart earlier, a negative one later.
    const auto computed = [&] { return zvnDescriptionWithFormat(payment.date().addDays(-gap), format); };
    if (!accDate.isEmpty()) {
        const QStringList parts = splittedStringWithSplitter(accDate, fieldSplitterInPlugin(plugin));
        // Equal halves mean that no splitter was found or that the same date stands on both sides
        // of it. The code below therefore uses the first part, never accDate itself, which may
        // still hold the splitter.
        if (parts.at(0) != parts.at(1))
            return parts;
        // Without an execution date the one accounting date dates both lines: the date filled in for such a
        // payment (today) would otherwise leave its payment line undated from the second line built on.
        if (executionText.isEmpty())
            return {parts.at(0), parts.at(0)};
        // One typed date that differs from the execution date belongs to the counterpart; the
        // payment line keeps the execution date.
        if (executionText != accDate)
            return {parts.at(0), executionText};
        // An accounting date that merely repeats the execution date counts as not chosen, so the
        // gap applies as it does for an empty one.
        return {computed(), executionText};
    }
    // Computed dates go into the file only; the payment keeps its own (empty) accounting date.
    if (!executionText.isEmpty())
        return {computed(), executionText};
    // Reached only when the payment has neither an accounting nor an execution date; both lines
    // then carry the same day and the gap is not applied.
    const QDate today = today_.isValid() ? today_ : QDate::currentDate();
    const QString text = zvnDescriptionWithFormat(QDateTime(today, QTime(12, 0)), format);
    return {text, text};
}

QString ZVNAccountingExport::counterpartFieldValue(Payment& payment, const QString& field,
                                                   const QVariantMap& plugin) const
{
    // Field names come from the plug-in's settings, so the payment is asked first whether it knows
    // the name; an unknown one leaves its column empty.
    if (!payment.respondsToAttribute(field))
        return QStringLiteral("");
    const QVariant value = payment.valueForKey(field);
    if (!value.isValid() || value.isNull())
        return QStringLiteral("");
    if (value.typeId() == QMetaType::QDateTime) {
        // A date goes out in the plug-in's pattern, as every date of the export does.
        return value.toDateTime().isValid()
                   ? zvnDescriptionWithFormat(value.toDateTime(), dateFormatInPlugin(plugin))
                   : QStringLiteral("");
    }
    return plainTextOfValue(value);
}

QString ZVNAccountingExport::plainTextOfValue(const QVariant& value)
{
    // The built-in types have constant ids and fit a switch; Decimal and the optionals are
    // registered at run time and are compared by meta type further down.
    switch (value.typeId()) {
    case QMetaType::QString:
        return value.toString();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return QString::number(value.toLongLong());
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::Double:
        // Fifteen significant digits hide the binary rounding of a double: 0.1 + 0.2 is written
        // 0.3, not 0.30000000000000004.
        return QString::number(value.toDouble(), 'g', 15);
    default:
        break;
    }
    if (value.metaType() == QMetaType::fromType<Decimal>())
        return exportPlainNumber(value.value<Decimal>().toString());
    if (value.metaType() == QMetaType::fromType<std::optional<Decimal>>()) {
        const auto decimal = value.value<std::optional<Decimal>>();
        return decimal ? exportPlainNumber(decimal->toString()) : QStringLiteral("");
    }
    if (value.metaType() == QMetaType::fromType<std::optional<int>>()) {
        const auto number = value.value<std::optional<int>>();
        return number ? QString::number(*number) : QStringLiteral("");
    }
    // Anything else has no text an accounting program could read.
    return QStringLiteral("");
}

// Builds the first of the two entries. With the account "6000~1020" and the text "Rent~March", the
// accAccountNumber column gets 6000, accMyAccountNumber gets 1020 and accText gets "March".
QString ZVNAccountingExport::accExportCounterpartValueOfPaymentWithPlugin(Payment& payment,
                                                                          const QVariantMap& plugin) const
{
    // Null, not an empty text: the callers test isNull to tell "no counterpart" from a line.
    if (!shouldCounterpartBeCreatedForPaymentPlugin(payment, plugin))
        return QString();
    const QString splitter = fieldSplitterInPlugin(plugin);
    const QStringList accounts = splittedStringWithSplitter(payment.accAccountNumber(), splitter);
    // Chosen before the split, so a beneficiary that stands in for a missing text is split by the
    // same rule.
    const QString text = payment.accText().isEmpty() ? payment.beneficiary() : payment.accText();
    const bool guarded = shouldGuardFormulasInPlugin(plugin);
    // Used for the accounts, the text and the remaining fields. The amount bypasses it, because an
    // apostrophe would turn a negative amount into text.
    const auto textValue = [guarded](const QString& value) { return guarded ? formulaGuardedText(value) : value; };
    QStringList values;
    for (const QString& field : plugin.value(QStringLiteral("fields")).toStringList()) {
        if (field == QLatin1String("accAccountNumber"))
            values.append(textValue(accounts.at(0)));
        else if (field == QLatin1String("accMyAccountNumber"))
            values.append(textValue(accounts.at(1)));
        else if (field == QLatin1String("accText"))
            values.append(textValue(splittedStringWithSplitter(text, splitter).at(1)));
        else if (field == QLatin1String("accDate"))
            values.append(splittedAccDateStringInPaymentWithPlugin(payment, plugin).at(0));
        else if (field == QLatin1String("amount") || field == QLatin1String("date"))
            // The amount rule of the payment line: one file, one decimal mark.
            values.append(stringValueForDatesAndAmountInPaymentWithCommaDateFormat(
                field, payment, commaInPlugin(plugin), dateFormatInPlugin(plugin)));
        else
            values.append(textValue(counterpartFieldValue(payment, field, plugin)));
    }
    return values.join(fieldSeparatorInPlugin(plugin));
}

// Builds the payment's own line, the mirror of the counterpart: "6000~1020" gives 1020 and
// "Rent~March" gives "Rent". A payment without a splitter passes through the same code, since the
// split then returns the whole text as either part. accMyAccountNumber has no case here and is
// read from the payment like any other field.
QString
ZVNAccountingExport::accExportValueOfPaymentWithoutCounterpartWithPlugin(Payment& payment,
                                                                         const QVariantMap& plugin) const
{
    const QString splitter = fieldSplitterInPlugin(plugin);
    const bool withCounterpart = shouldCounterpartBeCreatedForPaymentPlugin(payment, plugin);
    const QString text = payment.accText().isEmpty() ? payment.beneficiary() : payment.accText();
    const bool guarded = shouldGuardFormulasInPlugin(plugin);
    const auto textValue = [guarded](const QString& value) { return guarded ? formulaGuardedText(value) : value; };
    QStringList values;
    for (const QString& field : plugin.value(QStringLiteral("fields")).toStringList()) {
        if (field == QLatin1String("accAccountNumber")) {
            values.append(textValue(splittedStringWithSplitter(payment.accAccountNumber(), splitter).at(1)));
        } else if (field == QLatin1String("accText")) {
            const QString first = splittedStringWithSplitter(text, splitter).at(0);
            // The prefix is added only when a counterpart line exists as well. It goes on before
            // the guard, which must judge the character the cell really starts with.
            values.append(textValue(withCounterpart ? stringToPrependInPlugin(plugin) + first : first));
        } else if (field == QLatin1String("accDate")) {
            values.append(splittedAccDateStringInPaymentWithPlugin(payment, plugin).at(1));
        } else if (field == QLatin1String("amount") || field == QLatin1String("date")) {
            values.append(stringValueForDatesAndAmountInPaymentWithCommaDateFormat(
                field, payment, commaInPlugin(plugin), dateFormatInPlugin(plugin)));
        } else {
            values.append(textValue(counterpartFieldValue(payment, field, plugin)));
        }
    }
    return values.join(fieldSeparatorInPlugin(plugin));
}

QString ZVNAccountingExport::accExportValueOfPaymentAndCounterpartWithPlugin(Payment& payment,
                                                                             const QVariantMap& plugin) const
{
    const QString counterpart = accExportCounterpartValueOfPaymentWithPlugin(payment, plugin);
    const QString line = accExportValueOfPaymentWithoutCounterpartWithPlugin(payment, plugin);
    // Both lines form one record with the separator inside it, so joinedRecords needs no knowledge
    // of pairs. The counterpart comes first.
    return counterpart.isNull() ? line : counterpart + recordsSeparatorInPlugin(plugin) + line;
}

QString ZVNAccountingExport::joinedRecords(const QStringList& records, const QVariantMap& plugin)
{
    const QString separator = recordsSeparatorInPlugin(plugin);
    QString text = records.join(separator);
    // The closing separator is the plug-in's own line end, whatever it is, not necessarily a CR.
    // An empty text stays empty, so a batch without records does not yield a lone line end.
    if (!text.isEmpty() && plugin.value(QStringLiteral("hasEndingCR")).toBool())
        text += separator;
    return text;
}

QString ZVNAccountingExport::fileStringWithCounterpartsOnlyPlugin(const PaymentList& payments,
                                                                  const QVariantMap& plugin) const
{
    QStringList records;
    for (const auto& payment : payments) {
        if (!payment)
            continue;
        const QString line = accExportCounterpartValueOfPaymentWithPlugin(*payment, plugin);
        // Payments without a counterpart are left out altogether; an empty record would show up as
        // a blank line in the file.
        if (!line.isNull())
            records.append(line);
    }
    return joinedRecords(records, plugin);
}

// Payments that do have a counterpart are written too, but with their payment line only; the other
// half comes from fileStringWithCounterpartsOnlyPlugin.
QString ZVNAccountingExport::fileStringWithPaymentsWithoutCounterpartsPlugin(const PaymentList& payments,
                                                                             const QVariantMap& plugin) const
{
    QStringList records;
    for (const auto& payment : payments)
        if (payment)
            records.append(accExportValueOfPaymentWithoutCounterpartWithPlugin(*payment, plugin));
    return joinedRecords(records, plugin);
}

// The number of lines can exceed the number of payments: three payments, one of them with a split
// account, give four lines.
QString ZVNAccountingExport::fileStringWithPaymentsAndCounterpartsPlugin(const PaymentList& payments,
                                                                         const QVariantMap& plugin) const
{
    QStringList records;
    for (const auto& payment : payments)
        if (payment)
            records.append(accExportValueOfPaymentAndCounterpartWithPlugin(*payment, plugin));
    return joinedRecords(records, plugin);
}
