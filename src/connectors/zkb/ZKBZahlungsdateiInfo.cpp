#include "connectors/zkb/ZKBZahlungsdateiInfo.h"

#include "foundation/AmountHelpers.h"
#include "foundation/DateHelpers.h"
#include "foundation/LeadingInteger.h"

namespace {

// "0.00" for a missing amount, as the texts write it.
QString formattedBetrag(const std::optional<Decimal>& amount)
{
    return amount ? formattedAmountString(*amount) : formattedAmountString(QVariant());
}

// The records of every element of that name, in document order; those whose reading fails are left out.
template <typename Record> QList<Record> readRecords(const QList<XmlNode>& nodes)
{
    QList<Record> records;
    for (const XmlNode& node : nodes) {
        Record record(node);
        if (record.parse())
            records.append(record);
    }
    return records;
}

} // namespace

bool ZKBZahlungsgruppe::parse()
{
    QString queryError;
    const XmlNode count = fieldNode(QStringLiteral("anzahlZahlungen"), &queryError);
    if (count.isNull() && !queryError.isNull()) {
        setError(queryError);
        return false;
    }
    anzahlZahlungen_ = count.isNull() ? 0 : leadingIntegerValue(count.text());
    if (!readZahlungStatus(&zahlungStatus_))
        return false;
    totalbetrag_ = decimalNumberWithSoapString(fieldText(QStringLiteral("totalbetrag")));
    waehrungCode_ = fieldText(QStringLiteral("waehrungCode"));
    return true;
}

QString ZKBZahlungsgruppe::zahlungStatusAsString() const
{
    return displayStringWithPostenStatus(zahlungStatus_);
}

bool ZKBZahlung::parse()
{
    if (!readZahlungStatus(&zahlungStatus_))
        return false;
    zahlungId_ = fieldInteger(QStringLiteral("zahlungId"));
    kundenId_ = fieldText(QStringLiteral("kundenId"));
    sequenzId_ = fieldInteger(QStringLiteral("sequenzId"));
    referenznummer_ = fieldText(QStringLiteral("referenznummer"));
    for (int line = 1; line <= 4; ++line)
        beguenstigter_[line - 1] = fieldText(QStringLiteral("beguenstigter") + QString::number(line));
    betrag_ = decimalNumberWithSoapString(fieldText(QStringLiteral("betrag")));
    waehrungCode_ = fieldText(QStringLiteral("waehrungCode"));
    ausfuehrungsdatum_ = dateWithSoapString(fieldText(QStringLiteral("ausfuehrungsdatum")));
    belastungskontoNummer_ = fieldText(QStringLiteral("belastungskontoNummer"));
    fehler_ = readRecords<ZKBMeldung>(fieldNodes(QStringLiteral("fehler")));
    warnungen_ = readRecords<ZKBMeldung>(fieldNodes(QStringLiteral("warnungen")));
    korrekturen_ = readRecords<ZKBMeldung>(fieldNodes(QStringLiteral("korrekturen")));
    auftraggeberId_ = fieldText(QStringLiteral("auftraggeberId"));
    absenderId_ = fieldText(QStringLiteral("absenderId"));
    return true;
}

bool ZKBTotalrecordInfo::parse()
{
    sequenzId_ = fieldInteger(QStringLiteral("sequenzId"));
    warnungen_ = readRecords<ZKBMeldung>(fieldNodes(QStringLiteral("warnungen")));
    korrekturen_ = readRecords<ZKBMeldung>(fieldNodes(QStringLiteral("korrekturen")));
    return true;
}

ZKBZahlungsdateiInfo::ZKBZahlungsdateiInfo(const XmlNode& node) : ZKBDatatype(node) {}

bool ZKBZahlungsdateiInfo::uploadSuccededForFile() const
{
    return error().isNull() &&
           (dateiStatus_ == DateiStatusEingeliefert || dateiStatus_ == DateiStatusAkzeptiert);
}

QString ZKBZahlungsdateiInfo::stringWithMeldungen(const QList<ZKBMeldung>& meldungen)
{
    QString text;
    for (const ZKBMeldung& meldung : meldungen) {
        if (!meldung.inhalt().isEmpty())
            text += meldung.inhalt() + QLatin1Char('\n');
    }
    return text;
}

QString ZKBZahlungsdateiInfo::stringWithFehlerHafteZahlungenMitStatus(qint32 status) const
{
    // Built by appending: the bank's texts may hold "%" and must not be taken as placeholders.
    QString text = QStringLiteral("Die Zahlungen werden nicht ausgefuehrt.\nFehler in der Datei ") +
                   dateiname_ + QLatin1Char('\n');
    for (const ZKBZahlung& zahlung : zahlungen_) {
        if (zahlung.zahlungStatus() != status)
            continue;
        text += QStringLiteral("Status: ") + stringWithPostenStatus(status) + QLatin1Char('\n');
        if (!zahlung.referenznummer().isEmpty())
            text += QStringLiteral("Referenznummer: ") + zahlung.referenznummer() + QLatin1Char('\n');
        for (int line = 1; line <= 4; ++line) {
            if (!zahlung.beguenstigter(line).isEmpty())
                text += QStringLiteral("Begünstigter Zeile %1:").arg(line) + zahlung.beguenstigter(line) +
                        QLatin1Char('\n');
        }
        text += QStringLiteral("Betrag: ") + formattedBetrag(zahlung.betrag()) + QLatin1Char('\n');
        if (!zahlung.waehrungCode().isEmpty())
            text += QStringLiteral("Währung: ") + zahlung.waehrungCode() + QLatin1Char('\n');
        if (zahlung.ausfuehrungsdatum().isValid())
            text += QStringLiteral("Ausführungsdatum: ") + dottedDateString(zahlung.ausfuehrungsdatum()) +
                    QLatin1Char('\n');
        if (!zahlung.belastungskontoNummer().isEmpty())
            text += QStringLiteral("Belastungskonto: ") + zahlung.belastungskontoNummer() + QLatin1Char('\n');
        const QString fehler = stringWithMeldungen(zahlung.fehler());
        if (!fehler.isEmpty())
            text += QStringLiteral("Fehler:\n") + fehler;
        const QString warnungen = stringWithMeldungen(zahlung.warnungen());
        if (!warnungen.isEmpty())
            text += QStringLiteral("Warnungen:\n") + warnungen;
        const QString korrekturen = stringWithMeldungen(zahlung.korrekturen());
        if (!korrekturen.isEmpty())
            text += QStringLiteral("Korrekturen:\n") + korrekturen + QLatin1Char('\n');
        text += QStringLiteral("\n\n");
    }
    return text;
}

QString ZKBZahlungsdateiInfo::shortMessageInZahlungsDateiInfos() const
{
    QString text;
    const QString fehler = zvnFehlerMeldung();
    if (!fehler.isEmpty())
        text += fehler + QStringLiteral("\n\n");
    if (!dateiname_.isEmpty())
        text += QStringLiteral("Datei: ") + dateiname_ + QLatin1Char('\n');
    if (anzahlZahlungen_ > 0) {
        text += QString::number(anzahlZahlungen_) + QLatin1Char(' ') +
                (anzahlZahlungen_ == 1 ? QStringLiteral("Zahlung für ") : QStringLiteral("Zahlungen für ")) +
                formattedBetrag(totalbetrag_) + QLatin1Char('\n');
    }
    return text;
}

QString ZKBZahlungsdateiInfo::messageInZahlungsDateiInfos() const
{
    QString text;
    const QString fehler = zvnFehlerMeldung();
    if (!fehler.isEmpty())
        text += fehler + QStringLiteral("\n\n");
    if (anzahlZahlungen_ > 0) {
        const bool one = anzahlZahlungen_ == 1;
        text += QString::number(anzahlZahlungen_) + QLatin1Char(' ') +
                (one ? QStringLiteral("Zahlung für ") : QStringLiteral("Zahlungen für ")) +
                formattedBetrag(totalbetrag_) +
                (one ? QStringLiteral(" wurde übermittelt\n") : QStringLiteral(" wurden übermittelt\n"));
    }
    for (const ZKBZahlungsgruppe& gruppe : zahlungsgruppen_) {
        text += QStringLiteral("Mit Status ") + gruppe.zahlungStatusAsString() + QStringLiteral(": ") +
                QString::number(gruppe.anzahlZahlungen()) +
                (gruppe.anzahlZahlungen() >= 2 ? QStringLiteral(" Zahlungen für ")
                                               : QStringLiteral(" Zahlung für ")) +
                formattedBetrag(gruppe.totalbetrag());
        if (gruppe.zahlungStatus() == PostenStatusFehlerhaft)
            text += QLatin1Char('\n') + stringWithFehlerHafteZahlungenMitStatus(PostenStatusFehlerhaft);
        text += QStringLiteral("\n\n");
    }
    return text;
}

bool ZKBZahlungsdateiInfo::uploadSuccededForFileGetStatusMessagesGetFinalMessage(QString* statusMessage,
                                                                                 QString* finalMessage) const
{
    const auto handOut = [&](const QString& status, const QString& final) {
        if (statusMessage)
            *statusMessage = status.trimmed();
        if (finalMessage)
            *finalMessage = final.trimmed();
    };
    if (!error().isNull()) {
        handOut(error(), error());
        return false;
    }
    if (dateiStatus_ == DateiStatusEingeliefert || dateiStatus_ == DateiStatusAkzeptiert) {
        QString listing;
        for (const ZKBZahlungsgruppe& gruppe : zahlungsgruppen_) {
            const qint32 status = gruppe.zahlungStatus();
            if (status == PostenStatusFehlerhaft || status == PostenStatusGeloescht ||
                status == PostenStatusBlockiert)
                listing += stringWithFehlerHafteZahlungenMitStatus(status) + QLatin1Char('\n');
        }
        if (!listing.isEmpty()) {
            handOut(listing, QString());
            return false;
        }
        const QString summary = shortMessageInZahlungsDateiInfos();
        handOut(summary, QStringLiteral("Die Zahlungen wurden erfolgreich übermittelt\n\n") + summary);
        return true;
    }
    QString text = QStringLiteral("ZKB Fehler. Der Status ist: ") + stringWithDateiStatus(dateiStatus_);
    const QString summary = shortMessageInZahlungsDateiInfos();
    if (!summary.isEmpty())
        text += QLatin1Char('\n') + summary;
    handOut(text, text);
    return false;
}

bool ZKBZahlungsdateiInfo::parse()
{
    dateiId_ = fieldText(QStringLiteral("dateiId"));
    QString queryError;
    const XmlNode status = fieldNode(QStringLiteral("dateiStatus"), &queryError);
    if (!status.isNull()) {
        dateiStatus_ = dateiStatusWithString(status.text());
        if (dateiStatus_ == DateiStatusUnknown) {
            setError(QStringLiteral("Unbekannter Status der Zahlungsdatei: ") + status.text());
            return false;
        }
    } else if (!queryError.isNull()) {
        setError(queryError);
        return false;
    }
    einlieferdatum_ = dateWithSoapString(fieldText(QStringLiteral("einlieferdatum")));
    dateiname_ = fieldText(QStringLiteral("dateiname"));
    totalbetrag_ = decimalNumberWithSoapString(fieldText(QStringLiteral("totalbetrag")));
    anzahlZahlungen_ = fieldInteger(QStringLiteral("anzahlZahlungen"));

    const XmlNode fehlermeldungNode = fieldNode(QStringLiteral("fehlermeldung"));
    if (!fehlermeldungNode.isNull()) {
        ZKBMeldung meldung(fehlermeldungNode);
        if (meldung.parse())
            fehlermeldung_ = meldung;
    }

    queryError.clear();
    transaktionId_ = fieldText(QStringLiteral("transaktionId"), &queryError);
    if (transaktionId_.isNull() && !queryError.isNull()) {
        setError(queryError);
        return false;
    }

    if (!readBestaetigung())
        return false;

    zahlungsgruppen_ = readRecords<ZKBZahlungsgruppe>(fieldNodes(QStringLiteral("zahlungsgruppen")));
    zahlungen_ = readRecords<ZKBZahlung>(fieldNodes(QStringLiteral("zahlungen")));
    const XmlNode totalNode = fieldNode(QStringLiteral("totalrekordInfo"));
    if (!totalNode.isNull()) {
        ZKBTotalrecordInfo total(totalNode);
        if (total.parse())
            totalrekordInfo_ = total;
    }
    auftraggeberId_ = fieldText(QStringLiteral("auftraggeberId"));
    absenderId_ = fieldText(QStringLiteral("absenderId"));
    return true;
}

bool ZKBZahlungsdateiInfo::readBestaetigung()
{
    mTanBestaetingungNotwendig_ = zTanBestaetingungNotwendig_ = photoTanBestaetigungNotwendig_ = false;
    // Any device the bank names for the confirmation is kept, also one without a kind: a file that waits
    // for a confirmation must never pass for one that was sent.
    const QString device = QStringLiteral("bestaetigungNotwendig/Legitimationsmittel");
    if (fieldNode(device).isNull())
        return true;
    const QString art = fieldText(device + QStringLiteral("/art"));
    legitimationsmittelId_ = fieldText(device + QStringLiteral("/id"));
    bestaetigungNotwendigLegitimationsmittel_ = ZKBLegitimationsmittel(
        legitimationsmittelId_, fieldText(device + QStringLiteral("/bezeichnung")), art);
    if (art == QLatin1String("MTAN")) {
        mTanBestaetingungNotwendig_ = true;
    } else if (art == QLatin1String("ZTAN")) {
        zTanBestaetingungNotwendig_ = true;
    } else if (art == QLatin1String("PHOTOTAN")) {
        QString queryError;
        const QString imageText = fieldText(QStringLiteral("imageBase64"), &queryError);
        if (imageText.isEmpty()) {
            setError(queryError.isNull() ? photoTanImageUnreadableText() : queryError);
            return false;
        }
        // An image that does not decode cannot be confirmed either: the file status is unreadable
        // rather than a confirmation pane without a picture.
        photoTanImage_ = ZKBPhotoTanImage::imageWithBase64Text(imageText);
        if (photoTanImage_.isNull()) {
            setError(photoTanImageUnreadableText());
            return false;
        }
        photoTanBestaetigungNotwendig_ = true;
    }
    return true;
}

QString ZKBZahlungsdateiInfo::photoTanImageUnreadableText()
{
    return QStringLiteral(
        "Das photoTAN-Bild der Bank zur Bestätigung der Zahlungen fehlt oder ist nicht lesbar.");
}

QString ZKBZahlungsdateiInfo::zvnFehlerMeldung() const
{
    return fehlermeldung_ ? fehlermeldung_->zvnMessage() : QString();
}

qint64 ZKBZahlungsdateiInfo::totalRecordInfo_sequenzId() const
{
    return totalrekordInfo_ ? totalrekordInfo_->sequenzId() : 0;
}

namespace {

QString joinedMessages(const QList<ZKBMeldung>& meldungen)
{
    QStringList texts;
    for (const ZKBMeldung& meldung : meldungen) {
        const QString text = meldung.zvnMessage();
        if (!text.isEmpty())
            texts.append(text);
    }
    return texts.join(QStringLiteral("\n\n"));
}

} // namespace

QString ZKBZahlungsdateiInfo::totalRecordInfo_warnungen() const
{
    return totalrekordInfo_ ? joinedMessages(totalrekordInfo_->warnungen()) : QString();
}

QString ZKBZahlungsdateiInfo::totalRecordInfo_korrecturen() const
{
    return totalrekordInfo_ ? joinedMessages(totalrekordInfo_->korrekturen()) : QString();
}

bool ZKBZahlungsdateiInfo::bestaetigungNotwendig() const
{
    return mTanBestaetingungNotwendig_ || zTanBestaetingungNotwendig_ || photoTanBestaetigungNotwendig_ ||
           bestaetigungNotwendigLegitimationsmittel_.has_value();
}

bool ZKBZahlungsdateiInfo::bestaetigungsArtUnbekannt() const
{
    return bestaetigungNotwendigLegitimationsmittel_.has_value() && !mTanBestaetingungNotwendig_ &&
           !zTanBestaetingungNotwendig_ && !photoTanBestaetigungNotwendig_;
}
