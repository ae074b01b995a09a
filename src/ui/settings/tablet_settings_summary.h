#pragma once

#include <QWidget>

class BdCard;
class ProviderContainer;

// The column rules of the summary, by the width available.
namespace SettingsSummaryLayout {

inline constexpr int gap = 8;

// Status cards per row: 4 from 824 wide, 2 from 408, else 1.
[[nodiscard]] int statusColumns(int width);
// Module cards per row: 2 from 648 wide, else 1.
[[nodiscard]] int moduleColumns(int width);

} // namespace SettingsSummaryLayout

// The settings hub's body on tablets: the state of the settings looked at most often and of the
// optional modules, each card leading to its page. Holds no state; its one change of its own is
// the production module's switch.
class TabletSettingsSummary final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TabletSettingsSummary)

public:
    explicit TabletSettingsSummary(ProviderContainer &container, QWidget *parent = nullptr);

    // The card with the given (untranslated) title, or null.
    [[nodiscard]] BdCard *card(const QString &title) const;
    // The value, or the pill of a module card, as shown; empty while the value loads.
    [[nodiscard]] QString valueOf(const QString &title) const;
    [[nodiscard]] QWidget *themeLink() const { return m_themeLink; }

private:
    void render();

    ProviderContainer &m_container;
    QWidget *m_body = nullptr;
    QWidget *m_themeLink = nullptr;
};
