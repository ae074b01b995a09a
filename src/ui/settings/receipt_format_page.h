#pragma once

#include "domain/settings/receipt_format.h"

#include <QWidget>

class BdButton;
class BdRadioGroup;
class BdSwitchTile;
class BdTextField;
class ProviderContainer;
class QStackedLayout;
struct RoutePageContext;

// The texts and print options of the customer receipt. The controls change only the page; the
// save button stores the five keys one after the other.
class ReceiptFormatPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReceiptFormatPage)

public:
    explicit ReceiptFormatPage(ProviderContainer &container, QWidget *parent = nullptr);

    [[nodiscard]] static QWidget *shellPage(const RoutePageContext &context, QWidget *parent);
    // The choices of the separator radio group: stored key, title, description.
    [[nodiscard]] static QList<std::tuple<QString, QString, QString>> separatorChoices();

    [[nodiscard]] bool isLoading() const { return m_loading; }
    [[nodiscard]] bool isBusy() const { return m_busy; }
    [[nodiscard]] ReceiptFormat edited() const;
    [[nodiscard]] BdTextField *headerField() const { return m_header; }
    [[nodiscard]] BdTextField *footerField() const { return m_footer; }
    [[nodiscard]] BdSwitchTile *logoSwitch() const { return m_logo; }
    [[nodiscard]] BdSwitchTile *drawerSwitch() const { return m_drawer; }
    [[nodiscard]] BdRadioGroup *separatorGroup() const { return m_separator; }
    [[nodiscard]] BdButton *saveButton() const { return m_save; }

    void save();

private:
    void load();
    void fill(const ReceiptFormat &format);
    void setBusy(bool busy);

    ProviderContainer &m_container;
    bool m_loading = true;
    bool m_busy = false;
    QStackedLayout *m_stack = nullptr;
    QWidget *m_spinner = nullptr;
    QWidget *m_failed = nullptr;
    QWidget *m_form = nullptr;
    BdTextField *m_header = nullptr;
    BdTextField *m_footer = nullptr;
    BdSwitchTile *m_logo = nullptr;
    BdSwitchTile *m_drawer = nullptr;
    BdRadioGroup *m_separator = nullptr;
    BdButton *m_save = nullptr;
};
