// The status of one payment file uploaded to the ZKB, as the bank reports it (answer element
// `zahlungsdateiInfo`): whether it was taken in, its count and total, the state of each group and payment
// with the bank's messages, and whether and how the user must confirm the payments. Built by the upload
// answer reader; the connector keeps the last one for the confirmation and builds its result texts from it.
// All texts it builds are fixed German texts.
#pragma once

#include "connectors/zkb/ZKBRecords.h"

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QString>
#include <optional>

// The payments of the file that share one state (element `zahlungsgruppen`).
class ZKBZahlungsgruppe : public ZKBDatatype
{
public:
    using ZKBDatatype::ZKBDatatype;
    bool parse() override;
    // The display text of the group's item status ("Unbekannter Status" outside 1 to 12).
    QString zahlungStatusAsString() const;

    qint64 anzahlZahlungen() const { return anzahlZahlungen_; }
    void setAnzahlZahlungen(qint64 value) { anzahlZahlungen_ = value; }
    qint32 zahlungStatus() const { return zahlungStatus_; }
    void setZahlungStatus(qint32 value) { zahlungStatus_ = value; }
    std::optional<Decimal> totalbetrag() const { return totalbetrag_; }
    void setTotalbetrag(const std::optional<Decimal>& value) { totalbetrag_ = value; }
    QString waehrungCode() const { return waehrungCode_; }
    void setWaehrungCode(const QString& value) { waehrungCode_ = value; }

private:
    qint64 anzahlZahlungen_ = 0;
    qint32 zahlungStatus_ = 0;
    std::optional<Decimal> totalbetrag_;
    QString waehrungCode_;
};

// One payment of the file (element `zahlungen`).
class ZKBZahlung : public ZKBDatatype
{
public:
    using ZKBDatatype::ZKBDatatype;
    bool parse() override;

    qint32 zahlungStatus() const { return zahlungStatus_; }
    void setZahlungStatus(qint32 value) { zahlungStatus_ = value; }
    qint64 zahlungId() const { return zahlungId_; }
    void setZahlungId(qint64 value) { zahlungId_ = value; }
    QString kundenId() const { return kundenId_; }
    void setKundenId(const QString& value) { kundenId_ = value; }
    qint64 sequenzId() const { return sequenzId_; }
    void setSequenzId(qint64 value) { sequenzId_ = value; }
    QString referenznummer() const { return referenznummer_; }
    void setReferenznummer(const QString& value) { referenznummer_ = value; }
    QString beguenstigter1() const { return beguenstigter_[0]; }
    QString beguenstigter2() const { return beguenstigter_[1]; }
    QString beguenstigter3() const { return beguenstigter_[2]; }
    QString beguenstigter4() const { return beguenstigter_[3]; }
    // Line 1 to 4 of the beneficiary.
    QString beguenstigter(int line) const
    {
        return line >= 1 && line <= 4 ? beguenstigter_[line - 1] : QString();
    }
    void setBeguenstigter(int line, const QString& value)
    {
        if (line >= 1 && line <= 4)
            beguenstigter_[line - 1] = value;
    }
    std::optional<Decimal> betrag() const { return betrag_; }
    void setBetrag(const std::optional<Decimal>& value) { betrag_ = value; }
    QString waehrungCode() const { return waehrungCode_; }
    void setWaehrungCode(const QString& value) { waehrungCode_ = value; }
    QDateTime ausfuehrungsdatum() const { return ausfuehrungsdatum_; }
    void setAusfuehrungsdatum(const QDateTime& value) { ausfuehrungsdatum_ = value; }
    QString belastungskontoNummer() const { return belastungskontoNummer_; }
    void setBelastungskontoNummer(const QString& value) { belastungskontoNummer_ = value; }
    const QList<ZKBMeldung>& fehler() const { return fehler_; }
    const QList<ZKBMeldung>& warnungen() const { return warnungen_; }
    const QList<ZKBMeldung>& korrekturen() const { return korrekturen_; }
    QString auftraggeberId() const { return auftraggeberId_; }
    void setAuftraggeberId(const QString& value) { auftraggeberId_ = value; }
    QString absenderId() const { return absenderId_; }
    void setAbsenderId(const QString& value) { absenderId_ = value; }

private:
    qint32 zahlungStatus_ = 0;
    qint64 zahlungId_ = 0;
    QString kundenId_;
    qint64 sequenzId_ = 0;
    QString referenznummer_;
    QString beguenstigter_[4];
    std::optional<Decimal> betrag_;
    QString waehrungCode_;
    QDateTime ausfuehrungsdatum_;
    QString belastungskontoNummer_;
    QList<ZKBMeldung> fehler_, warnungen_, korrekturen_;
    QString auftraggeberId_, absenderId_;
};

// The bank's total record of the file (element `totalrekordInfo`).
class ZKBTotalrecordInfo : public ZKBDatatype
{
public:
    using ZKBDatatype::ZKBDatatype;
    // Always true.
    bool parse() override;

    qint64 sequenzId() const { return sequenzId_; }
    void setSequenzId(qint64 value) { sequenzId_ = value; }
    const QList<ZKBMeldung>& warnungen() const { return warnungen_; }
    const QList<ZKBMeldung>& korrekturen() const { return korrekturen_; }

private:
    qint64 sequenzId_ = 0;
    QList<ZKBMeldung> warnungen_, korrekturen_;
};

class ZKBZahlungsdateiInfo : public ZKBDatatype
{
public:
    explicit ZKBZahlungsdateiInfo(const XmlNode& node = XmlNode());

    // Whether the file was taken in: no error, and status EINGELIEFERT or AKZEPTIERT.
    bool uploadSuccededForFile() const;
    // For each message with a text: the text and "\n".
    static QString stringWithMeldungen(const QList<ZKBMeldung>& meldungen);
    // The listing of the file's payments in that item status.
    QString stringWithFehlerHafteZahlungenMitStatus(qint32 status) const;
    // The short summary: the bank's message, the file's name, the count and total.
    QString shortMessageInZahlungsDateiInfos() const;
    // The long summary, with the groups.
    QString messageInZahlungsDateiInfos() const;
    // Whether the upload succeeded, with the status text and the final text for the user (each trimmed;
    // either out-parameter may be left out).
    bool uploadSuccededForFileGetStatusMessagesGetFinalMessage(QString* statusMessage,
                                                               QString* finalMessage) const;
    bool parse() override;
    // The user text of `fehlermeldung`; empty without one.
    QString zvnFehlerMeldung() const;
    qint64 totalRecordInfo_sequenzId() const;
    QString totalRecordInfo_warnungen() const;
    QString totalRecordInfo_korrecturen() const;

    // A confirmation of the payments is needed: any of the three flags.
    bool bestaetigungNotwendig() const;

    QString dateiId() const { return dateiId_; }
    void setDateiId(const QString& value) { dateiId_ = value; }
    qint32 dateiStatus() const { return dateiStatus_; }
    void setDateiStatus(qint32 value) { dateiStatus_ = value; }
    QDateTime einlieferdatum() const { return einlieferdatum_; }
    void setEinlieferdatum(const QDateTime& value) { einlieferdatum_ = value; }
    QString dateiname() const { return dateiname_; }
    void setDateiname(const QString& value) { dateiname_ = value; }
    std::optional<Decimal> totalbetrag() const { return totalbetrag_; }
    void setTotalbetrag(const std::optional<Decimal>& value) { totalbetrag_ = value; }
    qint64 anzahlZahlungen() const { return anzahlZahlungen_; }
    void setAnzahlZahlungen(qint64 value) { anzahlZahlungen_ = value; }
    const std::optional<ZKBMeldung>& fehlermeldung() const { return fehlermeldung_; }
    void setFehlermeldung(const std::optional<ZKBMeldung>& value) { fehlermeldung_ = value; }
    bool mTanBestaetingungNotwendig() const { return mTanBestaetingungNotwendig_; }
    void setMTanBestaetingungNotwendig(bool value) { mTanBestaetingungNotwendig_ = value; }
    bool zTanBestaetingungNotwendig() const { return zTanBestaetingungNotwendig_; }
    void setZTanBestaetingungNotwendig(bool value) { zTanBestaetingungNotwendig_ = value; }
    bool photoTanBestaetigungNotwendig() const { return photoTanBestaetigungNotwendig_; }
    void setPhototanBestaetigungNotwendig(bool value) { photoTanBestaetigungNotwendig_ = value; }
    // The device with which the payments must be confirmed, when the bank names one.
    const std::optional<ZKBLegitimationsmittel>& bestaetigungNotwendigLegitimationsmittel() const
    {
        return bestaetigungNotwendigLegitimationsmittel_;
    }
    void setBestaetigungNotwendigLegitimationsmittel(const std::optional<ZKBLegitimationsmittel>& value)
    {
        bestaetigungNotwendigLegitimationsmittel_ = value;
    }
    QString legitimationsmittelId() const { return legitimationsmittelId_; }
    void setLegitimationsmittelId(const QString& value) { legitimationsmittelId_ = value; }
    QString transaktionId() const { return transaktionId_; }
    void setTransaktionId(const QString& value) { transaktionId_ = value; }
    QImage photoTanImage() const { return photoTanImage_; }
    void setPhotoTanImage(const QImage& value) { photoTanImage_ = value; }
    const QList<ZKBZahlungsgruppe>& zahlungsgruppen() const { return zahlungsgruppen_; }
    const QList<ZKBZahlung>& zahlungen() const { return zahlungen_; }
    const std::optional<ZKBTotalrecordInfo>& totalrekordInfo() const { return totalrekordInfo_; }
    QString auftraggeberId() const { return auftraggeberId_; }
    void setAuftraggeberId(const QString& value) { auftraggeberId_ = value; }
    QString absenderId() const { return absenderId_; }
    void setAbsenderId(const QString& value) { absenderId_ = value; }

private:
    QString dateiId_;
    qint32 dateiStatus_ = 0;
    QDateTime einlieferdatum_;
    QString dateiname_;
    std::optional<Decimal> totalbetrag_;
    qint64 anzahlZahlungen_ = 0;
    std::optional<ZKBMeldung> fehlermeldung_;
    bool mTanBestaetingungNotwendig_ = false;
    bool zTanBestaetingungNotwendig_ = false;
    bool photoTanBestaetigungNotwendig_ = false;
    std::optional<ZKBLegitimationsmittel> bestaetigungNotwendigLegitimationsmittel_;
    QString legitimationsmittelId_;
    QString transaktionId_;
    QImage photoTanImage_;
    QList<ZKBZahlungsgruppe> zahlungsgruppen_;
    QList<ZKBZahlung> zahlungen_;
    std::optional<ZKBTotalrecordInfo> totalrekordInfo_;
    QString auftraggeberId_, absenderId_;
};
