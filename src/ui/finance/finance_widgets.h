#pragma once

#include "ui/core/theme/app_theme.h"
#include "ui/core/widgets/bd_icons.h"
#include "ui/core/widgets/bd_tappable.h"

#include <QRgb>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class BdIconLabel;
class BdSelect;
class QFrame;
class QIcon;
class ProviderContainer;
class QLabel;
class QProgressBar;
class QVBoxLayout;

// Glyphs of the kit's icon font that only the finance pages draw.
namespace FinanceIcons {
inline constexpr BdIcon calendar = BdIcon(0xe935);
inline constexpr BdIcon deleteOutline = BdIcon(0xe92e);
inline constexpr BdIcon editNote = BdIcon(0xe745);
inline constexpr BdIcon radioChecked = BdIcon(0xe837);
inline constexpr BdIcon radioUnchecked = BdIcon(0xe836);
inline constexpr BdIcon swapHoriz = BdIcon(0xe8d4);
inline constexpr BdIcon swapVert = BdIcon(0xe8d5);
inline constexpr BdIcon tune = BdIcon(0xe429);
} // namespace FinanceIcons

namespace FinanceColors {
inline constexpr QRgb moneyIn = 0xFF16B070;
inline constexpr QRgb moneyOut = 0xFFD1436D;
inline constexpr QRgb chipPositiveBackground = 0xFFE6FAF8;
inline constexpr QRgb chipPositiveText = 0xFF12736C;
inline constexpr QRgb chipNegativeBackground = 0xFFFBE7EC;
inline constexpr QRgb chipNegativeText = 0xFFD1436D;
} // namespace FinanceColors

// "+Rp1.000" for 0 and above, "-Rp1.000" below, and its colour.
[[nodiscard]] QString stmtAmountText(qint64 amount);
[[nodiscard]] QRgb stmtAmountColor(qint64 amount);

// A 1-px divider line, a plain-text label in a text role and tone, and a row that shades when
// tapped: the pieces the finance pages share.
[[nodiscard]] QFrame *financeDivider();
[[nodiscard]] QLabel *financeLabel(const QString &text, AppTextRole role,
                                   AppTextTone tone = AppTextTone::Default);
class FinanceTapRow : public BdTappable
{
public:
    explicit FinanceTapRow(QWidget *parent = nullptr)
        : BdTappable(parent)
    {}

protected:
    void paintEvent(QPaintEvent *event) override;
};

// An icon in the kit's icon size and colour.
[[nodiscard]] BdIconLabel *financeIcon(const QIcon &icon);

// A balance in a small rounded chip: teal from 0 up, rose below.
class BalanceChip final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BalanceChip)

public:
    explicit BalanceChip(qint64 balance, QWidget *parent = nullptr);
    [[nodiscard]] QString text() const;
    [[nodiscard]] QRgb background() const { return m_background; }
    [[nodiscard]] QRgb foreground() const { return m_foreground; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_label = nullptr;
    QRgb m_background;
    QRgb m_foreground;
};

// Picks one of the live accounts: a thin progress bar until the list is read, then a select of
// the accounts by display name. The shown value is the given id only while it is listed.
class AccountField final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AccountField)

public:
    using Handler = std::function<void(const QString &)>;

    AccountField(ProviderContainer &container, const QString &label, Handler onChanged,
                 QWidget *parent = nullptr);
    void setAccountId(const std::optional<QString> &id);
    [[nodiscard]] BdSelect *select() const { return m_select; }
    [[nodiscard]] bool isLoading() const;

private:
    void render();

    ProviderContainer &m_container;
    Handler m_onChanged;
    std::optional<QString> m_id;
    QProgressBar *m_progress = nullptr;
    BdSelect *m_select = nullptr;
};

// A page over the whole window, outside the shell: a bar with a back arrow, the title and
// optional trailing actions, then the body. Back or close() removes it; `closed` runs once.
class FinancePushedPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FinancePushedPage)

public:
    // Shows the page over the context's window; the page takes the body over.
    static FinancePushedPage *push(QWidget *context, const QString &title, QWidget *body,
                                   QWidget *trailing = nullptr);
    void close();

Q_SIGNALS:
    void closed();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    FinancePushedPage(QWidget *window, const QString &title, QWidget *body, QWidget *trailing);

    QLabel *m_title = nullptr;
    bool m_closed = false;
};

// Opens the sheet body in the kit's bottom sheet; done runs once, with the body's result when it
// emits finished(true), and with false when the sheet is dismissed otherwise. The body must have
// a signal finished(bool).
template<typename Sheet>
void openFinanceSheet(QWidget *context, Sheet *sheet, std::function<void(bool)> done);

void openFinanceSheetBody(QWidget *context, QWidget *sheet,
                          const std::function<void(std::function<void(bool)>)> &connectFinished,
                          std::function<void(bool)> done);

template<typename Sheet>
void openFinanceSheet(QWidget *context, Sheet *sheet, std::function<void(bool)> done)
{
    openFinanceSheetBody(
        context, sheet,
        [sheet](std::function<void(bool)> finish) {
            QObject::connect(sheet, &Sheet::finished, sheet, std::move(finish));
        },
        std::move(done));
}
