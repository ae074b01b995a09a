/*
 * Gives the navigation tour a host to run against: a row of fixed-size buttons inside a scroll
 * area, each found by its route path. The tour asks for a cell to be scrolled into view and goes
 * on in the callback, which runs either at once or when an animation ends. Public flags set what
 * the bar tells the tour about the current location and route, and scrolledTo keeps the requested
 * paths in order.
 */
#pragma once

#include "ui/core/widgets/bd_glyphs.h"
#include "ui/onboarding/main_navigation_tour.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QHash>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

// Stands in for the shell's phone bar until it is built: a scrolling row of destination cells
// at the bottom of a phone page, offering the tour what the real bar will.
class StandInBar final : public QWidget, public MainNavigationTourHost
{
public:
    static constexpr int height = 68;

    StandInBar(const QList<NavigationTourItem> &items, QWidget *parent = nullptr)
        : QWidget(parent)
        , m_items(items)
    {
        setFixedHeight(height);
        setAutoFillBackground(true);
        m_list = new QScrollArea(this);
        m_list->setObjectName(QStringLiteral("stand_in_bar_list"));
        m_list->setFrameShape(QFrame::NoFrame);
        // Hiding the scroll bars does not disable them: the horizontal one is what
        // tourScrollToCell() moves.
        m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto *row = new QWidget;
        auto *cells = new QHBoxLayout(row);
        cells->setContentsMargins(0, 0, 0, 0);
        cells->setSpacing(0);
        for (const NavigationTourItem &item : items) {
            auto *cell = new QToolButton(row);
            cell->setText(item.label);
            cell->setIcon(item.icon);
            cell->setIconSize(QSize(22, 22));
            cell->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
            cell->setAutoRaise(true);
            // Seven cells of 86 px make a 602 px row, wider than a 390 px phone, so the later
            // cells have to be scrolled to.
            cell->setFixedSize(86, height);
            cells->addWidget(cell);
            // Paths must be unique: a repeated one would replace the earlier cell in the hash
            // while both stay in the row.
            m_cells.insert(item.path, cell);
        }
        // The row is set after it is filled because the scroll area sizes it from its size hint at
        // this moment; cells added later would not be counted in that size.
        m_list->setWidget(row);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_list);
    }

    QWidget *tourBarList() const override { return m_list; }
    // An unknown path gives null, the default value of a missing pointer in the hash.
    QWidget *tourCell(const QString &path) const override { return m_cells.value(path); }
    QList<NavigationTourItem> tourItems() const override { return m_items; }
    bool tourOnPrimaryLocation() const override { return onPrimaryLocation; }
    bool tourRouteIsCurrent() const override { return routeIsCurrent; }
    void tourScrollToCell(const QString &path, std::function<void()> done) override
    {
        // Recorded before the lookup, so repeated and unknown paths appear in the list too.
        scrolledTo << path;
        QWidget *cell = m_cells.value(path);
        QScrollBar *bar = m_list->horizontalScrollBar();
        // Puts the middle of the cell in the middle of the viewport. The third cell starts at 172,
        // so with 390 px in view the target is 172 + 43 - 195 = 20. An unknown path keeps the
        // current position.
        const int centred = cell ? cell->x() + cell->width() / 2 - m_list->viewport()->width() / 2
                                 : bar->value();
        // Cells near the ends cannot be centred: the first gives 43 - 195 = -152 and becomes 0,
        // the last gives 516 + 43 - 195 = 364 and stops at the maximum of 212.
        const int target = std::clamp(centred, bar->minimum(), bar->maximum());
        if (!animateScroll) {
            bar->setValue(target);
            // Here the callback runs before this method returns, so the caller must be ready for
            // it when it makes the call.
            done();
            return;
        }
        // With no start value set, the animation begins at the bar's current position. It deletes
        // itself when it stops, and using this as the context drops the callback if the bar is
        // destroyed first.
        auto *scroll = new QPropertyAnimation(bar, "value", this);
        scroll->setDuration(240);
        scroll->setEasingCurve(QEasingCurve::OutCubic);
        scroll->setEndValue(target);
        connect(scroll, &QAbstractAnimation::finished, this, std::move(done));
        scroll->start(QAbstractAnimation::DeleteWhenStopped);
    }

    bool onPrimaryLocation = true;
    bool routeIsCurrent = true;
    bool animateScroll = false;
    QStringList scrolledTo;

private:
    QList<NavigationTourItem> m_items;
    QScrollArea *m_list = nullptr;
    QHash<QString, QWidget *> m_cells;
};

// The seven phone destinations as the navigation tables will list them.
inline QList<NavigationTourItem> standInDestinations()
{
    const auto item = [](const char *path, const char *label, BdGlyphs::Glyph glyph) {
        return NavigationTourItem{QString::fromLatin1(path), QString::fromLatin1(label),
                                  BdGlyphs::icon(glyph)};
    };
    return {item("/homePage", "Beranda", BdGlyphs::store),
            item("/pOSPage", "Kasir", BdGlyphs::desktopOff),
            item("/operationsPage", "Operasional", BdGlyphs::refresh),
            item("/transactionsPage", "Riwayat", BdGlyphs::infoCircle),
            item("/managePage", "Kelola", BdGlyphs::inventoryBox),
            item("/reportPage", "Laporan", BdGlyphs::alertCircle),
            item("/settingsPage", "Pengaturan", BdGlyphs::checkCircle)};
}
