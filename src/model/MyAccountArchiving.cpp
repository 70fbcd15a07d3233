// MyAccount in the keyed-archive form of the binder file, with the corrections made when an archive of an
// earlier edition is read.
#include "foundation/ErrorLogBridge.h"
#include "foundation/StringExtensions.h"
#include "model/ArchiveVariants.h"
#include "model/MyAccount.h"
#include "model/MyAccountBankTables.h"
#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"
#include "rules/AccountRules.h"

namespace {

// The class an earlier edition would have named for a value that is not a text.
QString className(const ArchiveValue& value)
{
    switch (value.kind()) {
    case ArchiveValue::Kind::Null:
        return QStringLiteral("NSNull");
    case ArchiveValue::Kind::Integer:
    case ArchiveValue::Kind::Real:
    case ArchiveValue::Kind::Boolean:
        return QStringLiteral("NSNumber");
    case ArchiveValue::Kind::Decimal:
        return QStringLiteral("NSDecimalNumber");
    case ArchiveValue::Kind::Date:
        return QStringLiteral("NSDate");
    case ArchiveValue::Kind::Data:
        return QStringLiteral("NSData");
    case ArchiveValue::Kind::Array:
        return QStringLiteral("NSArray");
    case ArchiveValue::Kind::Set:
        return QStringLiteral("NSSet");
    case ArchiveValue::Kind::Dictionary:
        return QStringLiteral("NSDictionary");
    case ArchiveValue::Kind::Object:
        return value.toObject() ? value.toObject()->archiveClassName() : QStringLiteral("NSObject");
    default:
        return QStringLiteral("NSString");
    }
}

// The text stored under the key; anything else is refused (reported under the setter it was meant for)
// and read as absent, so the account keeps its default.
QString decodeText(KeyedUnarchiver& coder, const QString& key)
{
    const ArchiveValue value = coder.decodeObjectForKey(key);
    if (value.isNil())
        return QString();
    if (value.kind() == ArchiveValue::Kind::String)
        return value.toString();
    const QString setter = QStringLiteral("-[MyAccount set%1%2:]").arg(key.left(1).toUpper(), key.mid(1));
    errorLogReport(QStringLiteral("Is not a string: %1\nDescription: %2")
                       .arg(className(value), ArchiveVariants::toVariant(value).toString()),
                   setter);
    return QString();
}

const char* const textKeysBeforeType[] = {"myAccountName",
                                          "myClearing",
                                          "myBIC",
                                          "myBankNameShortUserDefined",
                                          "myAccount",
                                          "myIBAN",
                                          "myAccountForBankConnection",
                                          "myCurrency",
                                          "myTaxesDebitAccount",
                                          "myName",
                                          "myComplement",
                                          "myAdress",
                                          "myZip",
                                          "myCity",
                                          "accMyAccountNumber",
                                          "myType"};

} // namespace

void MyAccount::encodeWithCoder(KeyedArchiver& coder) const
{
    const QString values[] = {myAccountName_,
                              myClearing_,
                              myBIC_,
                              myBankNameShortUserDefined_,
                              myAccount_,
                              myIBAN_,
                              myAccountForBankConnection_,
                              myCurrency_,
                              myTaxesDebitAccount_,
                              myName_,
                              myComplement_,
                              myAdress_,
                              myZip_,
                              myCity_,
                              accMyAccountNumber_,
                              myType_};
    for (size_t i = 0; i < std::size(values); ++i)
        coder.encodeStringForKey(values[i], QString::fromLatin1(textKeysBeforeType[i]));
    coder.encodeInt64ForKey(connectionInterfaceIdentifier_, QStringLiteral("connectionInterfaceIdentifier"));
    coder.encodeBoolForKey(wantsDownload_, QStringLiteral("wantsDownload"));
    coder.encodeBoolForKey(wantsUpload_, QStringLiteral("wantsUpload"));
    coder.encodeBoolForKey(wantsEBills_, QStringLiteral("wantsEBills"));
    coder.encodeBoolForKey(isBusinessAccount_, QStringLiteral("isBusinessAccount"));
    coder.encodeBoolForKey(hasConnectedOnce_, QStringLiteral("hasConnectedOnce"));
    coder.encodeBoolForKey(isInactive_, QStringLiteral("isInactive"));
    coder.encodeBoolForKey(isCashAccount_, QStringLiteral("isCashAccount"));
    coder.encodeStringForKey(myTelebankingContract_, QStringLiteral("myTelebankingContract"));
    coder.encodeObjectForKey(ArchiveVariants::toArchiveValue(QVariant(meta_), true), QStringLiteral("meta"));
    // The login name and the password never reach the binder file.
}

bool MyAccount::initWithCoder(KeyedUnarchiver& coder)
{
    const ArchiveValue meta = coder.decodeObjectForKey(QStringLiteral("meta"));
    const QString bankShort = decodeText(coder, QStringLiteral("myBankNameShortUserDefined"));
    const QString account = decodeText(coder, QStringLiteral("myAccount"));
    QString iban = decodeText(coder, QStringLiteral("myIBAN"));
    const QString type = decodeText(coder, QStringLiteral("myType"));
    const QString storedClearing = decodeText(coder, QStringLiteral("myClearing"));
    const QString dashed = dashedPostalAccount(account);

    QString filteredClearing = storedClearing;
    if (isInteger(storedClearing) && storedClearing.toLongLong() > 0)
        filteredClearing = QString::number(storedClearing.toLongLong());

    // The IBAN's institution is taken as it stands: trimming zeros from an institution the directory does
    // not know would turn it into another bank's number ("80800" into "808").
    const QString institution = institutionIdOfIBAN(iban);

    QString clearing;
    if (type == QLatin1String(".ezag")) {
        clearing = QStringLiteral("9000");
        if (dashed != account && !dashed.isEmpty())
            iban = ibanForPostalAccount(dashed);
    } else {
        clearing = filteredClearing;
    }
    if (!institution.isNull())
        clearing = institution;

    QString number = account;
    if (clearing == QLatin1String("9000") && !isValidIBAN(account) && !dashed.isEmpty())
        number = dashed;

    if (meta.kind() == ArchiveValue::Kind::Dictionary)
        meta_ = ArchiveVariants::toVariant(meta).toMap();

    setMyAccountName(decodeText(coder, QStringLiteral("myAccountName")));
    setMyClearing(clearing);
    setMyBIC(decodeText(coder, QStringLiteral("myBIC")));
    setMyBankNameShortUserDefined(bankShort);
    setMyAccount(number);
    setMyIBAN(iban);
    setMyAccountForBankConnection(decodeText(coder, QStringLiteral("myAccountForBankConnection")));
    setMyCurrency(decodeText(coder, QStringLiteral("myCurrency")));
    setMyTaxesDebitAccount(decodeText(coder, QStringLiteral("myTaxesDebitAccount")));
    setMyName(decodeText(coder, QStringLiteral("myName")));
    setMyComplement(decodeText(coder, QStringLiteral("myComplement")));
    setMyAdress(decodeText(coder, QStringLiteral("myAdress")));
    setMyZip(decodeText(coder, QStringLiteral("myZip")));
    setMyCity(decodeText(coder, QStringLiteral("myCity")));
    setAccMyAccountNumber(decodeText(coder, QStringLiteral("accMyAccountNumber")));
    setMyType(type);
    setConnectionInterfaceIdentifier(
        coder.decodeInt64ForKey(QStringLiteral("connectionInterfaceIdentifier")));
    setWantsDownload(coder.decodeBoolForKey(QStringLiteral("wantsDownload")));
    setWantsUpload(coder.decodeBoolForKey(QStringLiteral("wantsUpload")));
    setWantsEBills(coder.decodeBoolForKey(QStringLiteral("wantsEBills")));
    setIsBusinessAccount(coder.decodeBoolForKey(QStringLiteral("isBusinessAccount")));
    setHasConnectedOnce(coder.decodeBoolForKey(QStringLiteral("hasConnectedOnce")));
    setIsInactive(coder.decodeBoolForKey(QStringLiteral("isInactive")));
    setIsCashAccount(coder.decodeBoolForKey(QStringLiteral("isCashAccount")));
    setMyTelebankingContract(decodeText(coder, QStringLiteral("myTelebankingContract")));

    checkConnectionInterfaceIdentifier();
    // Downloads are switched on only for archives that never recorded the wish; a user who switched them
    // off keeps that choice.
    if (!coder.containsValueForKey(QStringLiteral("wantsDownload")) && hasConnectionInterface())
        setWantsDownload(true);
    if (MyAccountBankTables::bankUsesIbanAsAccountForConnection(myBank()) &&
        myAccountForBankConnection().isEmpty())
        myAccountForBankConnection_ = myIBAN();
    return !coder.hasFailed();
}

const ArchiveClassSet& MyAccount::secureCodingClasses()
{
    static const ArchiveClassSet classes = ArchiveClassSet().add<MyAccount>().addFoundation(
        {QStringLiteral("NSString"), QStringLiteral("NSMutableString"), QStringLiteral("NSDictionary"),
         QStringLiteral("NSMutableDictionary"), QStringLiteral("NSArray"), QStringLiteral("NSNumber"),
         QStringLiteral("NSDecimalNumber"), QStringLiteral("NSDate"), QStringLiteral("NSData"),
         QStringLiteral("NSNull")});
    return classes;
}

QByteArray MyAccount::archivedData(QString* error) const
{
    // The archiver needs a shared handle to the root; a non-owning one suffices for the call.
    std::shared_ptr<const MyAccount> self(this, [](const MyAccount*) {});
    return KeyedArchiver::archivedDataWithRootObject(ArchiveValue(std::const_pointer_cast<MyAccount>(self)),
                                                     error);
}

std::shared_ptr<MyAccount> MyAccount::accountWithArchivedData(const QByteArray& data, QString* error)
{
    return KeyedUnarchiver::unarchivedObjectOfClass<MyAccount>(secureCodingClasses(), data, error);
}

std::shared_ptr<MyAccount> MyAccount::copy() const
{
    QString error;
    const QByteArray data = archivedData(&error);
    std::shared_ptr<MyAccount> account = data.isEmpty() ? nullptr : accountWithArchivedData(data, &error);
    if (!account)
        errorLogReport(error.isEmpty() ? QStringLiteral("The account could not be copied.") : error,
                       QStringLiteral("-[MyAccount copyWithZone:]"));
    return account;
}
