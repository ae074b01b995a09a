/*
 * Declares the page that keeps an editable copy of the restaurant settings next to the controls
 * showing it. Loading fills the copy once, the controls change it, and save() sends it off
 * together with the percentages typed in the two fields.
 */
#pragma once

#include "domain/settings/restaurant_settings.h"

#include <QWidget>

class BdButton;
class BdSelect;
class BdSwitchTile;
class BdTextField;
class ProviderContainer;
class QLabel;
class QStackedLayout;
struct RoutePageContext;

// Tax and service defaults of new carts, how QR web orders are paid, and kitchen tickets. The
// first loaded settings fill the form once; later reloads leave the edits alone.
class RestaurantSettingsPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RestaurantSettingsPage)

public:
    explicit RestaurantSettingsPage(ProviderContainer &container, QWidget *parent = nullptr);

    [[nodiscard]] static QWidget *shellPage(const RoutePageContext &context, QWidget *parent);

    // Turns true with the first loaded settings and does not go back, not even when a later reload
    // fails.
    [[nodiscard]] bool isLoaded() const { return m_loaded; }
    [[nodiscard]] bool isBusy() const { return m_busy; }
    // Holds unsaved switch and select choices. Percentages typed in the fields are not in it: they
    // are read from the fields on saving.
    [[nodiscard]] const RestaurantSettings &state() const { return m_state; }
    [[nodiscard]] BdSwitchTile *taxSwitch() const { return m_tax; }
    [[nodiscard]] BdTextField *taxField() const { return m_taxField; }
    [[nodiscard]] BdTextField *serviceField() const { return m_serviceField; }
    [[nodiscard]] BdSelect *modeSelect() const { return m_mode; }
    [[nodiscard]] BdSelect *methodSelect() const { return m_method; }
    [[nodiscard]] BdButton *saveButton() const { return m_save; }

    void save();

private:
    void renderLoad();
    void render();
    void setBusy(bool busy);

    // Held by reference, so the container must outlive the page.
    ProviderContainer &m_container;
    RestaurantSettings m_state;
    bool m_loaded = false;
    bool m_busy = false;
    QStackedLayout *m_stack = nullptr;
    QWidget *m_spinner = nullptr;
    QLabel *m_failed = nullptr;
    QWidget *m_form = nullptr;
    BdSwitchTile *m_tax = nullptr;
    BdSwitchTile *m_service = nullptr;
    BdSwitchTile *m_kitchen = nullptr;
    BdTextField *m_taxField = nullptr;
    BdTextField *m_serviceField = nullptr;
    BdSelect *m_mode = nullptr;
    BdSelect *m_method = nullptr;
    // Hidden as a whole while the payment mode is the cashier one.
    QWidget *m_methodBlock = nullptr;
    BdButton *m_save = nullptr;
};
