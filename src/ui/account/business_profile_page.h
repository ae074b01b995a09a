/*
 * Declares a form page whose state is a few flags and one optional logo, with the widgets as a
 * view of them that render() brings up to date.
 */
#pragma once

#include <QString>
#include <QWidget>

#include <optional>

class BdButton;
class BdProductImage;
class BdTextField;
class ProviderContainer;
class QStackedLayout;
struct RoutePageContext;

// The owner's business name and logo, as receipts and the account overview show them. Nothing is
// stored before "Simpan"; the name is written before the logo.
class BusinessProfilePage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BusinessProfilePage)

public:
    // Goes with logoQuality to AccountActions::logoFromFile() for each picked file.
    static constexpr int logoMaxWidth = 512;
    static constexpr int logoQuality = 85;

    BusinessProfilePage(ProviderContainer &container, bool inShell, QWidget *parent = nullptr);

    [[nodiscard]] static QWidget *shellPage(const RoutePageContext &context, QWidget *parent);

    [[nodiscard]] bool isLoading() const { return m_loading; }
    [[nodiscard]] bool isSaving() const { return m_saving; }
    [[nodiscard]] bool isProcessingLogo() const { return m_processing; }
    [[nodiscard]] const std::optional<QString> &logo() const { return m_logo; }
    [[nodiscard]] BdTextField *nameField() const { return m_name; }
    [[nodiscard]] BdButton *pickButton() const { return m_pick; }
    [[nodiscard]] BdButton *removeButton() const { return m_remove; }
    [[nodiscard]] BdButton *saveButton() const { return m_save; }

    void pickLogo();
    void save();

private:
    void load();
    void takePicked(const QString &path);
    void render();

    // Held by reference, so the container has to outlive the page.
    ProviderContainer &m_container;
    // Starts true so that the constructor's first render() shows the loading view and not an empty
    // form.
    bool m_loading = true;
    // Outranks m_loading in render(), so load() resets it before each read.
    bool m_loadFailed = false;
    bool m_saving = false;
    bool m_processing = false;
    // The working copy: filled by the read or a pick, emptied by the remove button, and sent by
    // save().
    std::optional<QString> m_logo;
    QStackedLayout *m_stack = nullptr;
    QWidget *m_form = nullptr;
    QWidget *m_failed = nullptr;
    BdProductImage *m_preview = nullptr;
    BdTextField *m_name = nullptr;
    BdButton *m_pick = nullptr;
    BdButton *m_remove = nullptr;
    BdButton *m_save = nullptr;
};
