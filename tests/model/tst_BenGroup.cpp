// Beneficiary groups: the default name, filing by list name, removing and renaming, the orders, and the
// group's archive with its payments (including an archive without a name).
#include "KindTestSupport.h"
#include "TestMain.h"
#include "foundation/Localization.h"
#include "model/BenGroup.h"
#include "model/kinds/PaymentBP.h"
#include "model/kinds/PaymentVP.h"

#include <QTest>

namespace {

std::shared_ptr<Payment> beneficiary(const QString& name, const QString& account = QString())
{
    auto payment = Entry::create<PaymentVP>();
    payment->setBeneficiary(name);
    payment->setBenAccount(account);
    return payment;
}

// A group as an earlier edition wrote it: a dictionary of payments, and perhaps no name.
class LegacyGroup : public ArchiveObject
{
public:
    QString archiveClassName() const override { return QStringLiteral("BenGroup"); }
    void encodeWithCoder(KeyedArchiver& coder) const override
    {
        auto dictionary = ArchiveDictionary::make(true);
        auto payment = Entry::create<PaymentBP>();
        payment->setBeneficiary(QStringLiteral("Gas"));
        dictionary->insert(ArchiveValue("Gas"), ArchiveValue(std::shared_ptr<Payment>(payment)));
        dictionary->insert(ArchiveValue("Junk"), ArchiveValue("not a payment"));
        coder.encodeObjectForKey(ArchiveValue(dictionary), QStringLiteral("beneficiaries"));
    }
    bool initWithCoder(KeyedUnarchiver&) override { return false; }
};

} // namespace

class TestBenGroup : public QObject
{
    Q_OBJECT

private slots:
    void newGroupHasTheDefaultNameAndNoBeneficiary()
    {
        BenGroup group;
        QCOMPARE(group.groupName(), localizedMiscString(QStringLiteral("defaultGroupName")));
        QVERIFY(group.beneficiaries().isEmpty());
        QCOMPARE(group.description(), group.groupName());
    }

    void filingRemovingRenaming()
    {
        BenGroup group;
        const auto first = beneficiary(QStringLiteral("Rent"), QStringLiteral("30-38657-3"));
        const auto second = beneficiary(QStringLiteral("Rent"), QStringLiteral("80-2-2"));
        group.addBeneficiary(first);
        group.addBeneficiary(second);
        group.addBeneficiary(nullptr);
        QCOMPARE(group.beneficiaries().size(), 1);
        QCOMPARE(group.beneficiaryNamed(QStringLiteral("Rent")), second);
        QVERIFY(!group.beneficiaryNamed(QStringLiteral("None")));

        // Renamed elsewhere: the entry is still found by the payment's list name, whatever its key.
        const auto moved = beneficiary(QStringLiteral("Water"));
        group.addBeneficiary(moved);
        moved->setBeneficiary(QStringLiteral("Water & Power"));
        const auto sameName = beneficiary(QStringLiteral("Water & Power"));
        group.removeBeneficiary(sameName);
        QVERIFY(!group.containsBeneficiaryNamed(QStringLiteral("Water")));
        QVERIFY(group.containsBeneficiaryNamed(QStringLiteral("Rent")));

        // Renaming from a name the group does not hold just adds the payment under its new name.
        group.renameBeneficiaryPreviouslyNamed(moved, QStringLiteral("Unknown"));
        QVERIFY(group.containsBeneficiaryNamed(QStringLiteral("Water & Power")));
        moved->setBeneficiary(QStringLiteral("Utilities"));
        group.renameBeneficiaryPreviouslyNamed(moved, QStringLiteral("Water & Power"));
        QCOMPARE(group.beneficiariesNames(), (QStringList{"Rent", "Utilities"}));
        group.removeBeneficiaryNamed(QStringLiteral("Rent"));
        QCOMPARE(group.beneficiariesNames(), QStringList{"Utilities"});
    }

    void namesAndPaymentsIgnoreCase()
    {
        BenGroup group;
        for (const char* name : {"gamma", "Beta", "alpha"})
            group.addBeneficiary(beneficiary(QString::fromLatin1(name)));
        QCOMPARE(group.beneficiariesNames(), (QStringList{"alpha", "Beta", "gamma"}));
        QStringList ordered;
        for (const auto& payment : group.beneficiariesArray())
            ordered.append(payment->beneficiary());
        QCOMPARE(ordered, (QStringList{"alpha", "Beta", "gamma"}));

        BenGroup other;
        other.setGroupName(QStringLiteral("ALPHA"));
        group.setGroupName(QStringLiteral("alpha"));
        QCOMPARE(group.compare(other), 0);
        other.setGroupName(QStringLiteral("beta"));
        QCOMPARE(group.compare(other), -1);
        QCOMPARE(other.compare(group), 1);
    }

    void archiveRoundTripKeepsPaymentsShared()
    {
        auto group = std::make_shared<BenGroup>();
        group->setGroupName(QStringLiteral("Home"));
        const auto rent = beneficiary(QStringLiteral("Rent"), QStringLiteral("30-38657-3"));
        group->addBeneficiary(rent);
        group->addBeneficiary(beneficiary(QStringLiteral("Gas")));
        QString error;
        const QByteArray data = KeyedArchiver::archivedDataWithRootObject(ArchiveValue(group), &error);
        QVERIFY2(!data.isEmpty(), qPrintable(error));
        const auto decoded =
            KeyedUnarchiver::unarchivedObjectOfClasses(BenGroup::archiveClassSet(), data, &error)
                .toObjectOfClass<BenGroup>();
        QVERIFY2(decoded, qPrintable(error));
        QCOMPARE(decoded->groupName(), QStringLiteral("Home"));
        QCOMPARE(decoded->beneficiariesNames(), (QStringList{"Gas", "Rent"}));
        const auto decodedRent = decoded->beneficiaryNamed(QStringLiteral("Rent"));
        QCOMPARE(decodedRent->className(), QStringLiteral("PaymentVP"));
        QCOMPARE(decodedRent->benAccount(), QStringLiteral("30-38657-3"));
        QCOMPARE(decodedRent->serial(), rent->serial());
    }

    void archiveWithoutNameGivesNoName()
    {
        QString error;
        const QByteArray data =
            KeyedArchiver::archivedDataWithRootObject(ArchiveValue(std::make_shared<LegacyGroup>()), &error);
        QVERIFY2(!data.isEmpty(), qPrintable(error));
        const auto group =
            KeyedUnarchiver::unarchivedObjectOfClasses(BenGroup::archiveClassSet(), data, &error)
                .toObjectOfClass<BenGroup>();
        QVERIFY2(group, qPrintable(error));
        QVERIFY(group->groupName().isNull());
        // The entry that is no payment is left out.
        QCOMPARE(group->beneficiariesNames(), QStringList{"Gas"});
    }

    void allowListHoldsThePaymentKindsAndTheValueClasses()
    {
        const QSet<QString>& classes = BenGroup::secureCodingClasses();
        QVERIFY(classes.contains(AllPayments::secureCodingClasses()));
        for (const char* name : {"NSMutableDictionary", "NSString", "NSNull"})
            QVERIFY(classes.contains(QString::fromLatin1(name)));
        QCOMPARE(classes.size(), AllPayments::secureCodingClasses().size() + 3);
    }
};

ZV_TEST_CLASS(TestBenGroup)
#include "tst_BenGroup.moc"
