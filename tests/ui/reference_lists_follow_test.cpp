/*
 * Runs one scenario over the supplier, unit and category pages. A table pairs each page's factory
 * with a reader for its shown names and two raw SQL statements, one adding a row and one flagging
 * it deleted. For each entry the loop builds the page on a new fixture, waits for its first load,
 * then runs the statements and polls the reader until the name appears and later disappears.
 */
#include "ui/core/widgets/bd_async_view.h"
#include "ui/core/widgets/bd_elided_label.h"
#include "ui/core/widgets/bd_list_tile.h"
#include "ui/categories/categories_page.h"
#include "ui/suppliers/suppliers_page.h"
#include "ui/units/units_page.h"
#include "support/wait.h"
#include "ui/catalogue_page_fixture.h"

#include <QLabel>

#include <gtest/gtest.h>

#include <functional>

namespace {

QStringList tileTitles(const QList<BdListTile *> &rows)
{
    QStringList out;
    for (const BdListTile *row : rows)
        out << row->titleLabel()->text();
    return out;
}

// A reference page and how to read what it lists.
struct ReferencePage
{
    const char *name;
    std::function<QWidget *(ProviderContainer &)> make;
    std::function<QStringList(QWidget *)> listed;
    QString insert;
    QString remove;
};

// The supplier, unit and category lists follow what is stored, whoever commits it: a row the
// sync mirror writes straight to the table shows at once, and one it removes goes, with no
// page told.
TEST(ReferenceListsFollowTest, ARowCommittedElsewhereShowsAndGoesWithoutARefresh)
{
    const QList<ReferencePage> pages{
        {"suppliers", [](ProviderContainer &c) { return new SuppliersPage(c); },
         [](QWidget *page) {
             // The static_cast is sound only because make and listed sit in the same entry; keep
             // the two naming the same page class.
             QStringList out;
             for (const Supplier &s : static_cast<SuppliersPage *>(page)->rows())
                 out << s.name;
             return out;
         },
         QStringLiteral("INSERT INTO suppliers (id, name) VALUES ('s-new', 'Toko Baru')"),
         QStringLiteral("UPDATE suppliers SET is_deleted = 1 WHERE id = 's-new'")},
        {"units", [](ProviderContainer &c) { return new UnitsPage(c); },
         [](QWidget *page) { return tileTitles(static_cast<UnitsPage *>(page)->rows()); },
         QStringLiteral("INSERT INTO measurement_units (id, name, sort) VALUES "
                        "('u-new', 'Toko Baru', 99)"),
         QStringLiteral("UPDATE measurement_units SET is_deleted = 1 WHERE id = 'u-new'")},
        {"categories", [](ProviderContainer &c) { return new CategoriesPage(c, false); },
         [](QWidget *page) { return static_cast<CategoriesPage *>(page)->shownNames(); },
         QStringLiteral("INSERT INTO categories (id, name) VALUES ('c-new', 'Toko Baru')"),
         QStringLiteral("UPDATE categories SET is_deleted = 1 WHERE id = 'c-new'")},
    };
    for (const ReferencePage &c : pages) {
        SCOPED_TRACE(c.name);
        CataloguePageFixture f;
        QWidget *page = f.show(c.make(f.container), kDesktop);
        const auto *async = page->findChild<BdAsyncView *>();
        ASSERT_NE(async, nullptr);
        // An unloaded list is empty, so without this wait the absence check below would pass
        // before anything had been read.
        ASSERT_TRUE(waitUntil([&] { return async->mode() != BdAsyncView::Mode::Loading; }));
        // The name must be missing from the fixture's own data, or its later appearance would
        // prove nothing about the insert.
        ASSERT_FALSE(c.listed(page).contains(QStringLiteral("Toko Baru")));

        f.sql(c.insert);
        EXPECT_TRUE(
            waitUntil([&] { return c.listed(page).contains(QStringLiteral("Toko Baru")); }));
        // The row stays in the table with is_deleted set to 1, so the page has to react to an
        // update as well as an insert.
        f.sql(c.remove);
        EXPECT_TRUE(
            waitUntil([&] { return !c.listed(page).contains(QStringLiteral("Toko Baru")); }));
    }
}

} // namespace
