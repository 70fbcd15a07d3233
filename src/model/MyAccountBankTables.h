// The bank facts an own account asks: the bank code and connection interface of a clearing number or IBAN,
// the bank code named by a clearing head, and the lists of banks with a connection or a pain.001 capability.
// Class operations over the shipped capability table and the shared clearing directory; MyAccount answers
// its class operations of the same names by forwarding here.
#pragma once

#include <QString>
#include <QStringList>

class ZVNClearingsManager;

class MyAccountBankTables
{
public:
    // Interface identifiers: 0 means no interface, -1 not yet determined.
    static QString shortNameOfConnectionInterfaceID(long long identifier);
    static int connectionInterfaceIdentifierForBankGroup(const QString& bankGroup);
    static int bankConnectionInterfaceForClearing(const QString& clearing);
    static QString bankShortForClearing(const QString& clearing);
    static QString bankShortForIBAN(const QString& iban);
    static QString bankNameForClearing(const QString& clearing);
    static QString bankNameForClearingHead(const QString& clearingHead);
    static QString bankNameForBankIdentifier(const QString& bankCode);

    // Lists of bank codes, each a new list; callers ask only whether a code is in it.
    static QStringList banksImplementedForConnectionShortNames();
    static QStringList banksImplementedInFutureForConnectionShortNames();
    static QStringList banksUsingIBANForBankConnection();
    static QStringList banksSupportingChrgsAcct();
    static QStringList banksNotSupportingISO20022Pain001Messages();
    static QStringList banksNotWantingPain001AdvideTypes();

    static bool bankUsesIbanAsAccountForConnection(const QString& bankCode);
    static bool bankWantsISO20022(const QString& bankCode);
    static bool bankSupportsChrgsAcct(const QString& bankCode);

    // What the account operations of the same names answer for an account of this bank.
    static int pain001AdviceTypeForBank(const QString& myBank);
    static bool hasEDocumentsForConnectionInterfaceIdentifier(int identifier);

    // The directory asked by the look-ups above: the shared one unless a test installs another (not owned;
    // null restores the shared one).
    static void setClearingsManager(const ZVNClearingsManager* manager);
};
