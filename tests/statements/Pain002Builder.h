// Small pain.002 documents for the tests, written element by element.
#pragma once

#include <QByteArray>
#include <QString>

namespace pain002build {

// A reason: a code (Rsn/Cd, or Rsn/Prtry when `proprietary`) and additional information, each optional.
inline QString reason(const QString& code, const QString& info = QString(), bool proprietary = false)
{
    QString xml = QStringLiteral("<StsRsnInf>");
    if (!code.isNull())
        xml += proprietary ? QStringLiteral("<Rsn><Prtry>%1</Prtry></Rsn>").arg(code)
                           : QStringLiteral("<Rsn><Cd>%1</Cd></Rsn>").arg(code);
    if (!info.isNull())
        xml += QStringLiteral("<AddtlInf>%1</AddtlInf>").arg(info);
    return xml + QStringLiteral("</StsRsnInf>");
}

inline QString element(const char* name, const QString& text)
{
    return text.isNull() ? QString() : QStringLiteral("<%1>%2</%1>").arg(QLatin1String(name), text);
}

inline QString transaction(const QString& endToEndId, const QString& status, const QString& reasons = {})
{
    return QStringLiteral("<TxInfAndSts>") + element("OrgnlEndToEndId", endToEndId) +
           element("TxSts", status) + reasons + QStringLiteral("</TxInfAndSts>");
}

inline QString block(const QString& pmtInfId, const QString& status, const QString& reasons = {},
                     const QString& transactions = {})
{
    return QStringLiteral("<OrgnlPmtInfAndSts>") + element("OrgnlPmtInfId", pmtInfId) +
           element("PmtInfSts", status) + reasons + transactions + QStringLiteral("</OrgnlPmtInfAndSts>");
}

inline QString group(const QString& msgId, const QString& status, const QString& reasons = {})
{
    return QStringLiteral("<OrgnlGrpInfAndSts>") + element("OrgnlMsgId", msgId) +
           QStringLiteral("<OrgnlMsgNmId>pain.001.001.03.ch.02</OrgnlMsgNmId>") + element("GrpSts", status) +
           reasons + QStringLiteral("</OrgnlGrpInfAndSts>");
}

// The whole report: its own message identification and creation time, the group and the blocks.
inline QByteArray document(const QString& groupXml, const QString& blocksXml = {},
                           const QString& reportId = QStringLiteral("REPORT-1"),
                           const QString& created = QStringLiteral("2026-12-14T10:00:00"))
{
    return (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                           "<Document xmlns=\"http://www.six-interbank-clearing.com/de/"
                           "pain.002.001.03.ch.02.xsd\"><CstmrPmtStsRpt><GrpHdr>") +
            element("MsgId", reportId) + element("CreDtTm", created) + QStringLiteral("</GrpHdr>") +
            groupXml + blocksXml + QStringLiteral("</CstmrPmtStsRpt></Document>"))
        .toUtf8();
}

} // namespace pain002build
