// The one check every formatter table runs: a row gives the text typed, whether it is accepted, the object
// the field holds afterwards (QVariant() for no object; "untouched" when the refusal leaves it alone) and
// the refusal's description (null for none).
#pragma once

#include "rules/FieldFormatter.h"

#include <QTest>

namespace formattercases {

inline const QString kNil;
inline const QString kDefaultTitle = QStringLiteral("Placeholder");
inline const QVariant kUntouched = QStringLiteral("untouched");
inline const QVariant kNoObject;

inline void addColumns()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QVariant>("object");
    QTest::addColumn<QString>("description");
}

inline void verify(const FieldFormatter& formatter)
{
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    QFETCH(QVariant, object);
    QFETCH(QString, description);
    QVariant got = kUntouched;
    QString gotDescription = QStringLiteral("not set");
    QCOMPARE(formatter.getObjectValueForStringErrorDescription(&got, text, &gotDescription), accepted);
    QCOMPARE(got.typeId(), object.typeId());
    QCOMPARE(got, object);
    if (object.typeId() == QMetaType::QString)
        QCOMPARE(got.toString().isNull(), object.toString().isNull());
    QCOMPARE(gotDescription, description);
    QCOMPARE(gotDescription.isNull(), description.isNull());
}

// A row for a text accepted as the given text.
inline void accepts(const char* name, const QString& text, const QString& object)
{
    QTest::newRow(name) << text << true << QVariant(object) << kNil;
}
inline void refuses(const char* name, const QString& text, const QString& description = kNil,
                    const QVariant& object = kUntouched)
{
    QTest::newRow(name) << text << false << object << description;
}
// The two texts that every formatter takes as no input, and the absent text.
inline void acceptsNoInput(bool nilGivesNoObject = true)
{
    accepts("empty", QStringLiteral(""), QStringLiteral(""));
    accepts("default title", kDefaultTitle, kDefaultTitle);
    if (nilGivesNoObject)
        QTest::newRow("nil") << kNil << true << kNoObject << kNil;
}

} // namespace formattercases
