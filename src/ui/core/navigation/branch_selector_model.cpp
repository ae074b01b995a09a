/*
 * Works out the texts of the branch selector and the rows of its picker from plain values, keeping
 * no state. branchSelectorLabel() handles a list that is loading or failed and passes an answered
 * one to activeBranchLabel(), while branchPickerOptions() builds the rows. The all-branches choice
 * is a reserved value in the same optional string that otherwise holds a branch id, which is why
 * both paths test for it.
 */
#include "ui/core/navigation/branch_selector_model.h"

#include "foundation/utils/app_constants.h"

namespace {

bool isAllBranches(const std::optional<QString> &active)
{
    return active && *active == StorageKey::AllBranches;
}

} // namespace

QString activeBranchLabel(const std::optional<QString> &active, const QList<Branch> &branches,
                          bool requireConcrete)
{
    // Where a concrete branch is required the reserved value falls through to the id search and,
    // matching no branch, ends as "Pilih Cabang".
    if (isAllBranches(active) && !requireConcrete)
        return QStringLiteral("Semua Cabang");
    if (active) {
        for (const Branch &branch : branches) {
            if (branch.id == *active)
                return branch.name;
        }
    }
    // Reached with nothing active or with an id that is not in the list; both read the same.
    if (branches.isEmpty())
        return QStringLiteral("Belum ada akses");
    return QStringLiteral("Pilih Cabang");
}

QString branchSelectorLabel(const AsyncValue<QList<Branch>> &branches,
                            const std::optional<QString> &active, bool requireConcrete,
                            bool sameContext)
{
    // Loading is tested first because a re-read can still carry the earlier value, which may
    // belong to another context.
    if (branches.isLoading()) {
        if (sameContext && branches.hasValue() && !branches.hasError())
            return activeBranchLabel(active, branches.value(), requireConcrete);
        return QStringLiteral("Memuat cabang…");
    }
    if (branches.hasError() || !branches.hasValue())
        return QStringLiteral("Cabang tidak tersedia");
    return activeBranchLabel(active, branches.value(), requireConcrete);
}

QString branchPickerTitle(bool requireConcrete)
{
    return requireConcrete ? QStringLiteral("Pilih Cabang untuk POS")
                           : QStringLiteral("Cabang Aktif");
}

QString branchPickerExplanation(StaffRole role, bool requireConcrete)
{
    // The role comes before requireConcrete, so staff other than owners read this text in the POS
    // picker as well.
    if (role != StaffRole::Owner)
        return QStringLiteral("Hanya cabang yang ditugaskan kepada akun Anda yang ditampilkan.");
    if (requireConcrete)
        return QStringLiteral("Setiap transaksi harus tercatat pada satu cabang.");
    return QStringLiteral("Owner dapat melihat semua cabang atau memilih satu cabang operasional.");
}

std::optional<QString> branchSubtitle(const Branch &branch)
{
    if (!branch.address)
        return std::nullopt;
    // An address of blanks trims to nothing and counts as missing, so its row gets no empty second
    // line.
    const QString trimmed = branch.address->trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

QList<BranchOption> branchPickerOptions(StaffRole role, bool requireConcrete,
                                        const QList<Branch> &branches,
                                        const std::optional<QString> &active)
{
    QList<BranchOption> options;
    if (role == StaffRole::Owner && !requireConcrete) {
        options.append({true, QString(StorageKey::AllBranches), QStringLiteral("Semua Cabang"),
                        QStringLiteral("Ringkasan lintas seluruh cabang"), isAllBranches(active)});
    }
    for (const Branch &branch : branches)
        options.append({false, branch.id, branch.name, branchSubtitle(branch),
                        active && *active == branch.id});
    return options;
}
