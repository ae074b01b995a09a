#pragma once

#include "foundation/models/branch.h"
#include "foundation/models/branch_assignment.h"
#include "foundation/models/staff_member.h"
#include "foundation/models/staff_role.h"
#include "ui/core/widgets/bd_bottom_sheet.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

class BdAsyncView;
class BdButton;
class BdSelect;
class BdStack;
class BdTextField;
class BdTopBarAction;
class ProviderContainer;
class QCheckBox;
class QLabel;
class QStackedWidget;
class QVBoxLayout;
struct RoutePageContext;

// Whether an invitation may be sent: a name, an e-mail with "@" and a password of at least 8
// characters, each counted without surrounding blanks.
[[nodiscard]] bool inviteFieldsValid(const QString &name, const QString &email,
                                     const QString &password);

// Invites one member as cashier or admin. Emits invited() once the server made the account; a
// refusal keeps the sheet and its fields.
class InviteStaffSheet final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InviteStaffSheet)

public:
    explicit InviteStaffSheet(ProviderContainer &container, QWidget *parent = nullptr);

    void submit();

    [[nodiscard]] BdTextField *nameField() const { return m_name; }
    [[nodiscard]] BdTextField *emailField() const { return m_email; }
    [[nodiscard]] BdTextField *passwordField() const { return m_password; }
    [[nodiscard]] BdButton *sendButton() const { return m_send; }
    [[nodiscard]] QLabel *errorLabel() const { return m_error; }

Q_SIGNALS:
    void invited();

private:
    void refresh();

    ProviderContainer &m_container;
    BdTextField *m_name = nullptr;
    BdTextField *m_email = nullptr;
    BdTextField *m_password = nullptr;
    BdSelect *m_role = nullptr;
    QLabel *m_error = nullptr;
    BdButton *m_send = nullptr;
    bool m_sending = false;
};

// Which branches one member may use. The checkboxes show what the server answered after the last
// change, not the click; one change runs at a time.
class BranchAssignSheet final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BranchAssignSheet)

public:
    BranchAssignSheet(ProviderContainer &container, StaffMember member, QWidget *parent = nullptr);

    void toggle(const QString &branchId, bool checked);

    [[nodiscard]] bool isBusy() const { return m_busy; }
    [[nodiscard]] bool isLoaded() const { return m_loaded; }
    [[nodiscard]] QLabel *lineLabel() const { return m_line; }
    [[nodiscard]] QCheckBox *checkBoxOf(const QString &branchId) const
    {
        return m_boxes.value(branchId);
    }
    [[nodiscard]] QLabel *emptyLabel() const { return m_empty; }

private:
    void load();
    void awaitBranches();
    void render();

    ProviderContainer &m_container;
    StaffMember m_member;
    QLabel *m_line = nullptr;
    BdStack *m_faces = nullptr;
    QVBoxLayout *m_rows = nullptr;
    QLabel *m_empty = nullptr;
    QList<Branch> m_branches;
    QHash<QString, QString> m_assignments; // branch id: assignment id
    QHash<QString, QCheckBox *> m_boxes;
    int m_waitListener = 0;
    bool m_loaded = false;
    bool m_busy = false;
};

// The tenant's staff; the owner invites members and sets their branch access.
class ProStaffPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProStaffPage)

public:
    explicit ProStaffPage(ProviderContainer &container, QWidget *parent = nullptr);

    [[nodiscard]] static QWidget *shellPage(const RoutePageContext &context, QWidget *parent);

    [[nodiscard]] BdTopBarAction *inviteAction() const { return m_invite; }
    void openInvite();
    void openAccess(const StaffMember &member);

    [[nodiscard]] BdAsyncView *asyncView() const { return m_async; }
    [[nodiscard]] QList<QWidget *> rows() const;
    [[nodiscard]] QLabel *emptyLabel() const { return m_empty; }
    [[nodiscard]] BdBottomSheet *sheet() const { return m_sheet; }

private:
    void render();

    ProviderContainer &m_container;
    BdAsyncView *m_async = nullptr;
    QStackedWidget *m_faces = nullptr;
    QVBoxLayout *m_rows = nullptr;
    QLabel *m_empty = nullptr;
    BdTopBarAction *m_invite = nullptr;
    QPointer<BdBottomSheet> m_sheet;
};
