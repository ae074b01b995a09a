/*
 * Edits the shared stock filter and shows in the bar whether one is active. The drawer keeps no
 * filter of its own: a choice is written to stockFilterProvider, and the change comes back through
 * followNotifier() to the drawer's render() and to the bar button. Typed bounds wait on a timer
 * first, so that a filter isn't applied for each key. StockFilterPanel hosts a drawer in a dimmed
 * overlay that slides in from the right of the window, and openStockFilter() chooses between that
 * overlay and the shell's end drawer.
 */
#include "ui/stock/stock_filter_drawer.h"

#include "ui/core/navigation/app_shell.h"
#include "application/core/providers/future_notifier.h"
#include "ui/core/responsive/breakpoint_x.h"
#include "ui/core/theme/app_theme.h"
#include "ui/core/widgets/bd_back_request.h"
#include "ui/core/widgets/bd_icon_button.h"
#include "ui/core/widgets/bd_radio_group.h"
#include "ui/core/widgets/bd_text_field.h"
#include "application/categories/category_providers.h"
#include "application/stock/stock_providers.h"
#include "ui/stock/follow_notifier.h"
#include "ui/stock/widgets/stock_icons.h"
#include "ui/stock/stock_page_stack.h"

#include <QEasingCurve>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <limits>

namespace {

constexpr int slideMs = 220;

QLabel *sectionTitle(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    AppTheme::setTextRole(label, AppTextRole::TitleSmall);
    label->setContentsMargins(AppSpacing::lg, AppSpacing::md, AppSpacing::lg, AppSpacing::xs);
    return label;
}

// A whole number within range, or none: blank, or too large for 64 bits.
std::optional<qint64> boundOf(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    bool ok = false;
    // toLongLong() returns 0 when it fails, so the flag is needed to tell a typed 0, which is a
    // real bound, from text that is no usable number.
    const qint64 value = trimmed.toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

// Turns a bound back into field text. No bound gives a blank field and a bound of 0 gives "0", so
// the two stay apart when boundOf() reads them again.
QString boundText(const std::optional<qint64> &bound)
{
    return bound ? QString::number(*bound) : QString();
}

} // namespace

StockFilterDrawer::StockFilterDrawer(ProviderContainer &container, std::function<void()> onClose,
                                     QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_onClose(std::move(onClose))
{
    setObjectName(QStringLiteral("stockFilterDrawer"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(AppSpacing::lg, AppSpacing::sm, AppSpacing::sm, AppSpacing::sm);
    auto *title = new QLabel(QStringLiteral("Filter Stok"), this);
    AppTheme::setTextRole(title, AppTextRole::TitleMedium);
    header->addWidget(title, 1);
    m_reset = new QPushButton(QStringLiteral("Reset"), this);
    m_reset->setObjectName(QStringLiteral("stockFilterReset"));
    m_reset->setFlat(true);
    m_reset->setCursor(Qt::PointingHandCursor);
    m_reset->setStyleSheet(QStringLiteral("QPushButton { border: none; color: %1; font-weight: 600;"
                                          " padding: 6px 8px; }")
                               .arg(toColor(AppTheme::current().colors.primary).name()));
    connect(m_reset, &QPushButton::clicked, this, [this] { reset(); });
    header->addWidget(m_reset);
    auto *close = new BdIconButton(BdIcons::icon(BdIcon::Close), this);
    close->setObjectName(QStringLiteral("stockFilterClose"));
    close->setToolTip(QStringLiteral("Tutup"));
    m_close = close;
    connect(m_close, &QAbstractButton::clicked, this, [this] { this->close(); });
    header->addWidget(m_close);
    column->addLayout(header);
    column->addWidget(stockDivider(this));

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *list = new QWidget(scroll);
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, AppSpacing::lg);
    rows->setSpacing(0);
    rows->addWidget(sectionTitle(QStringLiteral("Kategori produk"), list));
    m_categories = new BdRadioGroup(list);
    m_categories->setObjectName(QStringLiteral("stockFilterCategories"));
    m_categories->setOnChanged([this](const QVariant &value) {
        const QString id = value.toString();
        StockFilter::Changes changes;
        // An empty id is written as an explicit std::nullopt, so the filter holds no category
        // rather than a category with an empty id.
        if (id.isEmpty())
            changes.categoryId = std::nullopt;
        else
            changes.categoryId = id;
        setFilter(filter().copyWith(changes));
    });
    rows->addWidget(m_categories);
    rows->addWidget(stockDivider(list));
    rows->addWidget(sectionTitle(QStringLiteral("Jumlah stok"), list));
    m_levels = new BdRadioGroup(list);
    m_levels->setObjectName(QStringLiteral("stockFilterLevels"));
    m_levels->setOptions({{int(StockLevel::All), QStringLiteral("Semua"), {}},
                          {int(StockLevel::Out), QStringLiteral("Stok habis"), {}},
                          {int(StockLevel::Low), QStringLiteral("1 – 10"), {}},
                          {int(StockLevel::Custom), QStringLiteral("Kustom (rentang)"), {}}});
    m_levels->setOnChanged([this](const QVariant &value) {
        const auto level = StockLevel(value.toInt());
        // The custom level takes the bounds along from the two fields, so level and range are
        // written together in a single change.
        if (level == StockLevel::Custom) {
            applyCustom();
            return;
        }
        setFilter(filter().copyWith({.level = level}));
    });
    rows->addWidget(m_levels);

    m_range = new QWidget(list);
    m_range->setObjectName(QStringLiteral("stockFilterRange"));
    auto *range = new QHBoxLayout(m_range);
    range->setContentsMargins(AppSpacing::lg, AppSpacing::sm, AppSpacing::lg, 0);
    range->setSpacing(AppSpacing::sm);
    // The stored bounds are put into the fields once, here. render() doesn't touch the text, so a
    // filter change caused by typing can't overwrite the field being typed in.
    const StockFilter initial = filter();
    auto field = [&](const QString &label, const std::optional<qint64> &bound) {
        auto *f = new BdTextField(m_range);
        f->setLabel(label);
        f->setKeyboardType(Qt::ImhDigitsOnly);
        f->setInputFormatters({BdInputFormatters::digitsOnly()});
        f->setText(boundText(bound));
        // Attached after setText(), so filling in the initial bound doesn't start the timer.
        f->setOnChanged([this](const QString &) { onRangeChanged(); });
        return f;
    };
    m_min = field(QStringLiteral("Min"), initial.min);
    m_min->setObjectName(QStringLiteral("stockFilterMin"));
    m_max = field(QStringLiteral("Maks"), initial.max);
    m_max->setObjectName(QStringLiteral("stockFilterMax"));
    range->addWidget(m_min, 1);
    range->addWidget(new QLabel(QStringLiteral("–"), m_range));
    range->addWidget(m_max, 1);
    rows->addWidget(m_range);
    rows->addStretch(1);
    scroll->setWidget(list);
    column->addWidget(scroll, 1);

    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    m_timer->setInterval(rangeDelayMs);
    connect(m_timer, &QTimer::timeout, this, [this] { applyCustom(); });

    // Both calls run their callback at once and so come after the controls are built.
    followNotifier<ValueNotifier<StockFilter>>(container, stockFilterProvider, this,
                                               [this](const auto &) { render(); });
    followNotifier<FutureNotifier<QList<Category>>>(container, categoriesProvider, this,
                                                    [this](const auto &) { renderCategories(); });
}

// Read afresh for each edit, so a change builds on the latest filter, even if something else has
// set it meanwhile.
StockFilter StockFilterDrawer::filter() const
{
    return m_container.read(stockFilterProvider)->state();
}

void StockFilterDrawer::setFilter(const StockFilter &filter)
{
    m_container.read(stockFilterProvider)->set(filter);
}

// Until the categories have a value, be it while loading or after a failure, the option for all
// categories is the only one offered.
void StockFilterDrawer::renderCategories()
{
    QList<BdRadioOption> options{{QString(""), QStringLiteral("Semua kategori"), {}}};
    const auto &state = m_container.read(categoriesProvider)->state();
    if (state.hasValue()) {
        for (const Category &category : state.value())
            options.append({category.id, category.name, {}});
    }
    m_categories->setOptions(options);
    // The options have just been replaced, so the selection is set again from the filter.
    render();
}

void StockFilterDrawer::render()
{
    const StockFilter current = filter();
    m_reset->setVisible(current.isActive());
    // The fallback must equal the value of the first option in renderCategories(), or no option
    // would be marked when the filter has no category.
    m_categories->setValue(current.categoryId.value_or(QString("")));
    m_levels->setValue(int(current.level));
    m_range->setVisible(current.level == StockLevel::Custom);
}

void StockFilterDrawer::applyCustom()
{
    // A tap on the custom level can come while typed text is still waiting. The text is read right
    // below, so the pending timeout would only write the same range again.
    m_timer->stop();
    StockFilter::Changes changes;
    changes.level = StockLevel::Custom;
    const auto min = boundOf(m_min->text());
    const auto max = boundOf(m_max->text());
    // With "5" in the first field and the second blank, min carries 5 and max carries an explicit
    // std::nullopt instead of being left out of the change.
    changes.min = min ? StockFilterField<qint64>(*min) : StockFilterField<qint64>(std::nullopt);
    changes.max = max ? StockFilterField<qint64>(*max) : StockFilterField<qint64>(std::nullopt);
    setFilter(filter().copyWith(changes));
}

void StockFilterDrawer::onRangeChanged()
{
    // Starting a running timer begins its interval anew. Typing 1, 2, 5 quickly therefore writes
    // 125 once, rangeDelayMs after the last key, and not 1, 12 and 125.
    m_timer->start();
}

void StockFilterDrawer::reset()
{
    m_timer->stop();
    // The fields are cleared by hand because render() leaves their text alone.
    m_min->setText(QString());
    m_max->setText(QString());
    setFilter(StockFilter{});
}

// A given onClose takes precedence and the shell isn't asked; StockFilterPanel passes its own
// dismiss() this way. Without either of them the call does nothing.
void StockFilterDrawer::close()
{
    if (m_onClose) {
        m_onClose();
        return;
    }
    if (AppShell *shell = AppShell::of(this))
        shell->closeEndDrawer();
}

void StockFilterDrawer::hideEvent(QHideEvent *event)
{
    // A range still waiting when the drawer goes is dropped.
    m_timer->stop();
    QWidget::hideEvent(event);
}

StockFilterButton::StockFilterButton(ProviderContainer &container, QWidget *parent)
    : QAbstractButton(parent)
    , m_container(container)
{
    setObjectName(QStringLiteral("stockFilterButton"));
    setToolTip(QStringLiteral("Filter stok"));
    setCursor(Qt::PointingHandCursor);
    setFixedSize(36, 36);
    // The flag is kept in m_active so that painting needn't read the container; update() then
    // schedules the repaint.
    auto refresh = [this] {
        m_active = m_container.read(stockFilterProvider)->state().isActive();
        update();
    };
    followNotifier<ValueNotifier<StockFilter>>(container, stockFilterProvider, this,
                                               [refresh](const auto &) { refresh(); });
    connect(this, &QAbstractButton::clicked, this, [this] { openStockFilter(this, m_container); });
}

void StockFilterButton::paintEvent(QPaintEvent *)
{
    const AppTheme &theme = AppTheme::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (underMouse())
        p.fillRect(rect(), withOpacity(theme.colors.onSurface, 0.06));
    // Centres a 20-pixel icon: in the 36-pixel square it starts at (36 - 20) / 2 = 8 and ends at
    // 28.
    const QRectF icon((width() - 20) / 2.0, (height() - 20) / 2.0, 20, 20);
    BdIcons::paint(p, icon, StockIcons::tune,
                   toColor(m_active ? theme.colors.primary : theme.colors.onSurfaceVariant));
    if (m_active) {
        // With the icon spanning 8 to 28, the dot covers 23 to 31 across and 5 to 13 down, over
        // the icon's top right corner. The outline in the surface colour sets it off from the
        // icon.
        const QRectF dot(icon.right() - 5, icon.top() - 3, 8, 8);
        p.setPen(QPen(toColor(theme.colors.surface), 1.5));
        p.setBrush(toColor(theme.colors.primary));
        p.drawEllipse(dot);
    }
}

StockFilterPanel::StockFilterPanel(ProviderContainer &container, QWidget *window)
    : QWidget(window)
{
    setObjectName(QStringLiteral("stockFilterPanel"));
    m_panel = new QWidget(this);
    m_panel->setObjectName(QStringLiteral("stockFilterPanelBody"));
    m_panel->setAutoFillBackground(true);
    QPalette surface = m_panel->palette();
    surface.setColor(QPalette::Window, toColor(AppTheme::current().colors.surface));
    m_panel->setPalette(surface);
    auto *column = new QVBoxLayout(m_panel);
    column->setContentsMargins(0, 0, 0, 0);
    m_drawer = new StockFilterDrawer(
        container, [this] { dismiss(); }, m_panel);
    column->addWidget(m_drawer);
    // No layout holds the overlay, so it wouldn't grow with the window by itself. eventFilter()
    // watches the window's resize events for that.
    window->installEventFilter(this);
    // Puts the body beyond the right edge before show(), so it isn't seen in its final place
    // before the slide starts.
    place(0);
    show();
    raise();
    auto *slide = new QVariantAnimation(this);
    slide->setStartValue(0.0);
    slide->setEndValue(1.0);
    slide->setDuration(slideMs);
    slide->setEasingCurve(QEasingCurve::OutCubic);
    connect(slide, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &t) { place(t.toDouble()); });
    // The animation deletes itself at its end. As a child of the panel it also goes when the panel
    // is deleted halfway.
    slide->start(QAbstractAnimation::DeleteWhenStopped);
}

// Looks at direct children only, which is where the constructor puts the panel. A dismissed panel
// is still found until its deferred deletion has run.
StockFilterPanel *StockFilterPanel::shownOn(const QWidget *window)
{
    return window ? window->findChild<StockFilterPanel *>(QString(), Qt::FindDirectChildrenOnly)
                  : nullptr;
}

// Here t goes from 0, fully outside, to 1, fully in. With an overlay 1000 wide and a body 400
// wide, t = 0.5 puts the body's left edge at 1000 - 200 = 800. In a window narrower than
// panelWidth the body takes the full width. m_t is kept for painting and for later resizes.
void StockFilterPanel::place(double t)
{
    m_t = t;
    if (parentWidget())
        setGeometry(parentWidget()->rect());
    const int width = std::min(panelWidth, this->width());
    m_panel->setGeometry(int(this->width() - width * t), 0, width, height());
    update();
}

void StockFilterPanel::dismiss()
{
    if (m_closing)
        return;
    m_closing = true;
    m_drawer->hide(); // drops a range still waiting
    hide();
    // Deletion is deferred because this can be called from a handler of the panel or of a widget
    // inside it, which has to return first. m_closing makes further calls do nothing until then.
    deleteLater();
}

bool StockFilterPanel::event(QEvent *event)
{
    if (event->type() == BdBackRequest::eventType()) {
        // Accepted and not passed on, so that going back closes the panel alone.
        event->accept();
        dismiss();
        return true;
    }
    return QWidget::event(event);
}

bool StockFilterPanel::eventFilter(QObject *watched, QEvent *event)
{
    // Reuses the stored progress, so a resize in the middle of the slide doesn't make the body
    // jump. The event still goes on to the window.
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place(m_t);
    return QWidget::eventFilter(watched, event);
}

// Presses that the body's own widgets ignore arrive here too, so the position decides: only one on
// the dimmed area closes the panel.
void StockFilterPanel::mousePressEvent(QMouseEvent *event)
{
    if (!m_panel->geometry().contains(event->position().toPoint()))
        dismiss();
}

void StockFilterPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The dimming follows the slide, reaching 0.4 when the body is fully in and 0.2 at half way.
    painter.fillRect(rect(), withOpacity(qRgb(0, 0, 0), 0.4 * m_t));
    // The raised edge of a panel at elevation 16.
    QLinearGradient shadow(m_panel->x() - 16, 0, m_panel->x(), 0);
    shadow.setColorAt(0, withOpacity(qRgb(0, 0, 0), 0));
    shadow.setColorAt(1, withOpacity(qRgb(0, 0, 0), 0.25 * m_t));
    painter.fillRect(QRect(m_panel->x() - 16, 0, 16, height()), shadow);
}

// The new panel isn't stored: it is a child of the window and deletes itself in dismiss(). The
// search beforehand keeps a second click from stacking another one. On phones nothing opens if
// there is no shell around the context.
void openStockFilter(QWidget *context, ProviderContainer &container)
{
    QWidget *window = context->window();
    if (BreakpointX::isTablet(window->size())) {
        if (!StockFilterPanel::shownOn(window))
            new StockFilterPanel(container, window);
        return;
    }
    if (AppShell *shell = AppShell::of(context))
        shell->openEndDrawer();
}
