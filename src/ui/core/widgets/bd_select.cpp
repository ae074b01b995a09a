/*
 * Shows the chosen item's text in a picker box and opens a menu of all items below it. The setters
 * for items, value, hint and handler store their input and call refresh(), which brings the box up
 * to date. A pick goes to the handler only, so the box changes when the caller answers with
 * setValue().
 */
#include "ui/core/widgets/bd_select.h"

#include "ui/core/theme/app_theme.h"
#include "ui/core/widgets/bd_button_text.h"
#include "ui/core/widgets/bd_picker_field.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>

namespace {

constexpr int labelGap = 6;
constexpr int popupGap = 4;

} // namespace

BdSelect::BdSelect(QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(labelGap);
    m_label = new QLabel(this);
    AppTheme::setTextRole(m_label, AppTextRole::LabelLarge);
    m_label->hide();
    m_box = new BdPickerField(this);
    m_box->setFilled(true);
    column->addWidget(m_label);
    column->addWidget(m_box);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusProxy(m_box);
    refresh();
}

void BdSelect::setItems(QList<BdSelectItem> items)
{
    m_items = std::move(items);
    refresh();
}

void BdSelect::setValue(const QVariant &value)
{
    m_value = value;
    refresh();
}

void BdSelect::setOnChanged(Handler onChanged)
{
    m_onChanged = std::move(onChanged);
    refresh();
}

void BdSelect::setLabel(const QString &label)
{
    m_label->setText(label);
    // A hidden label takes no room in the column, and the gap below it goes too.
    m_label->setVisible(!label.isEmpty());
}

void BdSelect::setHint(const QString &hint)
{
    m_hint = hint;
    refresh();
}

QString BdSelect::shownText() const
{
    const int index = chosenIndex();
    return index < 0 ? m_hint : m_items.at(index).text;
}

bool BdSelect::showsHint() const
{
    return chosenIndex() < 0;
}

void BdSelect::openPopup()
{
    // m_menu turns null once the menu has been deleted, so a second call while a list is alive
    // opens nothing.
    if (!m_onChanged || m_menu)
        return;
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const int chosen = chosenIndex();
    for (int i = 0; i < m_items.size(); ++i) {
        QAction *action = menu->addAction(bdButtonText(m_items.at(i).text));
        if (i == chosen) {
            QFont font = AppTheme::current().text.bodyMedium.font();
            font.setWeight(QFont::DemiBold);
            action->setFont(font);
        }
        // The shown value stays the caller's until it sets the new one.
        connect(action, &QAction::triggered, this, [this, value = m_items.at(i).value] {
            if (m_onChanged)
                m_onChanged(value);
        });
    }
    menu->setMinimumWidth(m_box->width());
    m_menu = menu;
    // popup() returns at once, unlike exec(), so the chosen entry can be highlighted below while
    // the list is open.
    menu->popup(m_box->mapToGlobal(QPoint(0, m_box->height() + popupGap)));
    // One action was added per item and in the same order, so the item's index also finds its
    // action.
    if (chosen >= 0)
        menu->setActiveAction(menu->actions().at(chosen));
}

QMenu *BdSelect::popup() const
{
    return m_menu;
}

void BdSelect::refresh()
{
    m_box->setText(shownText());
    m_box->setPlaceholder(showsHint());
    // The handler alone decides whether the box is enabled and can be tapped, which is why
    // setOnChanged() refreshes too.
    m_box->setEnabled(bool(m_onChanged));
    m_box->setOnTap(m_onChanged ? BdPickerField::Handler([this] { openPopup(); })
                                : BdPickerField::Handler());
}

int BdSelect::chosenIndex() const
{
    // An item holding an invalid QVariant can therefore not be chosen. Among equal values the
    // first wins.
    if (!m_value.isValid())
        return -1;
    for (int i = 0; i < m_items.size(); ++i) {
        if (m_items.at(i).value == m_value)
            return i;
    }
    return -1;
}
