/*
 * Builds a text field with a search icon, puts a clear button into its suffix and returns both.
 * Typing and clearing run through one shared function, which updates the button before handing the
 * text on.
 */
#include "ui/core/widgets/bd_search_field.h"

#include "ui/core/theme/app_theme.h"
#include "ui/core/widgets/bd_icon_button.h"
#include "ui/core/widgets/bd_icons.h"

#include <QHBoxLayout>
#include <QPointer>

BdSearchFieldParts bdSearchField(const BdSearchFieldTexts &texts,
                                 std::function<void(const QString &)> onChanged, QWidget *trailing)
{
    auto *field = new BdTextField;
    field->setObjectName(texts.objectName);
    field->setHint(texts.hint);
    field->setPrefixIcon(BdIcons::icon(BdIcon::Search));
    field->setTextCapitalization(texts.capitalization);
    auto *clear = new BdIconButton(BdIcons::icon(BdIcon::Close));
    clear->setObjectName(texts.clearObjectName);
    clear->setToolTip(QStringLiteral("Bersihkan"));
    clear->setIconSide(18);
    if (texts.mutedClear)
        clear->setTone(AppTextTone::Muted);
    clear->hide();
    if (trailing) {
        auto *suffix = new QWidget;
        auto *row = new QHBoxLayout(suffix);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        row->addWidget(clear);
        row->addWidget(trailing);
        field->setSuffix(suffix);
    } else {
        field->setSuffix(clear);
    }
    // The field keeps the callback, and the button could be destroyed before it; the guarded
    // pointer then reads null and the visibility step is skipped.
    const QPointer<BdIconButton> button(clear);
    auto changed = [button, onChanged = std::move(onChanged)](const QString &text) {
        if (button)
            button->setVisible(!text.isEmpty());
        // Called without a check, so `onChanged` must hold a function: an empty std::function
        // throws.
        onChanged(text);
    };
    field->setOnChanged(changed);
    QObject::connect(clear, &QAbstractButton::clicked, field, [field, changed] {
        field->setText(QString());
        changed(QString());
    });
    return {field, clear};
}
