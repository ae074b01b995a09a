#pragma once

#include "ui/core/theme/app_theme.h"
#include "ui/core/widgets/bd_icons.h"
#include "ui/core/widgets/bd_tappable.h"

#include <QRgb>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class BdElidedLabel;
class QLabel;
class QStackedWidget;

// The pieces both hub pages are made of.
namespace HubWidgets {

// A label in a text style of the theme, shown as plain text.
[[nodiscard]] QLabel *text(const QString &value, AppTextRole role,
                           AppTextTone tone = AppTextTone::Default);
// A text on up to maxLines lines, cut with an ellipsis.
[[nodiscard]] BdElidedLabel *elided(const QString &value, AppTextRole role, int maxLines,
                                    AppTextTone tone = AppTextTone::Default);
// A section heading.
[[nodiscard]] QLabel *heading(const QString &value);

} // namespace HubWidgets

// The icon of a hub entry in a square tinted with its accent, with a count badge from 1 up.
class HubIconBox final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HubIconBox)

public:
    HubIconBox(BdIcon icon, QRgb accent, int side = 40, QWidget *parent = nullptr);
    void setAccent(QRgb accent);
    void setBadge(int count);
    [[nodiscard]] int badge() const { return m_badge; }
    // The badge as shown: none below 1, "99+" from 100.
    [[nodiscard]] QString badgeText() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    BdIcon m_icon;
    QRgb m_accent;
    int m_badge = 0;
};

// A tappable row or card of a hub: icon box, title, subtitle and a chevron.
class HubEntry final : public BdTappable
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HubEntry)

public:
    enum class Shape { Row, Card };

    HubEntry(Shape shape, BdIcon icon, const QString &title, const QString &subtitle,
             int subtitleLines, std::function<void()> onTap, QWidget *parent = nullptr);

    [[nodiscard]] QString title() const;
    [[nodiscard]] QString subtitle() const;
    [[nodiscard]] HubIconBox *iconBox() const { return m_icon; }
    void setChevron(bool shown);
    // The title may take this many lines; on a card of fixed height the subtitle then takes
    // the lines that are left, at most as many as it was given.
    void setTitleLines(int lines);
    // The room above and below the texts.
    void setVerticalPadding(int pixels);
    [[nodiscard]] BdElidedLabel *titleLabel() const { return m_title; }
    [[nodiscard]] BdElidedLabel *subtitleLabel() const { return m_subtitle; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void fitLines();

    Shape m_shape;
    int m_subtitleLines = 1;
    HubIconBox *m_icon = nullptr;
    BdElidedLabel *m_title = nullptr;
    BdElidedLabel *m_subtitle = nullptr;
    QWidget *m_chevron = nullptr;
};

// A key figure: its label, the value (a placeholder bar while first read) and a caption.
class HubFigure final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HubFigure)

public:
    HubFigure(std::optional<BdIcon> icon, const QString &label, const QString &caption,
              QWidget *parent = nullptr);

    // None while the source is read for the first time.
    void setValue(const std::optional<QString> &value, QRgb accent);
    [[nodiscard]] QString label() const;
    [[nodiscard]] QString value() const;
    [[nodiscard]] bool isPlaceholder() const;
    [[nodiscard]] QRgb accent() const { return m_accent; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    HubIconBox *m_icon = nullptr;
    QLabel *m_label = nullptr;
    QStackedWidget *m_valueFace = nullptr;
    QLabel *m_value = nullptr;
    QRgb m_accent = 0;
};
