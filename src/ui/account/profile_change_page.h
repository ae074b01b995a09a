#pragma once

#include <QWidget>

class BdButton;
class BdTextField;
class ProviderContainer;
struct RoutePageContext;

// The signed-in user's first name and e-mail on the cloud server. The fields are filled once from
// the session when the page is made; a later session change does not refill them.
class ProfileChangePage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProfileChangePage)

public:
    ProfileChangePage(ProviderContainer &container, bool inShell, QWidget *parent = nullptr);

    [[nodiscard]] static QWidget *shellPage(const RoutePageContext &context, QWidget *parent);

    [[nodiscard]] BdTextField *nameField() const { return m_name; }
    [[nodiscard]] BdTextField *emailField() const { return m_email; }
    [[nodiscard]] BdButton *saveButton() const { return m_save; }
    [[nodiscard]] bool isSaving() const { return m_saving; }

    void save();

private:
    void setSaving(bool saving);

    ProviderContainer &m_container;
    bool m_inShell;
    bool m_saving = false;
    BdTextField *m_name = nullptr;
    BdTextField *m_email = nullptr;
    BdButton *m_save = nullptr;
};
