#pragma once

#include "data/local/tables/settings_tables.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QWidget>

class BdAsyncView;
class ProviderContainer;
class QVBoxLayout;
struct RoutePageContext;

namespace PaymentMethodText {

// "Tunai" for "cash", "Non-tunai" for anything else.
[[nodiscard]] QString typeLabel(const QString &type);
// Whether the name is one of the five built-in methods.
[[nodiscard]] bool isBuiltIn(const QString &name);
// The line under a method: its type, then its receiving account or that none is set.
[[nodiscard]] QString subtitle(const SettingPaymentMethod &method,
                               const QHash<QString, QString> &accountNames);

} // namespace PaymentMethodText

// The tenant's payment methods, built-in and custom: switched on and off in place, opened in
// the form to edit, added from the top bar.
class PaymentMethodsPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PaymentMethodsPage)

public:
    explicit PaymentMethodsPage(ProviderContainer &container, QWidget *parent = nullptr);

    [[nodiscard]] static QWidget *shellPage(const RoutePageContext &context, QWidget *parent);

    // Opens the form over the page; none adds a method.
    void openForm(const std::optional<SettingPaymentMethod> &method);

    [[nodiscard]] BdAsyncView *asyncView() const { return m_async; }
    // The rows shown, by method name: the row widget.
    [[nodiscard]] QWidget *rowOf(const QString &name) const { return m_rows.value(name); }
    [[nodiscard]] QWidget *customCard() const { return m_custom; }

private:
    void render();
    [[nodiscard]] QWidget *rowFor(const SettingPaymentMethod &method,
                                  const QHash<QString, QString> &accountNames);

    ProviderContainer &m_container;
    BdAsyncView *m_async = nullptr;
    QVBoxLayout *m_builtInRows = nullptr;
    QVBoxLayout *m_customRows = nullptr;
    QWidget *m_builtIn = nullptr;
    QWidget *m_custom = nullptr;
    QHash<QString, QWidget *> m_rows;
};
