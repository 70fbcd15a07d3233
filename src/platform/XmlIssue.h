// One message of the XML library about a document: a repair made while reading, a schema violation, a
// query that could not be evaluated. Lines count from 1; 0 when the message concerns no line.
#pragma once

#include <QList>
#include <QString>

struct XmlIssue
{
    int line = 0;
    QString message;
    bool isWarning = false;

    // "line 12: message" (or the message alone without a line).
    QString description() const
    {
        return line > 0 ? QStringLiteral("line %1: %2").arg(line).arg(message) : message;
    }
};

// The descriptions of the issues, one a line.
inline QString describeXmlIssues(const QList<XmlIssue>& issues)
{
    QStringList lines;
    for (const XmlIssue& issue : issues)
        lines << issue.description();
    return lines.join(QLatin1Char('\n'));
}
