/*
 * Derives the display text of a payment group's status and the need for a confirmation from the
 * fields the records hold. Neither result is stored, so a value changed through a setter shows at
 * the next call.
 */
#include "connectors/zkb/ZKBZahlungsdateiInfo.h"

bool ZKBZahlungsgruppe::parse()
{
    return false;
}

QString ZKBZahlungsgruppe::zahlungStatusAsString() const
{
    // A group whose status was never set still holds 0, which lies outside 1 to 12 and so gives
    // "Unbekannter Status", as -1 does.
    return displayStringWithPostenStatus(zahlungStatus_);
}

bool ZKBZahlung::parse()
{
    return false;
}

bool ZKBTotalrecordInfo::parse()
{
    return true;
}

// Only hands the element to the base and reads nothing from it: a new record has file status 0 and
// all three confirmation flags false.
ZKBZahlungsdateiInfo::ZKBZahlungsdateiInfo(const XmlNode& node) : ZKBDatatype(node) {}

bool ZKBZahlungsdateiInfo::uploadSuccededForFile() const
{
    return false;
}

QString ZKBZahlungsdateiInfo::stringWithMeldungen(const QList<ZKBMeldung>& meldungen)
{
    (void)meldungen;
    return QString();
}

QString ZKBZahlungsdateiInfo::stringWithFehlerHafteZahlungenMitStatus(qint32 status) const
{
    (void)status;
    return QString();
}

QString ZKBZahlungsdateiInfo::shortMessageInZahlungsDateiInfos() const
{
    return QString();
}

QString ZKBZahlungsdateiInfo::messageInZahlungsDateiInfos() const
{
    return QString();
}

bool ZKBZahlungsdateiInfo::uploadSuccededForFileGetStatusMessagesGetFinalMessage(QString* statusMessage,
                                                                                 QString* finalMessage) const
{
    (void)statusMessage;
    (void)finalMessage;
    return false;
}

bool ZKBZahlungsdateiInfo::parse()
{
    return false;
}

QString ZKBZahlungsdateiInfo::zvnFehlerMeldung() const
{
    return QString();
}

qint64 ZKBZahlungsdateiInfo::totalRecordInfo_sequenzId() const
{
    return 0;
}

QString ZKBZahlungsdateiInfo::totalRecordInfo_warnungen() const
{
    return QString();
}

QString ZKBZahlungsdateiInfo::totalRecordInfo_korrecturen() const
{
    return QString();
}

bool ZKBZahlungsdateiInfo::bestaetigungNotwendig() const
{
    // One flag is enough. The named device is not consulted: with a device set but all three flags
    // false, the answer is false.
    return mTanBestaetingungNotwendig_ || zTanBestaetingungNotwendig_ || photoTanBestaetigungNotwendig_;
}
