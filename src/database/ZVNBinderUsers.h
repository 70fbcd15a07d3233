// The users record of a protected binder as the binder file keeps it under "users": {"users": [{"name",
// "password"}...], "admin": name, "currentUser": name}, and the edits the protection sheet makes to a copy
// of it. "password" holds the digest (ZVNPasswordDigest), never the password. The sheet's rules: the first
// user becomes administrator and current user; only the administrator adds, removes and renames others and
// removes the protection; another user changes only his own row; nobody removes his own row.
//
// Plain data, no widgets; the sheet shows it and computes digests off the main thread.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>

namespace ZVNBinderUsers {
// The stored digest of the first user of that name; null for a null name, no record or no such user.
QString pwOfU(const std::optional<QVariantMap>& users, const QString& name);
QStringList userNames(const std::optional<QVariantMap>& users);
// Replaces the digest of the named user; false when there is no such user.
bool setPasswordOfUser(QVariantMap& users, const QString& name, const QString& digest);
} // namespace ZVNBinderUsers

class ZVNProtectDocumentModel
{
public:
    struct Buttons
    {
        bool plus = false;
        bool minus = false;
        bool modify = false;
        bool table = false;
        bool checkBoxEnabled = false;
    };

    // Starts from a copy of the binder's record (none or key-less: no users, the check box on).
    void setupWithUsers(const std::optional<QVariantMap>& users);
    const QVariantMap& allUsersDict() const { return users_; }
    // What OK stores in the binder: the record when it holds a user, else none (unprotected).
    std::optional<QVariantMap> result() const;

    int rowCount() const;
    QString nameAt(int row) const;
    int selectedRow() const { return selected_; }
    void select(int row);
    bool noProtection() const { return noProtection_; }

    bool isCurrentUserAdmin() const;
    bool isCurrentUserSelected() const;
    bool isSelectedUserAdmin() const;
    // The name is not "" and another row than the selected one has it.
    bool doesNameExist(const QString& name) const;
    // The sheet's message: the administrator's, or the other users' naming the administrator.
    QString setupMessage() const;
    Buttons updateUI() const;

    // The check box: on empties the record.
    void removeProtection(bool on);
    // Plus: a new empty row, selected; false (a beep) for anybody but the administrator.
    bool add();
    // Minus: false (a beep) without selection or on the current user's own row.
    bool remove();
    // Modify: false (a beep) unless the administrator or the current user on his own row.
    bool canModify() const;
    // The input sheet's check: the alert key ("18", "63", "64") of the first reason, or null when valid.
    QString checkPasswordGetInfo(const QString& name, const QString& password,
                                 const QString& confirmation) const;
    // Stores the input in the selected row: its name and the digest; the current user's and the
    // administrator's names follow a renamed row; the first user becomes administrator and current user.
    void saveSelection(const QString& name, const QString& digest);
    // The input sheet's Cancel: a row just added (no name yet) goes again.
    void cancelInput();

private:
    QVariantList rows() const;
    void setRows(const QVariantList& rows);

    QVariantMap users_;
    int selected_ = -1;
    bool noProtection_ = true;
};
