#include "database/ZVNBinderUsers.h"

#include "foundation/Localization.h"

namespace {

const QString& usersKey()
{
    static const QString key = QStringLiteral("users");
    return key;
}
const QString& adminKey()
{
    static const QString key = QStringLiteral("admin");
    return key;
}
const QString& currentUserKey()
{
    static const QString key = QStringLiteral("currentUser");
    return key;
}
const QString& nameKey()
{
    static const QString key = QStringLiteral("name");
    return key;
}
const QString& passwordKey()
{
    static const QString key = QStringLiteral("password");
    return key;
}

} // namespace

namespace ZVNBinderUsers {

QString pwOfU(const std::optional<QVariantMap>& users, const QString& name)
{
    if (name.isNull() || !users)
        return QString();
    for (const QVariant& row : users->value(usersKey()).toList()) {
        const QVariantMap user = row.toMap();
        if (user.value(nameKey()).toString() == name)
            return user.value(passwordKey()).toString();
    }
    return QString();
}

QStringList userNames(const std::optional<QVariantMap>& users)
{
    QStringList names;
    if (users) {
        for (const QVariant& row : users->value(usersKey()).toList())
            names << row.toMap().value(nameKey()).toString();
    }
    return names;
}

bool setPasswordOfUser(QVariantMap& users, const QString& name, const QString& digest)
{
    QVariantList rows = users.value(usersKey()).toList();
    for (QVariant& row : rows) {
        QVariantMap user = row.toMap();
        if (user.value(nameKey()).toString() == name) {
            user.insert(passwordKey(), digest);
            row = user;
            users.insert(usersKey(), rows);
            return true;
        }
    }
    return false;
}

} // namespace ZVNBinderUsers

QVariantList ZVNProtectDocumentModel::rows() const
{
    return users_.value(usersKey()).toList();
}

void ZVNProtectDocumentModel::setRows(const QVariantList& rows)
{
    users_.insert(usersKey(), rows);
}

void ZVNProtectDocumentModel::setupWithUsers(const std::optional<QVariantMap>& users)
{
    users_ = users && !users->isEmpty() ? *users : QVariantMap{{usersKey(), QVariantList()}};
    if (!users_.value(usersKey()).canConvert<QVariantList>())
        setRows({});
    selected_ = -1;
    noProtection_ = rowCount() == 0;
}

std::optional<QVariantMap> ZVNProtectDocumentModel::result() const
{
    if (noProtection_ || rowCount() == 0)
        return std::nullopt;
    return users_;
}

int ZVNProtectDocumentModel::rowCount() const
{
    return int(rows().size());
}

QString ZVNProtectDocumentModel::nameAt(int row) const
{
    const QVariantList all = rows();
    return row >= 0 && row < all.size() ? all.at(row).toMap().value(nameKey()).toString() : QString();
}

void ZVNProtectDocumentModel::select(int row)
{
    selected_ = row >= 0 && row < rowCount() ? row : -1;
}

bool ZVNProtectDocumentModel::isCurrentUserAdmin() const
{
    return !users_.contains(currentUserKey()) ||
           users_.value(currentUserKey()).toString() == users_.value(adminKey()).toString();
}

bool ZVNProtectDocumentModel::isCurrentUserSelected() const
{
    return selected_ >= 0 && users_.contains(currentUserKey()) &&
           nameAt(selected_) == users_.value(currentUserKey()).toString();
}

bool ZVNProtectDocumentModel::isSelectedUserAdmin() const
{
    return selected_ >= 0 && users_.contains(adminKey()) &&
           nameAt(selected_) == users_.value(adminKey()).toString();
}

bool ZVNProtectDocumentModel::doesNameExist(const QString& name) const
{
    if (name.isEmpty())
        return false;
    for (int row = 0; row < rowCount(); ++row) {
        if (row != selected_ && nameAt(row) == name)
            return true;
    }
    return false;
}

QString ZVNProtectDocumentModel::setupMessage() const
{
    if (isCurrentUserAdmin())
        return localizedMiscString(QStringLiteral("protectDocumentMessageAdmin"));
    const QString admin = users_.value(adminKey()).toString();
    return localizedMiscString(QStringLiteral("protectDocumentMessageOther"))
        .arg(admin.isEmpty() ? QStringLiteral("?") : admin);
}

ZVNProtectDocumentModel::Buttons ZVNProtectDocumentModel::updateUI() const
{
    Buttons buttons;
    buttons.checkBoxEnabled = rowCount() == 0 || isCurrentUserAdmin();
    if (noProtection_)
        return buttons;
    const bool admin = isCurrentUserAdmin() || rowCount() == 0;
    const bool selected = selected_ >= 0;
    buttons.table = true;
    buttons.plus = admin;
    buttons.minus = admin && selected;
    buttons.modify = admin ? selected : isCurrentUserSelected();
    return buttons;
}

void ZVNProtectDocumentModel::removeProtection(bool on)
{
    noProtection_ = on;
    if (on)
        users_ = QVariantMap{{usersKey(), QVariantList()}};
    selected_ = -1;
}

bool ZVNProtectDocumentModel::add()
{
    if (noProtection_ || !(isCurrentUserAdmin() || rowCount() == 0))
        return false;
    QVariantList all = rows();
    all.append(QVariantMap());
    setRows(all);
    selected_ = int(all.size()) - 1;
    return true;
}

bool ZVNProtectDocumentModel::remove()
{
    if (selected_ < 0 || isCurrentUserSelected() || !isCurrentUserAdmin())
        return false;
    QVariantList all = rows();
    all.removeAt(selected_);
    setRows(all);
    selected_ = -1;
    return true;
}

bool ZVNProtectDocumentModel::canModify() const
{
    return selected_ >= 0 && (isCurrentUserAdmin() || isCurrentUserSelected());
}

QString ZVNProtectDocumentModel::checkPasswordGetInfo(const QString& name, const QString& password,
                                                      const QString& confirmation) const
{
    if (name.isEmpty() || password.isEmpty() || confirmation.isEmpty())
        return QStringLiteral("18");
    if (password != confirmation)
        return QStringLiteral("63");
    if (doesNameExist(name))
        return QStringLiteral("64");
    return QString();
}

void ZVNProtectDocumentModel::saveSelection(const QString& name, const QString& digest)
{
    if (selected_ < 0)
        return;
    if (isCurrentUserSelected())
        users_.insert(currentUserKey(), name);
    if (isSelectedUserAdmin())
        users_.insert(adminKey(), name);
    if (!users_.contains(adminKey())) {
        users_.insert(adminKey(), name);
        users_.insert(currentUserKey(), name);
    }
    QVariantList all = rows();
    QVariantMap row = all.at(selected_).toMap();
    row.insert(nameKey(), name);
    row.insert(passwordKey(), digest);
    all[selected_] = row;
    setRows(all);
}

void ZVNProtectDocumentModel::cancelInput()
{
    if (selected_ >= 0 && nameAt(selected_).isEmpty()) {
        QVariantList all = rows();
        all.removeAt(selected_);
        setRows(all);
        selected_ = -1;
    }
}
