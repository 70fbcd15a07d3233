// The entry texts, transaction-code texts and attachments of ZVNCamt053Parser.
#include "statements/iso20022/ZVNCamt053Parser.h"
#include "statements/iso20022/ISOImagePdf.h"

#include "foundation/DataTreePaths.h"
#include "foundation/Localization.h"
#include "platform/PropertyList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// A table of the resources keyed by language code, then by code.
QHash<QString, QHash<QString, QString>> camtTextsTable(const QString& resource)
{
    QHash<QString, QHash<QString, QString>> table;
    const auto plist = PropertyList::readFile(resource);
    // A resource that can't be read, or whose root is no dictionary, gives an empty table.
    // Look-ups then find no text and callers fall back as they do for an unknown code.
    if (!plist || !plist->isDictionary())
        return table;
    for (const auto& [language, codes] : plist->entries()) {
        // The [] operator creates the language's inner table when it is not there yet. The
        // reference stays valid because nothing else is inserted into the outer table while the
        // codes are filled in.
        QHash<QString, QString>& texts = table[language];
        for (const auto& [code, text] : codes.entries())
            texts.insert(code, text.toString());
    }
    return table;
}

// An unknown language and an unknown code both end in an empty string that is not null, so callers
// have to test with isEmpty().
QString camtTableText(const QHash<QString, QHash<QString, QString>>& table, const QString& code)
{
    return table.value(interfaceLanguageCode()).value(code, QStringLiteral(""));
}

const QHash<QString, QHash<QString, QString>>& camtEpcCodes()
{
    // Read once, at first use, with all languages. The language is picked at each look-up, so
    // these texts follow a change of the interface language, unlike those of btcDictionary().
    static const auto table = camtTextsTable(QStringLiteral(":/EpcCodes.plist"));
    return table;
}

const QHash<QString, QHash<QString, QString>>& camtEpcTriggerTags()
{
    static const auto table = camtTextsTable(QStringLiteral(":/EpcTriggerTags.plist"));
    return table;
}

// A name from a delivery that may name a file of the attachments folder: one plain path component.
bool camtIsPlainFileName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

bool camtIsPdf(const QString& path)
{
    QFile file(path);
    // The content decides, not the suffix. A file that can't be opened or is shorter than five
    // bytes counts as no PDF.
    return file.open(QIODevice::ReadOnly) && file.read(5) == "%PDF-";
}

} // namespace

// --- Texts

QString ZVNCamt053Parser::textAtIndexGetDetailedText(qint64 index, QString* detailedText,
                                                     QString* error) const
{
    // Cleared before the first query, so that a failure never leaves an earlier caller's text
    // behind.
    if (detailedText)
        *detailedText = QString();
    QString queryError;
    // Captures queryError by reference and so reports whichever query failed last. The null result
    // is no proof of failure, as an entry without any texts also returns null: callers must look
    // at the error.
    auto fail = [&]() {
        if (error)
            *error = queryError;
        return QString();
    };
    qint64 details = 0;
    hasNtryDtlsAtIndexGetCount(index, &details, &queryError);
    if (!queryError.isNull())
        return fail();
    const QString information = addtlNtryInfAtIndex(index, &queryError);
    if (!queryError.isNull())
        return fail();
    const QString instructed = amtDtlsAtIndex(index, &queryError);
    if (!queryError.isNull())
        return fail();
    const QString codeText = bankTextCodeAtIndex(index, &queryError);
    if (!queryError.isNull())
        return fail();

    // Creditor names: the transactions of each entry detail, up to the number of entry details (one
    // entry detail: its first transaction) and never past the transactions the detail holds.
    QString names;
    const XmlNode entry = entryAt(index);
    const QList<XmlNode> detailNodes = entry.children(QStringLiteral("NtryDtls"));
    qint64 bound = 0;
    if (hasTxDtlsAtIndexGetCount(index, &bound, &queryError)) {
        for (qint64 j = 0; j < details; ++j) {
            // With three entry details the bound is 3: a detail holding five transactions
            // contributes its first three, and a detail holding one contributes that one.
            const qint64 transactions = std::min<qint64>(
                bound, detailNodes.value(qsizetype(j)).children(QStringLiteral("TxDtls")).size());
            for (qint64 k = 0; k < transactions; ++k) {
                QString account;
                bool isIBAN = false;
                const QString name = cdtrAtIndex(index, j, k, &account, &isIBAN, &queryError);
                if (!queryError.isNull())
                    return fail();
                if (!names.isEmpty())
                    names += QLatin1String(", ");
                names += name;
            }
        }
    }
    if (!queryError.isNull())
        return fail();

    // Both texts grow side by side, one part per line, and differ only in the entry information at
    // the end. An empty part adds no line.
    QString shortText;
    QString longText;
    if (!codeText.isEmpty()) {
        shortText = codeText;
        longText = codeText;
    }
    if (!names.isEmpty()) {
        for (QString* text : {&shortText, &longText}) {
            if (!text->isEmpty())
                *text += QLatin1Char('\n');
            *text += names;
        }
    }
    // A line break in the short text means that it already has two parts. Code text "Transfer"
    // with the name "Anna" therefore leaves the instructed amount out of both texts, while
    // "Transfer" alone becomes "Transfer", then "USD 10.00" on the next line.
    if (!shortText.contains(QLatin1Char('\n')) && !instructed.isEmpty()) {
        for (QString* text : {&shortText, &longText}) {
            if (!text->isEmpty())
                *text += QLatin1Char('\n');
            *text += instructed;
        }
    }
    // The information always goes into the long text, in its detailed form. The short text takes
    // it, unexpanded, only when nothing else has filled it.
    if (!information.isEmpty()) {
        if (!longText.isEmpty())
            longText += QLatin1Char('\n');
        longText += detailedTextWithString(information);
        if (shortText.isEmpty())
            shortText = information;
    }
    // Success is reported as a null string, matching the isNull() tests used on queryError above.
    if (error)
        *error = QString();
    if (detailedText)
        *detailedText = longText;
    return shortText;
}

bool ZVNCamt053Parser::hasNtryDtlsAtIndexGetCount(qint64 index, qint64* count, QString* error) const
{
    if (error)
        *error = QString();
    const qsizetype found = entryAt(index).children(QStringLiteral("NtryDtls")).size();
    if (count)
        *count = found;
    return found > 0;
}

// The count is that of the NtryDtls groups, not of the transactions, and is set even when the
// result is false. The result tells whether at least one group holds a TxDtls.
bool ZVNCamt053Parser::hasTxDtlsAtIndexGetCount(qint64 index, qint64* count, QString* error) const
{
    if (error)
        *error = QString();
    const QList<XmlNode> details = entryAt(index).children(QStringLiteral("NtryDtls"));
    if (count)
        *count = details.size();
    return std::any_of(details.cbegin(), details.cend(), [](const XmlNode& detail) {
        return !detail.firstChild(QStringLiteral("TxDtls")).isNull();
    });
}

QString ZVNCamt053Parser::cdtrAtIndex(qint64 index, qint64 detail, qint64 transaction,
                                      QString* creditorAccount, bool* isIBAN, QString* error) const
{
    if (error)
        *error = QString();
    if (creditorAccount)
        *creditorAccount = QString();
    if (isIBAN)
        *isIBAN = false;
    // value() gives a default-constructed node for a position outside the list, so detail and
    // transaction need no range check here.
    const XmlNode detailNode = entryAt(index).children(QStringLiteral("NtryDtls")).value(qsizetype(detail));
    const XmlNode tx = detailNode.children(QStringLiteral("TxDtls")).value(qsizetype(transaction));
    const XmlNode parties = childAt(tx, u"RltdPties");
    // .08 puts the creditor's name one level deeper (Cdtr/Pty/Nm).
    QString name = textOf(childAt(parties, u"Cdtr/Nm"));
    if (name.isNull())
        name = textOf(childAt(parties, u"Cdtr/Pty/Nm"));
    const QString iban = textOf(childAt(parties, u"CdtrAcct/Id/IBAN"));
    if (!iban.isNull()) {
        if (creditorAccount)
            *creditorAccount = iban;
        // Set only when an IBAN was found. An account taken from the other identification leaves
        // the flag false, which is how callers tell the two apart.
        if (isIBAN)
            *isIBAN = true;
    } else if (creditorAccount) {
        *creditorAccount = textOf(childAt(parties, u"CdtrAcct/Id/Othr"));
    }
    return name;
}

// Absent information and a failed query both come back as an empty string that is not null, so
// only the error separates them. Texts of the bank "CS" are split into their subfields first;
// those of other banks pass unchanged.
QString ZVNCamt053Parser::addtlNtryInfAtIndex(qint64 index, QString* error) const
{
    QString text = ntryAddtlNtryInfAtIndex(index, error);
    if (text.isNull())
        return QStringLiteral("");
    if (bank() == QLatin1String("CS")) {
        text = parsedAddtlNtryInfCS(text);
        if (text.isNull())
            return QStringLiteral("");
    }
    return text;
}

QString ZVNCamt053Parser::parsedAddtlNtryInfCS(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return QString();
    // A code without description stands as itself: the text of the subfield must not be lost.
    auto describe = [](const QString& code) {
        const QString description = epcDescriptionForEpcCodeOrTag(code);
        return description.isEmpty() ? code : description;
    };
    // Subfields are separated by "?" and start with a two-character code. Without descriptions for
    // the codes, "?20ABCD?30EFGH" gives "20: ABCD", a line break and "30: EFGH"; the last subfield
    // gets no line break.
    const qsizetype length = trimmed.size();
    QString result;
    qsizetype p = 0;
    // Text before the first "?" has no code of its own, so it is looked up as a whole and put on
    // its own line. This can apply to the first token only.
    bool uncoded = !trimmed.startsWith(QLatin1Char('?'));
    if (!uncoded)
        p = 1;
    while (p < length) {
        qsizetype end = trimmed.indexOf(QLatin1Char('?'), p);
        if (end < 0)
            end = length;
        const QString token = trimmed.mid(p, end - p);
        p = end;
        if (uncoded) {
            result += describe(token) + QLatin1Char('\n');
            uncoded = false;
        } else if (length - p >= 3) {
            result += describe(token.left(2)) + QLatin1String(": ") + token.mid(2) + QLatin1Char('\n');
        } else if (token.size() >= 4) {
            result += describe(token.left(2)) + QLatin1String(": ") + token.mid(2);
        }
        // Steps over the separator at which the token ended. Without this the next search would
        // find the same "?" again and the loop would not advance.
        if (p < length)
            ++p;
    }
    return result;
}

// Gives a text only when the instructed currency is present and differs from the entry's: an
// instructed 12.5 USD on a CHF entry becomes "USD 12.50", while on a USD entry the result is
// empty.
QString ZVNCamt053Parser::amtDtlsAtIndex(qint64 index, QString* error) const
{
    QString currency;
    ntryAmtAtIndexGetCurrency(index, &currency, error);
    const XmlNode instructed = childAt(entryAt(index), u"AmtDtls/InstdAmt/Amt");
    const QString instructedCurrency = instructed.attribute(QStringLiteral("Ccy")).trimmed();
    if (instructedCurrency.isEmpty() || instructedCurrency == currency)
        return QStringLiteral("");
    const QString amount = textOf(instructed);
    if (amount.isNull())
        return QStringLiteral("");
    return instructedCurrency + QLatin1Char(' ') + formattedInstdAmt(amount);
}

// Pads to at least two decimals without rounding or cutting: "5" becomes "5.00", "5.5" becomes
// "5.50", and "5.125" stays as it is. It works on the text, so no precision is lost.
QString ZVNCamt053Parser::formattedInstdAmt(const QString& amount)
{
    if (amount.isEmpty())
        return QStringLiteral("0.00");
    const qsizetype dot = amount.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return amount + QLatin1String(".00");
    const qsizetype decimals = amount.size() - dot - 1;
    return decimals >= 2 ? amount : amount + QString(2 - decimals, QLatin1Char('0'));
}

QString ZVNCamt053Parser::ntryBkTxCdDomnAtIndex(qint64 index, QString* error) const
{
    if (error)
        *error = QString();
    return textOf(childAt(entryAt(index), u"BkTxCd/Domn/Cd"));
}

QString ZVNCamt053Parser::ntryBkTxCdDomnFmlyAtIndex(qint64 index, QString* error) const
{
    if (error)
        *error = QString();
    return textOf(childAt(entryAt(index), u"BkTxCd/Domn/Fmly/Cd"));
}

QString ZVNCamt053Parser::ntryBkTxCdDomnFmlySubFmlyCdAtIndex(qint64 index, QString* error) const
{
    if (error)
        *error = QString();
    return textOf(childAt(entryAt(index), u"BkTxCd/Domn/Fmly/SubFmlyCd"));
}

QString ZVNCamt053Parser::bankTextCodeAtIndex(qint64 index, QString* error) const
{
    const QString domain = ntryBkTxCdDomnAtIndex(index, error);
    const QString family = ntryBkTxCdDomnFmlyAtIndex(index, error);
    const QString subFamily = ntryBkTxCdDomnFmlySubFmlyCdAtIndex(index, error);
    // The key needs all three parts, as in "PMNT-RCDT-ESCT". A missing part and a key without an
    // entry both return null, and the entry text then starts with its next part.
    if (domain.isNull() || family.isNull() || subFamily.isNull())
        return QString();
    return btcDictionary().value(domain + QLatin1Char('-') + family + QLatin1Char('-') + subFamily);
}

const QHash<QString, QString>& ZVNCamt053Parser::btcDictionary()
{
    // The language current at first use stays for the life of the process.
    static const QHash<QString, QString> texts =
        camtTextsTable(QStringLiteral(":/BTC.plist")).value(interfaceLanguageCode());
    return texts;
}

QString ZVNCamt053Parser::epcDescriptionForEpcCode(const QString& code)
{
    return camtTableText(camtEpcCodes(), code);
}

QString ZVNCamt053Parser::epcTriggerTagDescriptionForEpcTriggerTag(const QString& tag)
{
    return camtTableText(camtEpcTriggerTags(), tag);
}

// The trigger tags take precedence: a text found in both tables gets the tag's description. An
// empty result means that neither table knows it.
QString ZVNCamt053Parser::epcDescriptionForEpcCodeOrTag(const QString& codeOrTag)
{
    const QString tag = epcTriggerTagDescriptionForEpcTriggerTag(codeOrTag);
    return tag.isEmpty() ? epcDescriptionForEpcCode(codeOrTag) : tag;
}

// --- Attachments

QString ZVNCamt053Parser::finalImageNameAtIndex(qint64 index, QString* error) const
{
    if (error)
        *error = QString();
    if (imagesNames_.isEmpty())
        return QString();
    const XmlNode entry = entryAt(index);
    // The entry's own reference is tried first. The proprietary references of the transaction
    // matter only when it leads to no usable file.
    QString name = finalImageNameForReference(textOf(childAt(entry, u"AcctSvcrRef")));
    if (!name.isNull())
        return name;
    const XmlNode refs = childAt(entry, u"NtryDtls/TxDtls/Refs");
    for (const XmlNode& proprietary : refs.children(QStringLiteral("Prtry"))) {
        // The first reference of type "00" settles the result, even when no file is found for it.
        if (textOf(proprietary.firstChild(QStringLiteral("Tp"))) == QLatin1String("00"))
            return finalImageNameForReference(textOf(proprietary.firstChild(QStringLiteral("Ref"))));
    }
    return QString();
}

// Although const, this changes the attachments folder: it may convert, rename or remove the file
// it finds. The name returned is that of the resulting PDF, and null means that no usable
// attachment exists.
QString ZVNCamt053Parser::finalImageNameForReference(const QString& reference) const
{
    // The attachments of a delivery are named after the first 23 characters of the bank's reference.
    constexpr qsizetype kKeyLength = 23;
    if (reference.size() < kKeyLength)
        return QString();
    const QString key = reference.left(kKeyLength);
    // The key may stand anywhere in the name. When several names contain it, the first in the list
    // wins.
    const auto found = std::find_if(imagesNames_.cbegin(), imagesNames_.cend(),
                                    [&key](const QString& name) { return name.contains(key); });
    if (found == imagesNames_.cend() || !camtIsPlainFileName(*found))
        return QString();
    const QString folder = imagesFolder_.isEmpty() ? camtPDFFolderPath() : imagesFolder_;
    const QString path = QDir(folder).filePath(*found);
    const QFileInfo info(path);
    // isFile() follows links and is true for a link to a file, so links need their own test to be
    // refused.
    if (!info.isFile() || info.isSymLink())
        return QString();
    // completeBaseName() drops only the last suffix: "a.b.tif" becomes "a.b.pdf".
    const QString pdfName = info.completeBaseName() + QLatin1String(".pdf");
    if (found->endsWith(QLatin1String(".pdf"))) {
        // An image delivered under a PDF name becomes the PDF its name promises.
        if (camtIsPdf(path) || ISOImagePdf::writeImageAsOnePagePdf(path, path))
            return *found;
        return QString();
    }
    if (camtIsPdf(path)) {
        // QFile::rename() does not overwrite, so an existing file of the target name makes this
        // fail and the delivered file stays where it is.
        if (!QFile::rename(path, QDir(folder).filePath(pdfName)))
            return QString();
        return pdfName;
    }
    if (!ISOImagePdf::writeImageAsOnePagePdf(path, QDir(folder).filePath(pdfName)))
        return QString();
    // Removed only once the PDF has been written, so a failed conversion keeps the delivered
    // image.
    QFile::remove(path);
    return pdfName;
}
