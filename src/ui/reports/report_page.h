#pragma once

#include "ui/core/widgets/bd_export_action.h"
#include "domain/reports/report_period.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class BdElidedLabel;
class ProviderContainer;
class QLabel;
class QStackedWidget;
class QTabBar;
class QToolButton;
class QVBoxLayout;
struct RoutePageContext;

// The chosen report period: chips on tablets and desktops, a field with a menu on phones, and
// under either the dates with "dibandingkan periode sebelumnya".
class ReportPeriodBar final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReportPeriodBar)

public:
    struct Choice
    {
        ReportPreset preset;
        QString label;
    };
    // The presets offered, in order, before "Kustom".
    [[nodiscard]] static const QList<Choice> &choices();
    // The dates of a period joined by an en dash, then the comparison note.
    [[nodiscard]] static QString captionOf(const ReportPeriod &period);
    // What the phone field shows for a preset.
    [[nodiscard]] static QString labelOf(ReportPreset preset);

    explicit ReportPeriodBar(ProviderContainer &container, QWidget *parent = nullptr);

    // Makes a new period of the preset from the current time, also when it is already chosen.
    void choose(ReportPreset preset);
    // Opens the range picker; a confirmed range becomes a custom period.
    void pickCustom();

    [[nodiscard]] QString caption() const;
    [[nodiscard]] bool showsChips() const;
    // The phone field's label ("Hari ini", ..., "Kustom").
    [[nodiscard]] QString fieldLabel() const;
    // The chips in order, "Kustom" last.

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void render();
    void layoutForWindow();
    void openMenu();

    ProviderContainer &m_container;
    QWidget *m_chipRow = nullptr;
    QList<QToolButton *> m_chips;
    QToolButton *m_field = nullptr;
    QLabel *m_fieldLabel = nullptr;
    BdElidedLabel *m_caption = nullptr;
    QPointer<QWidget> m_window;
};

// "Ekspor PDF": the reports of the chosen period as one PDF, printed or shared. Disabled while
// an export runs.
class ReportExportAction final : public BdExportAction
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReportExportAction)

public:
    explicit ReportExportAction(ProviderContainer &container, QWidget *parent = nullptr);

    // "laporan-05-03-2025.pdf" for a period from 5 March 2025.
    [[nodiscard]] static QString fileNameOf(const ReportPeriod &period);

    // Builds the PDF of the chosen period and shares it when share, else prints it.
    void exportPdf(bool share);

Q_SIGNALS:
    void finished();

protected:
    void choose(int index) override;

private:
    ProviderContainer &m_container;
};

// The reports screen: the period bar, the tabs the role may see and the selected tab; staff
// pass the branch gate first. Only the selected tab is built.
class ReportPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReportPage)

public:
    enum class Gate { Loading, NoBranch, Open };

    // The tab labels of a role, in order.
    [[nodiscard]] static QStringList tabsFor(bool isKasir);
    // The scrolling tab bar of the report screens.
    [[nodiscard]] static QTabBar *buildReportTabBar(const QStringList &labels,
                                                    QWidget *parent = nullptr);

    ReportPage(ProviderContainer &container, ReportExportAction *exportAction,
               QWidget *parent = nullptr);

    [[nodiscard]] static QWidget *shellPage(const RoutePageContext &context, QWidget *parent);

    [[nodiscard]] Gate gate() const { return m_gate; }
    [[nodiscard]] QTabBar *tabBar() const { return m_tabBar; }
    [[nodiscard]] ReportPeriodBar *periodBar() const { return m_periodBar; }
    // The built tab; the others do not exist.
    [[nodiscard]] QWidget *currentTab() const { return m_current; }

private:
    void render();
    void showTab(int index);

    ProviderContainer &m_container;
    QPointer<ReportExportAction> m_export;
    QStackedWidget *m_states = nullptr;
    QWidget *m_loading = nullptr;
    QWidget *m_empty = nullptr;
    QWidget *m_open = nullptr;
    ReportPeriodBar *m_periodBar = nullptr;
    QTabBar *m_tabBar = nullptr;
    QVBoxLayout *m_tabArea = nullptr;
    QWidget *m_current = nullptr;
    QStringList m_tabs;
    Gate m_gate = Gate::Loading;
};
