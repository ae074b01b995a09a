#pragma once

#include "data/local/tables/customer_supplier_tables.h"

#include <QList>
#include <QWidget>

#include <optional>

class BdAsyncView;
class BdEmptyState;
class BdTable;
class BdTextField;
class ProviderContainer;
class QStackedWidget;
struct RoutePageContext;

// The suppliers with a search: a table on tablets, a list on phones; a tap edits, the bin
// deletes after a question.
class SuppliersPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SuppliersPage)

public:
    static const QString title;

    explicit SuppliersPage(ProviderContainer &container, QWidget *parent = nullptr);

    void showForm(const std::optional<Supplier> &supplier);
    void confirmDelete(const Supplier &supplier);
    [[nodiscard]] BdTextField *searchField() const { return m_search; }
    [[nodiscard]] BdAsyncView *asyncView() const { return m_async; }
    [[nodiscard]] BdTable *table() const { return m_table; }
    [[nodiscard]] BdTable *phoneList() const { return m_phoneList; }
    [[nodiscard]] const QList<Supplier> &rows() const { return m_rows; }
    [[nodiscard]] bool showsTable() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void render();
    void place();

    ProviderContainer &m_container;
    BdTextField *m_search = nullptr;
    BdAsyncView *m_async = nullptr;
    QStackedWidget *m_stack = nullptr;
    BdEmptyState *m_empty = nullptr;
    BdTable *m_table = nullptr;
    BdTable *m_phoneList = nullptr;
    QList<Supplier> m_rows;
};

// The page in the shell's scaffold with its "Tambah" action, as its route shows it.
[[nodiscard]] QWidget *suppliersShellPage(const RoutePageContext &context, QWidget *parent);
