// What the kill test's child stores, shared by the child and the test that checks it.
#pragma once

#include "foundation/DataTreePaths.h"

#include <QByteArray>
#include <QString>

inline QByteArray connectionChildStatement()
{
    QByteArray statement = ":20:STATEMENT\r\n:25:CH9300762011623852957\r\n";
    for (int i = 0; i < 800; ++i)
        statement += ":61:2401310131C" + QByteArray::number(i) + ",00NTRFNONREF\r\n:86:entry\r\n";
    return statement + "-\r\n";
}

inline QString connectionChildFolder()
{
    return downloadsFolderPath() + QStringLiteral("/TST/CH9300762011623852957");
}
