#pragma once

#include "data/local/tables/unit_tables.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

class BdAsyncView;
class BdButton;
class BdEmptyState;
class BdIconButton;
class BdListTile;
class BdTextField;
class ProviderContainer;
class QVBoxLayout;
struct RoutePageContext;

// How the unit form closed.
enum class UnitFormResult { Saved, Deleted };

// Adds or edits one unit: name and symbol, with delete for an existing unit. Writes through the
// unit repository; a failure keeps the sheet open with its texts.
class UnitForm final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UnitForm)

public:
    UnitForm(ProviderContainer &container, std::optional<MeasurementUnit> unit,
             QWidget *parent = nullptr);

    [[nodiscard]] BdTextField *nameField() const { return m_name; }
    [[nodiscard]] BdTextField *symbolField() const { return m_symbol; }
    // Null for a new unit.
    [[nodiscard]] BdIconButton *deleteButton() const { return m_delete; }
    [[nodiscard]] bool isBusy() const { return m_busy; }
    void save();
    void remove();

Q_SIGNALS:
    void closed(UnitFormResult result);

private:
    void setBusy(bool busy);

    ProviderContainer &m_container;
    std::optional<MeasurementUnit> m_unit;
    BdTextField *m_name = nullptr;
    BdTextField *m_symbol = nullptr;
    BdButton *m_save = nullptr;
    BdIconButton *m_delete = nullptr;
    bool m_busy = false;
};

// The measurement units of the tenant, listed in their order; a tap edits one.
class UnitsPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UnitsPage)

public:
    static const QString title;

    explicit UnitsPage(ProviderContainer &container, QWidget *parent = nullptr);

    // Opens the form in a bottom sheet; a closed form says what happened.
    void showForm(const std::optional<MeasurementUnit> &unit);
    [[nodiscard]] BdAsyncView *asyncView() const { return m_async; }
    [[nodiscard]] BdEmptyState *emptyState() const { return m_empty; }
    [[nodiscard]] const QList<BdListTile *> &rows() const { return m_rows; }
    // The last form opened, while it is open.
    [[nodiscard]] UnitForm *openForm() const;

    // "symbol · Bawaan", either part left out when it does not apply.
    [[nodiscard]] static QString subtitleOf(const MeasurementUnit &unit);

private:
    void render();

    ProviderContainer &m_container;
    BdAsyncView *m_async = nullptr;
    BdEmptyState *m_empty = nullptr;
    QWidget *m_listPage = nullptr;
    QVBoxLayout *m_list = nullptr;
    QList<BdListTile *> m_rows;
    QList<MeasurementUnit> m_shown;
    QPointer<QWidget> m_form;
};

// The page in the shell's scaffold with its "+ Tambah" action, as its route shows it.
[[nodiscard]] QWidget *unitsShellPage(const RoutePageContext &context, QWidget *parent);
