// links: zv_model
// Decodes arbitrary bytes as an archive of an own account against the account's allow-list. An account
// that decodes must answer its derived values, make its registry row, and archive and decode again.
#include "model/MyAccount.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QString error;
    const std::shared_ptr<MyAccount> account = MyAccount::accountWithArchivedData(bytes, &error);
    if (!account)
        return 0;
    (void)account->description();
    (void)account->exportDescription();
    (void)account->dictionaryRepresentation();
    (void)account->isBankAccountOKError();
    (void)account->isRequiredComplete();
    const QByteArray again = account->archivedData(&error);
    if (again.isEmpty() || !MyAccount::accountWithArchivedData(again, &error))
        std::abort();
    return 0;
}
