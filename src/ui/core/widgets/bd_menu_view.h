#pragma once

#include <QIcon>
#include <QList>
#include <QMargins>
#include <QString>
#include <QWidget>

#include <functional>

class QScrollArea;
class QVBoxLayout;

// One navigation entry of a menu.
struct BdMenuEntry
{
    QIcon icon;
    QString label;
    QString subtitle; // one or two lines under the label
    std::function<void()> onTap;
    QString badge; // a short tag shown as a pill
    // Builds the view at the end of the entry (a switch, say) in place of badge and chevron.
    std::function<QWidget *()> trailing;
};

struct BdMenuSection
{
    QString title; // none: no header
    QList<BdMenuEntry> entries;
};

namespace BdMenuGeometry {

inline constexpr double cardWidthStep = 280;
inline constexpr int cardSpacing = 12;
inline constexpr int cardHeight = 140;

// Card columns on a tablet: the width over 280, rounded down, kept between 2 and 3.
[[nodiscard]] int cardColumns(double width);
// Space above a section's header: 12 for the first section, 24 for later ones.
[[nodiscard]] int sectionHeaderSpace(int sectionIndex);

} // namespace BdMenuGeometry

// Groups of navigation entries: rows with dividers on a phone, a grid of cards on a tablet
// (by the window's size), switching on resize. Shrink-wrapped it is as tall as its content and
// does not scroll, for use inside another scrolling page.
class BdMenuView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BdMenuView)

public:
    explicit BdMenuView(QWidget *parent = nullptr);

    // A menu without groups.
    void setEntries(const QList<BdMenuEntry> &entries);
    // Wins over entries.
    void setSections(const QList<BdMenuSection> &sections);
    void setShrinkWrap(bool shrinkWrap);
    // Around the card grid on tablets.
    void setPadding(const QMargins &padding);

    // The sections shown: the given ones, or one untitled section of the entries.
    [[nodiscard]] QList<BdMenuSection> shownSections() const;
    [[nodiscard]] bool isFlat() const;
    [[nodiscard]] bool showsCards() const { return m_cards; }
    [[nodiscard]] int cardColumns() const { return m_columns; }
    [[nodiscard]] QWidget *contentWidget() const { return m_content; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    void scrollBackTo(int value);
    void rebuildIfLayoutChanged();
    [[nodiscard]] bool isTabletWindow() const;
    void addSectionHeader(QVBoxLayout *column, const QString &title, int sectionIndex);
    void addRows(QVBoxLayout *column, const QList<BdMenuEntry> &entries);
    void addCards(QVBoxLayout *column, const QList<BdMenuEntry> &entries);

    QList<BdMenuEntry> m_entries;
    QList<BdMenuSection> m_sections;
    bool m_hasSections = false;
    bool m_shrinkWrap = false;
    QMargins m_padding{16, 16, 16, 16};
    QVBoxLayout *m_outer = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_content = nullptr;
    bool m_cards = false;
    int m_columns = 0;
};
