#pragma once

#include "ui/core/widgets/bd_bottom_sheet.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class BdTextField;
class QAbstractButton;
class QLayout;
class QWidget;

namespace PurchaseSheet {

// The title row of a picker sheet with its close button ("Tutup").
[[nodiscard]] QLayout *header(const QString &title, QAbstractButton *close);
// The search row of a picker sheet: the field with its hint and a search icon.
[[nodiscard]] QLayout *searchRow(BdTextField *field, const QString &hint);

// Shows the body in a bottom sheet; `done` runs once when it closes: with the value the body
// answered, or none when it was closed otherwise. The body asks to close by `closeRequested`.
template<typename Body, typename T>
void open(QWidget *context, Body *body, void (Body::*answered)(const T &),
          std::function<void(std::optional<T>)> done)
{
    BdBottomSheet *sheet = BdBottomSheet::open(context, body, 0.95);
    auto answer = std::make_shared<std::optional<T>>();
    auto finish = std::make_shared<std::function<void(std::optional<T>)>>(std::move(done));
    const QPointer<BdBottomSheet> guard(sheet);
    QObject::connect(body, answered, sheet, [guard, answer](const T &value) {
        *answer = value;
        if (guard)
            guard->dismiss();
    });
    QObject::connect(body, &Body::closeRequested, sheet, [guard] {
        if (guard)
            guard->dismiss();
    });
    QObject::connect(sheet, &BdBottomSheet::dismissed, sheet, [answer, finish] {
        if (*finish) {
            auto callback = std::move(*finish);
            *finish = nullptr;
            callback(*answer);
        }
    });
}

} // namespace PurchaseSheet
