#pragma once

#include "domain/purchase/purchase_models.h"

#include <QAbstractButton>
#include <QWidget>

#include <memory>

class BdAsyncView;
class BdEmptyState;
class BdIconButton;
class BdInfiniteList;
class BdRadioGroup;
class BdTextField;
class ProviderContainer;
class PurchasesPaged;
class QLabel;
class QStackedWidget;
class ReportKpi;
struct RoutePageContext;
template<typename T>
class PagedListModel;

// Stores the filter the list and the figures follow.
void purchaseSetFilter(ProviderContainer &container, const PurchaseFilter &filter);
// Applies a drawer preset by its label to the current filter.
void purchaseApplyPreset(ProviderContainer &container, const PurchaseFilter &current,
                         const QString &label);
// Asks for a range of days and applies it; a dismissed picker changes nothing.
void purchasePickCustomRange(QWidget *context, ProviderContainer &container,
                             const PurchaseFilter &current);

// The period drawer: "Semua", the five presets and a custom range. A row applies at once and
// leaves the drawer open.
class PurchaseFilterDrawer final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PurchaseFilterDrawer)

public:
    static inline const QString customKey = QStringLiteral("__custom__");

    explicit PurchaseFilterDrawer(ProviderContainer &container, QWidget *parent = nullptr);

    [[nodiscard]] BdRadioGroup *periods() const { return m_periods; }

private:
    void render();

    ProviderContainer &m_container;
    BdRadioGroup *m_periods = nullptr;
    QString m_customLabel;
};

// The tune icon at the end of the search: primary while a period is set; it opens the drawer.
class PurchaseFilterButton final : public QAbstractButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PurchaseFilterButton)

public:
    explicit PurchaseFilterButton(ProviderContainer &container, QWidget *parent = nullptr);

    [[nodiscard]] bool isActive() const { return m_active; }
    [[nodiscard]] QSize sizeHint() const override { return {36, 36}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_active = false;
};

// The tenant's purchases, newest first: the two figures, the search, the period line and the
// list (a table on tablets, rows on phones). A row opens its detail; "Tambah" the form.
class PurchasePage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PurchasePage)

public:
    static constexpr const char *route = "/purchasePage";
    static constexpr QRgb voidColor = 0xFFD1436D;

    explicit PurchasePage(ProviderContainer &container, QWidget *parent = nullptr);
    ~PurchasePage() override;

    [[nodiscard]] QWidget *makeAddAction();
    void openForm();
    void openDetail(const QString &id);

    [[nodiscard]] BdTextField *searchField() const { return m_search; }
    [[nodiscard]] BdIconButton *clearButton() const { return m_clear; }
    [[nodiscard]] ReportKpi *countFigure() const { return m_count; }
    [[nodiscard]] ReportKpi *totalFigure() const { return m_total; }
    [[nodiscard]] QWidget *periodLine() const { return m_periodLine; }
    [[nodiscard]] QString periodText() const;
    [[nodiscard]] QAbstractButton *clearPeriodButton() const { return m_clearPeriod; }
    [[nodiscard]] BdAsyncView *asyncView() const { return m_async; }
    // The empty state on show, or null while rows show.
    [[nodiscard]] BdEmptyState *emptyState() const;
    [[nodiscard]] BdInfiniteList *shownList() const;
    [[nodiscard]] PagedListModel<PurchaseListItem> *rows() const { return m_rows; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    class RowDelegate;
    class TileDelegate;

    void follow(const PurchaseFilter &filter);
    void render();
    void renderSummary();
    void searchEdited(const QString &text);

    ProviderContainer &m_container;
    PurchaseFilter m_filter;
    QString m_typed;
    bool m_following = false;
    std::shared_ptr<PurchasesPaged> m_notifier;
    int m_listListener = 0;
    int m_summaryListener = 0;
    PagedListModel<PurchaseListItem> *m_rows = nullptr;
    RowDelegate *m_rowDelegate = nullptr;
    TileDelegate *m_tileDelegate = nullptr;
    ReportKpi *m_count = nullptr;
    ReportKpi *m_total = nullptr;
    BdTextField *m_search = nullptr;
    BdIconButton *m_clear = nullptr;
    QWidget *m_periodLine = nullptr;
    QLabel *m_periodLabel = nullptr;
    QAbstractButton *m_clearPeriod = nullptr;
    BdAsyncView *m_async = nullptr;
    QStackedWidget *m_views = nullptr;
    QWidget *m_table = nullptr;
    BdInfiniteList *m_tableList = nullptr;
    BdInfiniteList *m_phoneList = nullptr;
    BdEmptyState *m_empty = nullptr;
    BdEmptyState *m_noMatch = nullptr;
};

// The route's page: the list in the page scaffold with "Tambah" and the period drawer.
[[nodiscard]] QWidget *purchaseShellPage(const RoutePageContext &context, QWidget *parent);
