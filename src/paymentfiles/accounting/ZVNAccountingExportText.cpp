// Plain mode of the accounting export: the value of one field, the line of a payment and the whole text.
#include "paymentfiles/accounting/ZVNAccountingExport.h"

#include "foundation/ApplicationIdentity.h"
#include "model/Payment.h"
#include "model/kinds/PaymentOpticalQR.h"
#include "model/kinds/PaymentQR.h"
#include "platform/Decimal.h"

#include <QHash>

namespace {

// Serves both as the field name in a plug-in and as the text that field yields;
// fileStringWithPaymentsPluginExportAll later looks for that text in the finished line.
const QString kSplitLineMarker = QStringLiteral("splitLine");

// Turns a null string into an empty one that is not null, so both kinds look the same to the
// callers.
QString textOrEmpty(const QString& text)
{
    return text.isNull() ? QStringLiteral("") : text;
}

// 12.50 kept in cents goes out as 12.5, the plain decimal text accounting programs read.
// A text as it stands, a number as its decimal text; anything else has no text an accounting program reads.
QString plainScalarText(const QVariant& value)
{
    return ZVNAccountingExport::plainTextOfValue(value);
}

// A QVariant holding an empty std::optional is itself valid and not null, so the two optional
// types have to be unwrapped to see that nothing is there. Zero and an empty text count as
// present.
bool plainIsAbsent(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return true;
    if (value.metaType() == QMetaType::fromType<std::optional<Decimal>>())
        return !value.value<std::optional<Decimal>>().has_value();
    if (value.metaType() == QMetaType::fromType<std::optional<int>>())
        return !value.value<std::optional<int>>().has_value();
    return false;
}

// Quotes inside the text are doubled before the outer pair is added, as CSV readers expect: 5"
// pipe becomes "5"" pipe".
QString csvQuoted(const QString& text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// Compared with case, on the plug-in's own entry: one without an extension is written as "txt" and
// is not quoted.
bool plainIsCsv(const QVariantMap& plugin)
{
    return plugin.value(QStringLiteral("pathExtension")).toString() == QLatin1String("csv");
}

// Removes blanks and tabs at both ends and nothing else. QString::trimmed would take line breaks
// as well.
QString plainTrimmed(const QString& text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (start < end && blank(text.at(start)))
        ++start;
    while (end > start && blank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

// The operations a plug-in may call by name with a leading minus sign. The plug-in file is the user's to
// edit: nothing outside this table is reachable from it.
using PaymentOperation = QString (*)(const Payment&);
const QHash<QString, PaymentOperation>& plainExporterOperations()
{
    // Each operation is listed with and without the trailing colon, so a plug-in may use either
    // spelling. A name that is missing yields a null pointer, which plainFieldValue tests before
    // it calls.
    static const QHash<QString, PaymentOperation> table{
        {QStringLiteral("zolVanReferenceForPayment:"), &ZVNAccountingExport::zolVanReferenceForPayment},
        {QStringLiteral("zolVanReferenceForPayment"), &ZVNAccountingExport::zolVanReferenceForPayment},
    };
    return table;
}

// The value of a property that is absent on the payment itself but has a stand-in.
QVariant plainStandIn(const Payment& payment, const QString& field)
{
    if (field == QLatin1String("accText"))
        return payment.beneficiary().isNull() ? QVariant() : QVariant(payment.beneficiary());
    const auto nonEmpty = [](const QString& text) { return text.isEmpty() ? QVariant() : QVariant(text); };
    if (const auto* qr = dynamic_cast<const PaymentQR*>(&payment)) {
        if (field == QLatin1String("benReference"))
            return nonEmpty(qr->benReferenceQr());
        // The payment's own IBAN comes first and the one from the QR code is used when that is
        // empty. If both are empty the result is invalid and the field stays blank.
        if (field == QLatin1String("benAccount")) {
            const QVariant iban = nonEmpty(qr->benIban());
            return iban.isValid() ? iban : nonEmpty(qr->benIbanQr());
        }
    }
    if (const auto* qr = dynamic_cast<const PaymentOpticalQR*>(&payment)) {
        if (field == QLatin1String("benAccount")) {
            const QVariant iban = nonEmpty(qr->benIban());
            return iban.isValid() ? iban : nonEmpty(qr->benIbanQr());
        }
    }
    return QVariant();
}

} // namespace

// A payment whose serial text is "17" gives "Zolvan+17". Plug-ins reach this through a field name
// with a leading minus sign.
QString ZVNAccountingExport::zolVanReferenceForPayment(const Payment& payment)
{
    return QStringLiteral("Zolvan+%1").arg(payment.serialAsString());
}

// Both account columns must be among the fields, since a swap needs the two of them.
bool ZVNAccountingExport::canSwapWithAttributes(const QStringList& fields)
{
    return fields.contains(QStringLiteral("accMyAccountNumber")) &&
           fields.contains(QStringLiteral("accAccountNumber"));
}

// A plug-in that creates counterpart entries is never split by this rule, even when it asks for
// splitting.
bool ZVNAccountingExport::shouldFieldsBeSplitForPlugin(const QVariantMap& plugin)
{
    return plugin.value(QStringLiteral("shouldEntryFieldBeSplit")).toBool() &&
           !plugin.value(QStringLiteral("shouldCreateCounterpartEntry")).toBool();
}

// One field with a bar is enough. The finished field text is tested, so a bar that propertyText
// has cut off does not count.
bool ZVNAccountingExport::isEntryDoubledForPaymentPlugin(Payment& payment, const QVariantMap& plugin) const
{
    if (!shouldFieldsBeSplitForPlugin(plugin))
        return false;
    for (const QString& field : plugin.value(QStringLiteral("fields")).toStringList())
        if (stringValueOfPaymentForAttributePlugin(payment, field, plugin).contains(QLatin1Char('|')))
            return true;
    return false;
}

QString ZVNAccountingExport::propertyText(Payment& payment, const QString& field, const QVariantMap& plugin) const
{
    QVariant value = payment.valueForKey(field);
    if (plainIsAbsent(value))
        value = plainStandIn(payment, field);
    if (plainIsAbsent(value))
        return QStringLiteral("");
    if (field == QLatin1String("amount") || field == QLatin1String("date") ||
        field == QLatin1String("accDate"))
        return stringValueForDatesAndAmountInPaymentWithCommaDateFormat(
            field, payment, commaInPlugin(plugin), plugin.value(QStringLiteral("dateFormat")).toString());
    QString text = plainScalarText(value);
    // For the listed fields the text ends before the first bar: "4000|VAT" gives "4000". Such a
    // field then has no second part that a bar could split off.
    if (plugin.value(QStringLiteral("zvnAddedToFields")).toStringList().contains(field)) {
        const qsizetype bar = text.indexOf(QLatin1Char('|'));
        if (bar >= 0)
            text.truncate(bar);
    }
    return text;
}

QString ZVNAccountingExport::concatenatedFieldsValue(Payment& payment, const QVariantMap& plugin) const
{
    const QVariantMap group = plugin.value(QStringLiteral("concatenatedFields")).toMap();
    const QStringList members = group.value(QStringLiteral("fields")).toStringList();
    const QVariant separatorValue = group.value(QStringLiteral("fieldSeparator"));
    // A separator that is not a text, or is missing, makes the whole group empty; an empty text is
    // accepted and joins the members directly.
    if (members.isEmpty() || separatorValue.typeId() != QMetaType::QString)
        return QStringLiteral("");
    const QString separator = separatorValue.toString();
    const bool skipEmpty = group.value(QStringLiteral("skipEmptyFields")).toBool();
    QString text;
    for (qsizetype i = 0; i < members.size(); ++i) {
        const QString& member = members.at(i);
        QString value;
        // The payment's own property comes first, so the constants of the group apply only when
        // the payment does not know the name.
        if (payment.respondsToAttribute(member)) {
            const QVariant raw = payment.valueForKey(member);
            if (!plainIsAbsent(raw)) {
                if (member == QLatin1String("amount") || member == QLatin1String("date") ||
                    member == QLatin1String("accDate"))
                    value = stringValueForDatesAndAmountInPaymentWithCommaDateFormat(
                        member, payment, commaInPlugin(plugin),
                        plugin.value(QStringLiteral("dateFormat")).toString());
                else
                    value = plainScalarText(raw);
            }
        } else if (member == QLatin1String("reference")) {
            value = group.value(QStringLiteral("reference")).toString();
        } else if (member == QLatin1String("localizedReference")) {
            value = group.value(QStringLiteral("localizedReference")).toMap().value(languageCode()).toString();
        }
        // Without skipEmptyFields an empty member keeps its separator, so positions stay fixed:
        // "A", nothing and "C" joined with "-" give "A--C". With it the middle member disappears
        // and the result is "A-C".
        if (skipEmpty && value.isEmpty())
            continue;
        text += value;
        if (i + 1 < members.size())
            text += separator;
    }
    return text;
}

// Gives the bare value and reports through quotable and guarded what the caller still has to do
// with it. The two steps are left to the callers because a value may first have to be cut into two
// columns, each treated on its own. Both pointers must be valid.
QString ZVNAccountingExport::plainFieldValue(Payment& payment, const QString& field, const QVariantMap& plugin,
                                             bool* quotable, bool* guarded) const
{
    *quotable = false;
    *guarded = false;
    // A leading plus sign marks fixed text: "+CHF" gives "CHF" for each payment. It returns with
    // both flags false, so the text goes out exactly as the plug-in has it.
    if (field.startsWith(QLatin1Char('+')))
        return field.mid(1);
    // An operation that is not in the table gives an empty column, which keeps the number of
    // columns right. Its result is neither quoted nor guarded.
    if (field.startsWith(QLatin1Char('-'))) {
        const PaymentOperation operation = plainExporterOperations().value(field.mid(1));
        return operation ? textOrEmpty(operation(payment)) : QStringLiteral("");
    }
    *quotable = plainIsCsv(plugin);
    // Texts only: a negative amount is a number, and dates are written by the plug-in's own pattern.
    *guarded = shouldGuardFormulasInPlugin(plugin) && field != QLatin1String("amount") &&
               field != QLatin1String("date") && field != QLatin1String("accDate");
    // Tested before the names below, so a payment with a property called "reference" uses its own
    // and not the plug-in's constant.
    if (payment.respondsToAttribute(field))
        return propertyText(payment, field, plugin);
    if (field == QLatin1String("reference"))
        return plugin.value(QStringLiteral("reference")).toString();
    if (field == QLatin1String("localizedReference"))
        return plugin.value(QStringLiteral("localizedReference")).toMap().value(languageCode()).toString();
    if (field == kSplitLineMarker)
        return kSplitLineMarker;
    if (field == QLatin1String("concatenatedFields"))
        return concatenatedFieldsValue(payment, plugin);
    // Any other name would call a pair operation of the payment by name; the payments have none a plug-in
    // may reach, so the field stays empty.
    return QStringLiteral("");
}

QString ZVNAccountingExport::stringValueOfPaymentForAttributePlugin(Payment& payment, const QString& field,
                                                                    const QVariantMap& plugin) const
{
    bool quotable = false;
    bool guarded = false;
    const QString value = plainFieldValue(payment, field, plugin, &quotable, &guarded);
    // The guard works on the bare text, before the quotes go round it; afterwards the first
    // character would be the quote and not that of the value.
    const QString text = guarded ? formulaGuardedText(value) : value;
    return quotable ? csvQuoted(text) : text;
}

// Decides the split for the whole batch and not for each payment: one value with two parts makes
// that column double in every line, so the lines keep the same number of columns.
QSet<QString> ZVNAccountingExport::splittedFieldsForPaymentsWithPlugin(const PaymentList& payments,
                                                                      const QVariantMap& plugin) const
{
    const QString splitter = fieldSplitterInPlugin(plugin);
    const QStringList fields = plugin.value(QStringLiteral("fields")).toStringList();
    QSet<QString> split;
    // An empty splitter has to stop here, because contains() is true for an empty text and every
    // field would be split. The fields listed as always split are then left whole as well.
    if (splitter.isEmpty())
        return split;
    // Fields the plug-in always writes as two columns (its header names both), whatever the payments hold:
    // a batch without any two-part value would otherwise give lines a column short of the header.
    for (const QString& field : plugin.value(QStringLiteral("alwaysSplitFields")).toStringList())
        if (fields.contains(field))
            split.insert(field);
    for (const QString& field : fields) {
        if (split.contains(field))
            continue;
        for (const auto& payment : payments) {
            bool quotable = false;
            bool guarded = false;
            // The bare value is searched, without quotes or guard. The first payment that matches
            // settles the field, and the break saves reading the others.
            if (payment && plainFieldValue(*payment, field, plugin, &quotable, &guarded).contains(splitter)) {
                split.insert(field);
                break;
            }
        }
    }
    return split;
}

QString ZVNAccountingExport::accExportValueOfPaymentWithPluginSplittedFields(
    Payment& payment, const QVariantMap& plugin, const QSet<QString>& splittedFields) const
{
    // Both conditions are needed: with the switch off, each field stays one column whatever
    // splittedFields holds.
    const bool splitting =
        plugin.value(QStringLiteral("shouldEntryFieldBeSplit")).toBool() && !splittedFields.isEmpty();
    const QString separator = fieldSeparatorInPlugin(plugin);
    const QString splitter = fieldSplitterInPlugin(plugin);
    QStringList values;
    for (const QString& field : plugin.value(QStringLiteral("fields")).toStringList()) {
        bool quotable = false;
        bool guarded = false;
        const QString value = plainFieldValue(payment, field, plugin, &quotable, &guarded);
        // Guards first and quotes second, as in stringValueOfPaymentForAttributePlugin. It runs on
        // each half of a split value, since the second half starts a column of its own and needs
        // the same treatment.
        const auto out = [quotable, guarded](const QString& text) {
            const QString column = guarded ? formulaGuardedText(text) : text;
            return quotable ? csvQuoted(column) : column;
        };
        if (!splitting || !splittedFields.contains(field)) {
            values.append(out(value));
            continue;
        }
        // Each column is quoted on its own, so that a split "csv" value stays two well-formed fields.
        const qsizetype at = value.indexOf(splitter);
        // The cut is at the first splitter. With "|" and the separator ";", "4000 | VAT" becomes
        // "4000;VAT" after trimming. A value without a splitter gets an empty second column, so
        // "4000" becomes "4000;" and, in a csv plug-in, "4000";"".
        if (at >= 0)
            values.append(out(plainTrimmed(value.left(at))) + separator +
                          out(plainTrimmed(value.mid(at + 1))));
        else
            values.append(out(value) + separator + out(QString()));
    }
    return values.join(separator);
}

QString ZVNAccountingExport::emptyLineWithElementsFieldSeparator(qsizetype count, const QString& separator)
{
    // A line of n empty columns has n - 1 separators: 3 with ";" gives ";;". One column or none
    // gives an empty line.
    return count > 1 ? separator.repeated(count - 1) : QStringLiteral("");
}

// Builds the plain text: an optional header, then one record for each payment that passes the
// status test. Null payments are skipped.
QString ZVNAccountingExport::fileStringWithPaymentsPluginExportAll(const PaymentList& payments,
                                                                   const QVariantMap& plugin,
                                                                   bool exportAll) const
{
    const QString separator = fieldSeparatorInPlugin(plugin);
    // Worked out once, before any line is built, because each line must be split in the same way.
    const QSet<QString> split = plugin.value(QStringLiteral("shouldEntryFieldBeSplit")).toBool()
                                    ? splittedFieldsForPaymentsWithPlugin(payments, plugin)
                                    : QSet<QString>();
    QStringList records;
    // The two extra places are for the header and the empty line after it.
    records.reserve(payments.size() + 2);
    const QVariant header = plugin.value(QStringLiteral("headerLine"));
    // The header is a list of column names; a single text also converts and then forms a list of
    // one, which goes out as it stands.
    if (header.isValid() && header.canConvert<QStringList>()) {
        records.append(header.toStringList().join(separator));
        if (plugin.value(QStringLiteral("emptyLineAfterHeaderLine")).toBool())
            records.append(emptyLineWithElementsFieldSeparator(split.size(), separator));
    }
    const bool splitLines = plugin.value(QStringLiteral("fields")).toStringList().contains(kSplitLineMarker);
    // The marker is replaced together with the separators around it, so neither half keeps an
    // empty column at the cut. In a txt plug-in with ";" the line "a;splitLine;b" becomes two
    // records, "a" and "b".
    const QString marker = separator + kSplitLineMarker + separator;
    const QString recordsSeparator = recordsSeparatorInPlugin(plugin);
    for (const auto& payment : payments) {
        // Unless exportAll is set, a payment needs status 12. One without a status counts as -1
        // and is left out.
        if (!payment || (!exportAll && payment->status().value_or(-1) != 12))
            continue;
        QString line = accExportValueOfPaymentWithPluginSplittedFields(*payment, plugin, split);
        if (splitLines)
            line.replace(marker, recordsSeparator);
        records.append(line);
    }
    return joinedRecords(records, plugin);
}
