/*
 * Builds the form for one manual stock movement and hosts it in a dialog or a bottom sheet. The
 * form object m_form owns the state: handlers for direction, unit, quantity and final stock edit
 * it and then call render(), which writes the result back to the widgets. Units arrive
 * asynchronously after construction, so the sheet has to work without them first. save() asks the
 * form for an adjustment, runs it as a use case and ends in saved() or an error shown inline. The
 * free function at the end turns saved() and the closing of the host into a single callback.
 */
#include "ui/stock/adjust_stock_sheet.h"

#include "ui/core/theme/app_theme.h"
#include "foundation/utils/run_async.h"
#include "ui/core/widgets/bd_bottom_sheet.h"
#include "ui/core/widgets/bd_button.h"
#include "ui/core/widgets/bd_dialog.h"
#include "ui/core/widgets/bd_elided_label.h"
#include "ui/core/widgets/bd_icons.h"
#include "ui/core/widgets/bd_select.h"
#include "ui/core/widgets/bd_snackbar.h"
#include "ui/core/widgets/bd_use_case.h"
#include "ui/core/widgets/bd_text_field.h"
#include "application/stock/stock_actions.h"
#include "ui/stock/widgets/stock_colors.h"
#include "ui/stock/widgets/stock_icons.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <memory>

namespace {

constexpr int dialogWidth = 420;

QLabel *label(const QString &text, AppTextRole role, QWidget *parent,
              AppTextTone tone = AppTextTone::Default)
{
    auto *out = new QLabel(text, parent);
    AppTheme::setTextRole(out, role);
    if (tone != AppTextTone::Default)
        AppTheme::setTextTone(out, tone);
    return out;
}

// One of the two direction buttons: tinted with a 1.5-px accent border when selected.
class TypeButton final : public QAbstractButton
{
public:
    TypeButton(const QString &text, BdIcon icon, QRgb accent, QRgb tint, QWidget *parent)
        : QAbstractButton(parent)
        , m_icon(icon)
        , m_accent(accent)
        , m_tint(tint)
    {
        setText(text);
        // A click flips a checkable button before clicked() is emitted, so pressing the selected
        // direction again would leave it unchecked. The handlers' render() call sets both buttons
        // from the form and undoes that.
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setMinimumHeight(AppTheme::controlHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    // The vertical size policy is Fixed, so the layout takes the button's height from here; the
    // width of 120 is only a starting point, as the horizontal policy expands.
    [[nodiscard]] QSize sizeHint() const override { return {120, AppTheme::controlHeight}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppTheme &theme = AppTheme::current();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool on = isChecked();
        // A pen is centred on the outline it draws, so the box is inset by half the border width:
        // 0.75 px per side when selected, 0.5 px otherwise. Without the inset the outer half of
        // the border would be cut off at the widget's edge.
        const double border = on ? 1.5 : 1.0;
        const QRectF box =
            QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2);
        p.setPen(QPen(toColor(on ? m_accent : theme.colors.outline), border));
        p.setBrush(on ? QBrush(toColor(m_tint)) : QBrush(Qt::NoBrush));
        p.drawRoundedRect(box, AppTheme::radius, AppTheme::radius);
        const QColor ink = toColor(on ? m_accent : theme.colors.onSurfaceVariant);
        QFont font = theme.text.style(AppTextRole::LabelLarge).font();
        font.setWeight(QFont::DemiBold);
        // Icon, 6-px gap and text are centred as one group. In a button 200 px wide with text of
        // 50 px, total is 74, the icon starts at x = 63 and the text at 87.
        const int textWidth = QFontMetrics(font).horizontalAdvance(text());
        const int icon = 18;
        const int total = icon + 6 + textWidth;
        const int x = (width() - total) / 2;
        BdIcons::paint(p, QRectF(x, (height() - icon) / 2.0, icon, icon), m_icon, ink);
        p.setFont(font);
        p.setPen(ink);
        p.drawText(QRect(x + icon + 6, 0, textWidth + 2, height()), Qt::AlignVCenter, text());
    }

private:
    BdIcon m_icon;
    QRgb m_accent;
    QRgb m_tint;
};

// The tablet face: the sheet in a kit dialog, its own heading in place of the dialog's title.
class AdjustStockDialog final : public BdDialog
{
public:
    AdjustStockDialog(QWidget *context, AdjustStockSheet *sheet)
        : BdDialog(context, QString())
    {
        titleLabel()->hide();
        setPreferredWidth(dialogWidth);
        body()->addWidget(sheet);
    }
};

} // namespace

// m_form reads m_args, not args, which has been moved from by then. This relies on m_args being
// declared before m_form in the class, because members are initialised in declaration order.
AdjustStockSheet::AdjustStockSheet(ProviderContainer &container, Args args, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_args(std::move(args))
    , m_form(m_args.currentStock, m_args.stockCardId)
{
    setObjectName(QStringLiteral("adjustStockSheet"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(AppSpacing::lg, AppSpacing::sm, AppSpacing::lg, AppSpacing::lg);
    column->setSpacing(AppSpacing::md);

    auto *heading = new QVBoxLayout;
    heading->setSpacing(2);
    heading->addWidget(label(QStringLiteral("Sesuaikan Stok"), AppTextRole::TitleLarge, this));
    // Two lines at most, cut with an ellipsis: a long name never pushes the sheet wider.
    auto *itemLabel = new BdElidedLabel(AppTextRole::BodyMedium, 2, this);
    itemLabel->setTone(AppTextTone::Muted);
    itemLabel->setText(m_args.itemLabel);
    itemLabel->setObjectName(QStringLiteral("adjustItemLabel"));
    heading->addWidget(itemLabel);
    column->addLayout(heading);

    // Summary: current stock → final stock.
    auto *summary = new QWidget(this);
    summary->setObjectName(QStringLiteral("adjustSummary"));
    summary->setAttribute(Qt::WA_StyledBackground);
    // The id selector limits the fill to this box; a rule without a selector would also reach the
    // labels inside. It must match the object name set above.
    summary->setStyleSheet(
        QStringLiteral("#adjustSummary { background: %1; border-radius: 4px; }")
            .arg(toColor(AppTheme::current().colors.surfaceContainerHighest).name()));
    auto *summaryRow = new QHBoxLayout(summary);
    summaryRow->setContentsMargins(AppSpacing::md, AppSpacing::sm, AppSpacing::md, AppSpacing::sm);
    // number is a reference to a pointer, so the caller gets the created label back: a local for
    // the current stock, m_finalNumber for the one render() updates. Equal stretch gives both
    // figures the same share of the row.
    auto figure = [&](const QString &caption, QLabel *&number, const QString &value) {
        auto *box = new QVBoxLayout;
        box->setSpacing(0);
        box->addWidget(label(caption, AppTextRole::BodySmall, summary, AppTextTone::Muted));
        number = label(value, AppTextRole::TitleLarge, summary);
        box->addWidget(number);
        summaryRow->addLayout(box, 1);
    };
    QLabel *currentNumber = nullptr;
    figure(QStringLiteral("Stok saat ini"), currentNumber, QString::number(m_args.currentStock));
    m_arrow = new QLabel(summary);
    m_arrow->setFont(QFont(QString::fromLatin1(BdIcons::fontFamily), 20));
    m_arrow->setText(BdIcons::text(StockIcons::arrowForward));
    summaryRow->addWidget(m_arrow);
    summaryRow->addSpacing(AppSpacing::md);
    figure(QStringLiteral("Stok akhir"), m_finalNumber, QString());
    m_finalNumber->setObjectName(QStringLiteral("adjustFinalNumber"));
    column->addWidget(summary);

    auto *types = new QHBoxLayout;
    types->setSpacing(AppSpacing::sm);
    m_in = new TypeButton(QStringLiteral("Masuk"), StockIcons::arrowDownward, StockColors::positive,
                          StockColors::positiveTint, this);
    m_out = new TypeButton(QStringLiteral("Keluar"), StockIcons::arrowUpward, StockColors::negative,
                           StockColors::negativeTint, this);
    m_in->setObjectName(QStringLiteral("adjustIn"));
    m_out->setObjectName(QStringLiteral("adjustOut"));
    types->addWidget(m_in, 1);
    types->addWidget(m_out, 1);
    column->addLayout(types);
    // clicked() rather than toggled(): render() calls setChecked(), which emits toggled() but not
    // clicked(), so redrawing can't run these handlers again.
    connect(m_in, &QAbstractButton::clicked, this, [this] {
        m_form.setDirection(StockDirection::In);
        render();
    });
    connect(m_out, &QAbstractButton::clicked, this, [this] {
        m_form.setDirection(StockDirection::Out);
        render();
    });

    m_unitBlock = new QWidget(this);
    auto *unitColumn = new QVBoxLayout(m_unitBlock);
    unitColumn->setContentsMargins(0, 0, 0, 0);
    unitColumn->setSpacing(AppSpacing::xs);
    m_unit = new BdSelect(m_unitBlock);
    m_unit->setLabel(QStringLiteral("Satuan"));
    m_unit->setOnChanged([this](const QVariant &value) {
        // A value that is invalid or null names no unit, so the form keeps the one it has.
        if (!value.isValid() || value.isNull())
            return;
        m_form.chooseUnit(value.toString());
        render();
    });
    unitColumn->addWidget(m_unit);
    m_factorHint = label(QString(), AppTextRole::BodySmall, m_unitBlock, AppTextTone::Muted);
    unitColumn->addWidget(m_factorHint);
    m_unitBlock->hide();
    column->addWidget(m_unitBlock);

    auto *numbers = new QHBoxLayout;
    numbers->setSpacing(AppSpacing::md);
    m_quantity = new BdTextField(this);
    m_quantity->setObjectName(QStringLiteral("adjustQuantity"));
    m_quantity->setLabel(QStringLiteral("Jumlah"));
    m_quantity->setKeyboardType(Qt::ImhDigitsOnly);
    // Digits only: a typed "1,5" must not become 15.
    m_quantity->setInputFormatters({BdInputFormatters::digitsOnly()});
    // Quantity and final stock are two views of one movement, and render() writes both. The
    // m_syncing check keeps text written by render() from coming back to the form as if the user
    // had typed it.
    m_quantity->setOnChanged([this](const QString &text) {
        if (m_syncing)
            return;
        m_form.editQuantity(text);
        render();
    });
    m_final = new BdTextField(this);
    m_final->setObjectName(QStringLiteral("adjustFinal"));
    m_final->setLabel(QStringLiteral("Stok akhir"));
    // The hint only steers the input method and there is no formatter here, unlike the quantity
    // field, so editFinal() must cope with text that isn't a number.
    m_final->setKeyboardType(Qt::ImhFormattedNumbersOnly);
    // Set before the handler is attached, so the starting value doesn't count as an edit.
    m_final->setText(m_form.finalText());
    m_final->setOnChanged([this](const QString &text) {
        if (m_syncing)
            return;
        m_form.editFinal(text);
        render();
    });
    numbers->addWidget(m_quantity, 1);
    numbers->addWidget(m_final, 1);
    column->addLayout(numbers);

    m_note = new BdTextField(this);
    m_note->setObjectName(QStringLiteral("adjustNote"));
    m_note->setLabel(QStringLiteral("Catatan (opsional)"));
    m_note->setMaxLength(0); // the cloud keeps a note whole
    // No render() here: none of the widgets it writes shows the note.
    m_note->setOnChanged([this](const QString &text) { m_form.editNote(text); });
    column->addWidget(m_note);

    const QRgb error = AppTheme::current().colors.error;
    m_errorBox = new QWidget(this);
    m_errorBox->setObjectName(QStringLiteral("adjustError"));
    m_errorBox->setAttribute(Qt::WA_StyledBackground);
    // HexArgb keeps the 8 % opacity; the default name() format has no alpha and would give a solid
    // fill.
    m_errorBox->setStyleSheet(QStringLiteral("#adjustError { background: %1; border-radius: 4px; }")
                                  .arg(withOpacity(error, 0.08).name(QColor::HexArgb)));
    auto *errorRow = new QHBoxLayout(m_errorBox);
    errorRow->setContentsMargins(AppSpacing::md, AppSpacing::sm, AppSpacing::md, AppSpacing::sm);
    auto *errorIcon = new QLabel(m_errorBox);
    errorIcon->setFont(QFont(QString::fromLatin1(BdIcons::fontFamily), 18));
    errorIcon->setText(BdIcons::text(BdIcon::ErrorOutline));
    errorIcon->setStyleSheet(QStringLiteral("color: %1;").arg(toColor(error).name()));
    errorRow->addWidget(errorIcon, 0, Qt::AlignTop);
    m_errorLabel = label(QString(), AppTextRole::BodyMedium, m_errorBox, AppTextTone::Error);
    m_errorLabel->setWordWrap(true);
    errorRow->addWidget(m_errorLabel, 1);
    m_errorBox->hide();
    column->addWidget(m_errorBox);

    m_save = new BdButton(QStringLiteral("Simpan"), BdButtonVariant::Primary, this);
    m_save->setObjectName(QStringLiteral("adjustSave"));
    m_save->setExpand(true);
    m_save->setOnPressed([this] { save(); });
    column->addWidget(m_save);

    // Must come after all widgets are created, since render() writes to them without null checks.
    // It runs before the units are requested, so the sheet is complete while they load.
    render();
    loadUnits();
}

QString AdjustStockSheet::errorText() const
{
    // isHidden() tells whether the box itself was hidden. isVisible() would also be false while
    // the sheet is not on screen yet, and the text would be lost.
    return m_errorBox->isHidden() ? QString() : m_errorLabel->text();
}

void AdjustStockSheet::loadUnits()
{
    // Bound to the sheet: an answer after it closed is dropped.
    whenFinished(StockActions::unitOptions(m_container, m_args.itemId), this,
                 [this](QFuture<QList<UnitOption>> done) {
                     // result() rethrows an exception stored in the future, so a failed lookup
                     // ends in the catch below and leaves the form as it was.
                     try {
                         m_form.setUnits(done.result());
                     } catch (const std::exception &) {
                         return; // no options: the sheet counts in the base unit
                     }
                     render();
                 });
}

void AdjustStockSheet::setFieldText(BdTextField *field, const QString &text)
{
    // Equal text is left alone, so the field being typed in isn't rewritten when the form returns
    // what was typed. The flag covers only handlers that run inside setText(); one queued for
    // later would find it cleared.
    if (field->text() == text)
        return;
    m_syncing = true;
    field->setText(text);
    m_syncing = false;
}

// Copies the form's state to the widgets. New state belongs in the form first, because whatever is
// set directly on these widgets is overwritten by the next call.
void AdjustStockSheet::render()
{
    const StockDirection direction = m_form.direction();
    m_in->setChecked(direction == StockDirection::In);
    m_out->setChecked(direction == StockDirection::Out);

    const QList<UnitOption> &units = m_form.units();
    m_unitBlock->setVisible(!units.isEmpty());
    if (!units.isEmpty()) {
        QList<BdSelectItem> items;
        for (const UnitOption &unit : units) {
            // A missing or blank symbol leaves just the name; "Box" with symbol "bx" reads "Box
            // (bx)".
            const QString symbol = unit.symbol.value_or(QString()).trimmed();
            items.append(
                {symbol.isEmpty() ? unit.name : QStringLiteral("%1 (%2)").arg(unit.name, symbol),
                 unit.unitId});
        }
        // Only the counts are compared, which is enough because loadUnits() runs once per sheet.
        // Reloading different units of the same number would need a comparison of contents.
        if (items.size() != m_unit->items().size())
            m_unit->setItems(items);
        if (const auto chosen = m_form.chosenUnit())
            m_unit->setValue(chosen->unitId);
        const QString hint = m_form.factorHint();
        m_factorHint->setText(hint);
        m_factorHint->setVisible(!hint.isEmpty());
    }

    setFieldText(m_quantity, m_form.quantityText());
    setFieldText(m_final, m_form.finalText());

    // Without a value the number is a dash in the normal colour. With a current stock of 10, a
    // final 12 takes the positive colour, 7 the negative one, and 10 clears the style left by an
    // earlier edit.
    const auto final = m_form.finalStock();
    m_finalNumber->setText(final ? QString::number(*final) : QStringLiteral("—"));
    QString ink;
    if (final && *final > m_form.currentStock())
        ink = toColor(StockColors::positive).name();
    else if (final && *final < m_form.currentStock())
        ink = toColor(StockColors::negative).name();
    const QString style = ink.isEmpty() ? QString() : QStringLiteral("color: %1;").arg(ink);
    m_finalNumber->setStyleSheet(style);
    m_arrow->setStyleSheet(style);

    const auto &error = m_form.error();
    m_errorLabel->setText(error.value_or(QString()));
    m_errorBox->setVisible(error.has_value());
}

void AdjustStockSheet::showError(const QString &text)
{
    // The message goes through the form because render() fills the error box from there. The
    // accessibility alert follows render(), when the label already holds the new text.
    m_form.showError(text);
    render();
    QAccessibleEvent event(m_errorLabel, QAccessible::Alert);
    QAccessible::updateAccessibility(&event);
    BdSnackbar::error(this, text);
}

void AdjustStockSheet::setBusy(bool busy)
{
    // save() is public and can be called without the button, so it checks this flag instead of
    // relying on the button's loading state.
    m_busy = busy;
    m_save->setLoading(busy);
}

void AdjustStockSheet::save()
{
    if (m_busy)
        return;
    // submit() yields either a message or the adjustment to write. A message stops here and
    // nothing is sent; past this check std::get expects a StockAdjustment and would throw on
    // anything else.
    const auto outcome = m_form.submit(m_args.itemId);
    if (const auto *error = std::get_if<QString>(&outcome)) {
        showError(*error);
        return;
    }
    bdRunUseCase(this, StockActions::adjust(m_container, std::get<StockAdjustment>(outcome)),
                 BdOutcome<void>{.busy = [this](bool busy) { setBusy(busy); },
                                 .done = [this] { Q_EMIT saved(); },
                                 .show = [this](const QString &problem) { showError(problem); }});
}

// Returns without waiting for the user; the outcome arrives through done, which may be empty.
void showAdjustStockSheet(QWidget *context, ProviderContainer &container,
                          AdjustStockSheet::Args args, bool asDialog,
                          std::function<void(bool saved)> done)
{
    // Both connections below hold a copy of finish. The shared pointer makes them use one callback
    // slot, so the first to run empties it for the other.
    auto once = std::make_shared<std::function<void(bool)>>(std::move(done));
    auto finish = [once](bool saved) {
        if (*once) {
            // The slot is emptied before the callback runs, so a callback that closes the sheet
            // can't be called a second time. A moved-from std::function has no specified content,
            // hence the explicit null.
            auto run = std::move(*once);
            *once = nullptr;
            run(saved);
        }
    };
    auto *sheet = new AdjustStockSheet(container, std::move(args));
    if (asDialog) {
        auto *dialog = new AdjustStockDialog(context, sheet);
        // The order matters: accept() emits finished(), whose handler calls finish(false). With
        // finish(true) first, that later call finds the slot empty; reversed, a saved movement
        // would be reported as not saved.
        QObject::connect(sheet, &AdjustStockSheet::saved, dialog, [finish, dialog] {
            finish(true);
            dialog->accept();
        });
        QObject::connect(dialog, &QDialog::finished, dialog, [finish] { finish(false); });
        dialog->open();
        return;
    }
    QPointer<BdBottomSheet> holder = BdBottomSheet::open(context, sheet, 1.0);
    // The callback may already have destroyed the bottom sheet, so the guarded pointer is checked
    // before dismiss(). As with the dialog, success is reported before closing.
    QObject::connect(sheet, &AdjustStockSheet::saved, sheet, [finish, holder] {
        finish(true);
        if (holder)
            holder->dismiss();
    });
    QObject::connect(holder.data(), &BdBottomSheet::dismissed, holder.data(),
                     [finish] { finish(false); });
}
