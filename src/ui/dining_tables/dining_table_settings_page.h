#pragma once

#include "data/local/tables/dining_job_tables.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class BdAsyncView;
class BdButton;
class BdEmptyState;
class BdStack;
class BdSwitchTile;
class BdTextField;
class ProviderContainer;
class QVBoxLayout;
class SettingsSectionHeading;
struct RoutePageContext;

// The form of one table (a new one when none is given), in a bottom sheet; it checks what it
// can before the repository checks everything again.
class DiningTableFormSheet final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DiningTableFormSheet)

public:
    DiningTableFormSheet(ProviderContainer &container, QString branchId, const QString &branchName,
                         std::optional<DiningTable> table, QWidget *parent = nullptr);

    [[nodiscard]] BdTextField *nameField() const { return m_name; }
    [[nodiscard]] BdTextField *capacityField() const { return m_capacity; }
    [[nodiscard]] BdTextField *sortField() const { return m_sort; }
    [[nodiscard]] BdButton *saveButton() const { return m_save; }
    void save();

private:
    void setSaving(bool saving);

    ProviderContainer &m_container;
    QString m_branchId;
    std::optional<DiningTable> m_table;
    BdTextField *m_name = nullptr;
    BdTextField *m_area = nullptr;
    BdTextField *m_capacity = nullptr;
    BdTextField *m_sort = nullptr;
    BdButton *m_save = nullptr;
    bool m_saving = false;
};

// The table module's settings: its switch, and the operational branch's tables to add, edit,
// delete and give a QR.
class DiningTableSettingsPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DiningTableSettingsPage)

public:
    static constexpr const char *route = "/settingsTablesPage";

    explicit DiningTableSettingsPage(ProviderContainer &container, QWidget *parent = nullptr);

    [[nodiscard]] static QWidget *shellPage(const RoutePageContext &context, QWidget *parent);

    [[nodiscard]] BdSwitchTile *moduleSwitch() const { return m_switch; }
    [[nodiscard]] SettingsSectionHeading *heading() const { return m_heading; }
    // Shown only while an operational branch is set.
    [[nodiscard]] BdButton *addButton() const { return m_add; }

    // Opens the form sheet; none adds a table.
    void openForm(const std::optional<DiningTable> &table);
    void remove(const DiningTable &table);

private:
    void renderHeading();
    void renderTables(const QList<DiningTable> &tables);
    [[nodiscard]] QWidget *tableCard(const DiningTable &table, bool selfOrder);
    [[nodiscard]] QString branchName() const;

    ProviderContainer &m_container;
    BdSwitchTile *m_switch = nullptr;
    SettingsSectionHeading *m_heading = nullptr;
    BdStack *m_faces = nullptr;
    BdAsyncView *m_async = nullptr;
    BdStack *m_listFaces = nullptr;
    QVBoxLayout *m_list = nullptr;
    BdButton *m_add = nullptr;
    QList<DiningTable> m_tables;
};
