/*
 * Builds the two small cashier editors for a discount, extra cost or percentage, and the functions
 * that open them in a bottom sheet. Pressing "Terapkan" or submitting the field runs apply(),
 * which parses the text and either shows an error in place or emits applied. openSheet turns that
 * signal, a cancel or a dismissal into one call of the caller's callback. Neither editor touches
 * the cart: the checked value goes out through the callback, and the caller decides what to do
 * with it.
 */
#include "ui/checkout/adjustment_sheets.h"

#include "ui/core/theme/app_theme.h"
#include "foundation/utils/money.h"
#include "ui/core/widgets/bd_bottom_sheet.h"
#include "ui/core/widgets/bd_button.h"
#include "ui/core/widgets/bd_segmented.h"
#include "ui/core/widgets/bd_text_field.h"
#include "domain/checkout/checkout_rules.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <memory>

namespace {

constexpr double sheetHeightShare = 1.0;

QLabel *titleLabel(const QString &title, QWidget *parent)
{
    auto *label = new QLabel(title, parent);
    label->setTextFormat(Qt::PlainText);
    AppTheme::setTextRole(label, AppTextRole::TitleMedium);
    return label;
}

// Starts hidden, so a fresh sheet reports no error; errorText reads that hidden flag, not the text
// alone.
QLabel *errorLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QStringLiteral("sheetError"));
    label->setWordWrap(true);
    AppTheme::setTextRole(label, AppTextRole::BodySmall);
    AppTheme::setTextTone(label, AppTextTone::Error);
    label->hide();
    return label;
}

// "Batal" and "Terapkan", of equal width.
QHBoxLayout *sheetActions(QWidget *sheet, const std::function<void()> &cancel,
                          const std::function<void()> &apply)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    auto *cancelButton = new BdButton(QStringLiteral("Batal"), BdButtonVariant::Secondary, sheet);
    cancelButton->setOnPressed(cancel);
    auto *applyButton = new BdButton(QStringLiteral("Terapkan"), BdButtonVariant::Primary, sheet);
    applyButton->setOnPressed(apply);
    row->addWidget(cancelButton, 1);
    row->addWidget(applyButton, 1);
    return row;
}

// An empty text hides the label, so the same call both raises and clears an error.
void showError(QLabel *label, const QString &error)
{
    label->setText(error);
    label->setVisible(!error.isEmpty());
}

// Runs `done` once: with the sheet's result, or with none when the sheet goes without one.
template<typename T, typename Sheet>
void openSheet(QWidget *context, Sheet *sheet, std::function<void(std::optional<T>)> done)
{
    // The function lives behind a shared pointer because the applied and dismissed handlers hold
    // separate copies of finish; emptying it through one has to show in the other.
    auto once = std::make_shared<std::function<void(std::optional<T>)>>(std::move(done));
    auto finish = [once](std::optional<T> result) {
        if (*once) {
            // Moved out and cleared before it runs, so a dismissal triggered from inside the
            // callback finds nothing left to call.
            auto run = std::move(*once);
            *once = nullptr;
            run(std::move(result));
        }
    };
    // A guarded pointer, since the callback runs before dismiss and the bottom sheet may be gone
    // by then.
    QPointer<BdBottomSheet> holder = BdBottomSheet::open(context, sheet, sheetHeightShare);
    QObject::connect(sheet, &Sheet::applied, sheet, [finish, holder](auto result) {
        // The result must be delivered before the dismissal. In the other order the dismissed
        // handler would run first, use up the callback with none, and the applied value would be
        // lost.
        finish(T(result));
        if (holder)
            holder->dismiss();
    });
    QObject::connect(sheet, &Sheet::cancelled, sheet, [holder] {
        if (holder)
            holder->dismiss();
    });
    // Covers cancelling and closing by other means. After an apply it still fires, but finish has
    // been used and does nothing.
    QObject::connect(holder.data(), &BdBottomSheet::dismissed, holder.data(),
                     [finish] { finish(std::nullopt); });
}

} // namespace

AdjustSheet::AdjustSheet(const QString &title, bool isDiscount, qint64 subtotal, QWidget *parent)
    : QWidget(parent)
    , m_isDiscount(isDiscount)
    , m_subtotal(subtotal)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 8, 16, 16);
    layout->setSpacing(12);
    layout->addWidget(titleLabel(title, this));
    m_kind = new BdSegmented(this);
    m_kind->setSegments({{QVariant(int(AdjustType::Amount)), QStringLiteral("Rp")},
                         {QVariant(int(AdjustType::Percentage)), QStringLiteral("%")}});
    // Set before the change handler is installed, so setType cannot run while m_error is still
    // null.
    m_kind->setValue(int(AdjustType::Amount));
    m_kind->setOnChanged([this](const QVariant &value) { setType(AdjustType(value.toInt())); });
    layout->addWidget(m_kind);
    m_value = new BdTextField(this);
    m_value->setObjectName(QStringLiteral("adjustValue"));
    m_value->setLabel(QStringLiteral("Nilai"));
    m_value->setKeyboardType(Qt::ImhDigitsOnly);
    m_value->setOnSubmitted([this](const QString &) { apply(); });
    layout->addWidget(m_value);
    m_error = errorLabel(this);
    layout->addWidget(m_error);
    layout->addLayout(sheetActions(
        this, [this] { Q_EMIT cancelled(); }, [this] { apply(); }));
}

void AdjustSheet::setType(AdjustType type)
{
    // Serves both the segment's handler and direct callers. The comparison writes the segment back
    // only when it differs, which keeps a change coming from the segment from being sent round
    // again. The typed text stays: 10 entered as rupiah becomes 10 percent.
    m_type = type;
    if (m_kind->value().toInt() != int(type))
        m_kind->setValue(int(type));
    setError({});
}

void AdjustSheet::apply()
{
    const qint64 value = Money::parse(m_value->text());
    // The rule gets the kind, the discount flag and the subtotal along with the value, and returns
    // a message only when it refuses. The early return keeps the sheet open with the typed text
    // intact.
    if (const auto error = CheckoutRules::adjustError(m_type, value, m_isDiscount, m_subtotal)) {
        setError(*error);
        return;
    }
    Q_EMIT applied(Result{m_type, value});
}

QString AdjustSheet::errorText() const
{
    // isHidden reflects the label's own flag, unlike isVisible, which is also false while the
    // parent is not on screen. The error can therefore be read even from a sheet that has not been
    // shown.
    return m_error->isHidden() ? QString() : m_error->text();
}

void AdjustSheet::setError(const QString &error)
{
    showError(m_error, error);
}

PercentageSheet::PercentageSheet(const QString &title, int current, QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 8, 16, 16);
    layout->setSpacing(12);
    layout->addWidget(titleLabel(title, this));
    m_value = new BdTextField(this);
    m_value->setObjectName(QStringLiteral("percentageValue"));
    m_value->setLabel(QStringLiteral("Persentase"));
    m_value->setKeyboardType(Qt::ImhDigitsOnly);
    auto *suffix = new QLabel(QStringLiteral("%"));
    m_value->setSuffix(suffix);
    // Prefilled, so applying without an edit submits the current percentage again.
    m_value->setText(QString::number(current));
    m_value->setOnSubmitted([this](const QString &) { apply(); });
    layout->addWidget(m_value);
    m_error = errorLabel(this);
    layout->addWidget(m_error);
    layout->addLayout(sheetActions(
        this, [this] { Q_EMIT cancelled(); }, [this] { apply(); }));
}

void PercentageSheet::apply()
{
    const std::optional<int> value = CheckoutRules::parsePercentage(m_value->text());
    // Tests whether a number was parsed, not the number itself, so a parsed 0 is applied and not
    // refused.
    if (!value) {
        showError(m_error, QStringLiteral("Masukkan persentase 0–100"));
        return;
    }
    Q_EMIT applied(*value);
}

QString PercentageSheet::errorText() const
{
    return m_error->isHidden() ? QString() : m_error->text();
}

void showAdjustSheet(QWidget *context, const QString &title, bool isDiscount, qint64 subtotal,
                     std::function<void(std::optional<AdjustSheet::Result>)> done)
{
    openSheet<AdjustSheet::Result>(context, new AdjustSheet(title, isDiscount, subtotal),
                                   std::move(done));
}

void showPercentageSheet(QWidget *context, const QString &title, int current,
                         std::function<void(std::optional<int>)> done)
{
    openSheet<int>(context, new PercentageSheet(title, current), std::move(done));
}
