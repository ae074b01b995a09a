#pragma once

#include "data/local/tables/catalogue_tables.h"

#include <QFuture>
#include <QString>

#include <optional>

class ProviderContainer;

// The category writes and one-off reads the pages start, run off the GUI thread. Any failure
// reaches the page as an AppException with the call's own text. The category lists and the
// products page's counts learn of a write from their tables.
namespace CategoryActions {

// A new category when id is none (its id is the answer), else the stored one renamed (none);
// fallback "Gagal menyimpan kategori".
[[nodiscard]] QFuture<std::optional<QString>> save(ProviderContainer &container,
                                                   std::optional<QString> id, QString name);
// Fallback "Gagal menghapus kategori".
[[nodiscard]] QFuture<void> remove(ProviderContainer &container, QString id);
// The stored category, none when it is not there.
[[nodiscard]] QFuture<std::optional<Category>> find(ProviderContainer &container, QString id);

} // namespace CategoryActions
