#include "TestMain.h"
#include "platform/KeyedArchiver.h"

#include <QTest>

namespace {

// Encodes a list of (key, value) pairs, the keys given as UTF-16, Latin-1 or UTF-8 views as callers do.
class Fields : public ArchiveObject
{
public:
    enum class KeyForm { Utf16, Latin1, Utf8 };
    struct Field
    {
        QString key;
        KeyForm form;
        ArchiveValue value;
    };
    QString archiveClassName() const override { return QStringLiteral("Fields"); }
    void encodeWithCoder(KeyedArchiver& coder) const override
    {
        for (const Field& f : fields) {
            const QByteArray latin1 = f.key.toLatin1();
            const QByteArray utf8 = f.key.toUtf8();
            // Through the typed operations where there is one, as stored classes call them.
            const auto put = [&](QAnyStringView key) {
                if (f.value.kind() == ArchiveValue::Kind::Decimal)
                    coder.encodeDecimalForKey(*f.value.toDecimal(), key);
                else if (f.value.kind() == ArchiveValue::Kind::String && !f.value.isMutable())
                    coder.encodeStringForKey(f.value.toString(), key);
                else if (f.value.kind() == ArchiveValue::Kind::String)
                    coder.encodeMutableStringForKey(f.value.toString(), key);
                else
                    coder.encodeObjectForKey(f.value, key);
            };
            switch (f.form) {
            case KeyForm::Utf16:
                put(QStringView(f.key));
                break;
            case KeyForm::Latin1:
                put(QLatin1StringView(latin1));
                break;
            case KeyForm::Utf8:
                put(QUtf8StringView(utf8));
                break;
            }
        }
    }
    bool initWithCoder(KeyedUnarchiver&) override { return true; }
    std::vector<Field> fields;
};

Decimal dec(const char* text)
{
    return *Decimal::fromString(QString::fromLatin1(text));
}

// The stored object's dictionary and the archive's "$objects".
struct Written
{
    PlistValue object;
    PlistValue objects;
    QStringList keys() const
    {
        QStringList k;
        for (const auto& e : object.entries())
            k.append(e.first);
        return k;
    }
    uint64_t uid(const QString& key) const { return object.value(key).toUid()->value; }
};

Written archive(std::vector<Fields::Field> fields)
{
    auto object = std::make_shared<Fields>();
    object->fields = std::move(fields);
    QString error;
    const QByteArray bytes = KeyedArchiver::archivedDataWithRootObject(ArchiveValue(object), &error);
    if (bytes.isEmpty())
        qWarning() << error;
    const PlistValue plist = PropertyList::read(bytes).value_or(PlistValue());
    const PlistValue objects = plist.value("$objects");
    return {objects.at(qsizetype(plist.value("$top").value("root").toUid()->value)), objects};
}

using Form = Fields::KeyForm;

} // namespace

class TestKeyedArchiverSharing : public QObject
{
    Q_OBJECT

private slots:
    // Values written once are referred to by one UID; values that differ in what is written never share.
    void sharesEqualValuesOnly_data()
    {
        QTest::addColumn<ArchiveValue>("a");
        QTest::addColumn<ArchiveValue>("b");
        QTest::addColumn<bool>("shared");
        QTest::newRow("equal decimals") << ArchiveValue(dec("12.5")) << ArchiveValue(dec("12.5")) << true;
        QTest::newRow("trailing zeros are written compacted")
            << ArchiveValue(dec("12.50")) << ArchiveValue(dec("12.5")) << true;
        QTest::newRow("negative zero is zero")
            << ArchiveValue(dec("-0.00")) << ArchiveValue(dec("0")) << true;
        QTest::newRow("not-a-number")
            << ArchiveValue(Decimal::notANumber()) << ArchiveValue(Decimal::notANumber()) << true;
        QTest::newRow("sign differs") << ArchiveValue(dec("-7")) << ArchiveValue(dec("7")) << false;
        QTest::newRow("exponent differs") << ArchiveValue(dec("0.7")) << ArchiveValue(dec("7")) << false;
        QTest::newRow("wide mantissas, equal") << ArchiveValue(dec("123456789012345678901234567890"))
                                               << ArchiveValue(dec("123456789012345678901234567890")) << true;
        QTest::newRow("wide mantissas, last digit differs")
            << ArchiveValue(dec("123456789012345678901234567891"))
            << ArchiveValue(dec("123456789012345678901234567890")) << false;
        QTest::newRow("mantissas differing above 64 bits")
            << ArchiveValue(*Decimal::fromParts(Decimal::Mantissa(1) << 70 | 5, 0, false))
            << ArchiveValue(*Decimal::fromParts(Decimal::Mantissa(1) << 71 | 5, 0, false)) << false;
        QTest::newRow("equal texts") << ArchiveValue(QString("Zürich")) << ArchiveValue(QString("Zürich"))
                                     << true;
        QTest::newRow("text and mutable text")
            << ArchiveValue(QString("x")) << ArchiveValue(QString("x"), true) << false;
        QTest::newRow("equal mutable texts")
            << ArchiveValue(QString("x"), true) << ArchiveValue(QString("x"), true) << true;
        QTest::newRow("empty texts") << ArchiveValue(QString("")) << ArchiveValue(QString("")) << true;
        QTest::newRow("text differs in a unit above Latin-1")
            << ArchiveValue(QString("a\u0141")) << ArchiveValue(QString("aA")) << false;
        QTest::newRow("integer and real") << ArchiveValue(int64_t(1)) << ArchiveValue(1.0) << false;
        QTest::newRow("equal dates") << ArchiveValue(PlistDate{12.5}) << ArchiveValue(PlistDate{12.5})
                                     << true;
        QTest::newRow("integer and boolean") << ArchiveValue(int64_t(1)) << ArchiveValue(true) << false;
    }
    void sharesEqualValuesOnly()
    {
        QFETCH(ArchiveValue, a);
        QFETCH(ArchiveValue, b);
        QFETCH(bool, shared);
        const Written w = archive({{"a", Form::Utf16, a}, {"b", Form::Utf16, b}});
        QCOMPARE(w.uid("a") == w.uid("b"), shared);
    }

    // One key, however the caller spells its view, is one key: written again, it replaces the value.
    void aKeyGivenAgainReplacesItsValue_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<Form>("first");
        QTest::addColumn<Form>("second");
        QTest::addColumn<int>("keysBetween");
        QTest::newRow("same view") << "amount" << Form::Utf16 << Form::Utf16 << 0;
        QTest::newRow("UTF-16 then UTF-8") << "amount" << Form::Utf16 << Form::Utf8 << 3;
        QTest::newRow("Latin-1 then UTF-16, non-ASCII") << "Straße" << Form::Latin1 << Form::Utf16 << 1;
        QTest::newRow("UTF-8 then UTF-16, beyond Latin-1") << "ключ" << Form::Utf8 << Form::Utf16 << 2;
        QTest::newRow("many keys in between") << "amount" << Form::Utf8 << Form::Latin1 << 200;
    }
    void aKeyGivenAgainReplacesItsValue()
    {
        QFETCH(QString, key);
        QFETCH(Form, first);
        QFETCH(Form, second);
        QFETCH(int, keysBetween);
        std::vector<Fields::Field> fields{{key, first, ArchiveValue(QString("first"))}};
        for (int i = 0; i < keysBetween; ++i)
            fields.push_back({QStringLiteral("k%1").arg(i), Form::Utf8, ArchiveValue(int64_t(i))});
        fields.push_back({key, second, ArchiveValue(QString("second"))});
        const Written w = archive(fields);
        QCOMPARE(w.keys().count(key), 1);
        QCOMPARE(w.keys().size(), keysBetween + 2); // with "$class"
        QCOMPARE(w.objects.at(qsizetype(w.uid(key))).toString(), QStringLiteral("second"));
    }
};

ZV_TEST_CLASS(TestKeyedArchiverSharing)
#include "tst_KeyedArchiverSharing.moc"
