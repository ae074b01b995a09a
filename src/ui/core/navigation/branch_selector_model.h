#pragma once

#include "foundation/models/branch.h"
#include "application/core/app_mode/app_mode.h"
#include "application/core/providers/async_value.h"

#include <QList>
#include <QString>

#include <optional>

// What the tablet top bar shows of the branch selector on a route.
enum class TabletBranchSelectorMode { Concrete, Selectable, Hidden };

// Whose branch list a label was computed for. A re-read for the same context keeps the label
// on screen; a read for another mode, user or role shows the loading text.
struct BranchLabelContext
{
    AppMode mode = AppMode::Lite;
    QString userId;
    StaffRole role = StaffRole::Owner;

    bool operator==(const BranchLabelContext &) const = default;
};

// The label for an answered list: "Semua Cabang", the branch's name, "Belum ada akses" or
// "Pilih Cabang".
[[nodiscard]] QString activeBranchLabel(const std::optional<QString> &active,
                                        const QList<Branch> &branches, bool requireConcrete);
// The label while the list is read ("Memuat cabang…", or the last label on a re-read of the same
// context), after a failed read ("Cabang tidak tersedia"), or for the answered list.
[[nodiscard]] QString branchSelectorLabel(const AsyncValue<QList<Branch>> &branches,
                                          const std::optional<QString> &active,
                                          bool requireConcrete, bool sameContext);

[[nodiscard]] QString branchPickerTitle(bool requireConcrete);
[[nodiscard]] QString branchPickerExplanation(StaffRole role, bool requireConcrete);
// The trimmed address; none when missing or blank.
[[nodiscard]] std::optional<QString> branchSubtitle(const Branch &branch);

// One row of the picker. value is what choosing it stores.
struct BranchOption
{
    bool allBranches = false;
    QString value;
    QString title;
    std::optional<QString> subtitle;
    bool selected = false;

    bool operator==(const BranchOption &) const = default;
};

// "Semua Cabang" first for an owner where a concrete branch is not required, then the branches
// in their order.
[[nodiscard]] QList<BranchOption> branchPickerOptions(StaffRole role, bool requireConcrete,
                                                      const QList<Branch> &branches,
                                                      const std::optional<QString> &active);
