#pragma once

#include "data/local/schema_registry.h"

#include <QAnyStringView>
#include <QLatin1StringView>
#include <QList>
#include <QString>
#include <QStringList>

#include <span>

// The mirrored cloud collections, one declaration each: every field the server keeps (with its
// server type and the collection it links to), and for the fields this device keeps, the local
// column and how a cloud value becomes a column value; the local table, the field a read follows
// to the branch, and what the cloud migration sends. The mirror sources read, translate and write
// rows from it; the sync records and the migration build their payloads from it; the cloud read
// API confines reads to a branch by it. Plain constant data.

// The server's collections by name: the mirrored ones (declared below, in mirror order), then the
// server's own, which this device reads or writes but never mirrors.
namespace Collection {
inline constexpr QLatin1StringView Accounts{"Accounts"};
inline constexpr QLatin1StringView Units{"Units"};
inline constexpr QLatin1StringView Categories{"Categories"};
inline constexpr QLatin1StringView Customers{"Customers"};
inline constexpr QLatin1StringView Suppliers{"Suppliers"};
inline constexpr QLatin1StringView DiningTables{"DiningTables"};
inline constexpr QLatin1StringView Products{"Products"};
inline constexpr QLatin1StringView ProductUnitConversions{"ProductUnitConversions"};
inline constexpr QLatin1StringView Items{"Items"};
inline constexpr QLatin1StringView BranchItemPrice{"BranchItemPrice"};
inline constexpr QLatin1StringView ProductionRecipes{"ProductionRecipes"};
inline constexpr QLatin1StringView ProductionRecipeItems{"ProductionRecipeItems"};
inline constexpr QLatin1StringView StockCards{"StockCards"};
inline constexpr QLatin1StringView JobStatuses{"JobStatuses"};
inline constexpr QLatin1StringView Orders{"Orders"};
inline constexpr QLatin1StringView JobStatusLogs{"JobStatusLogs"};
inline constexpr QLatin1StringView OrderAttachments{"OrderAttachments"};
inline constexpr QLatin1StringView Productions{"Productions"};
inline constexpr QLatin1StringView ProductionMaterials{"ProductionMaterials"};
inline constexpr QLatin1StringView Stocks{"Stocks"};
inline constexpr QLatin1StringView OrderItems{"OrderItems"};
inline constexpr QLatin1StringView Purchase{"Purchase"};
inline constexpr QLatin1StringView PurchaseItems{"PurchaseItems"};
inline constexpr QLatin1StringView AccountStatements{"AccountStatements"};
inline constexpr QLatin1StringView SettingGeneral{"SettingGeneral"};
inline constexpr QLatin1StringView SettingPaymentMethods{"SettingPaymentMethods"};

inline constexpr QLatin1StringView Subscriptions{"Subscriptions"};
inline constexpr QLatin1StringView Branches{"Branches"};
inline constexpr QLatin1StringView BranchAccess{"branch_access"};
inline constexpr QLatin1StringView HelpCategories{"help_categories"};
inline constexpr QLatin1StringView HelpArticles{"help_articles"};
inline constexpr QLatin1StringView Files{"directus_files"};
} // namespace Collection

// The server's field types, as its collection definitions name them.
enum class CloudType { String, Text, Integer, BigInteger, Float, Boolean, Timestamp, Uuid };

// How a pulled value becomes a column value ("absent" is a missing or null field).
enum class CloudRead {
    None,              // not kept on this device
    Key,               // the row's local key (settings: the name)
    Text,              // text form; absent gives NULL
    TextOrEmpty,       // text form; absent gives ""
    TextOr,            // text form; absent gives the fallback
    NonEmptyTextOr,    // text form; absent or "" gives the fallback
    TextChoice,        // one of the choices as written; anything else gives the fallback
    RefId,             // the "id" of an expanded row, else the text; "" or absent gives NULL
    Whole,             // nearest whole number, halves away from zero; absent or unreadable gives 0
    WholeOrNull,       // Whole, absent giving NULL
    TruncatedOrNull,   // an integer as it is, a number cut to its whole part, a text parsed as an
                       // integer; absent or unreadable gives NULL
    TruncatedOrZero,   // TruncatedOrNull, NULL giving 0
    IntegerTextOrZero, // the whole number written in the text form ("2", not "2.5"), else 0
    Real,              // a real number; absent or unreadable gives NULL
    Bool,              // true only for true, 1, "1" and "true"
    BoolOrTrue,        // Bool, absent giving true
    BoolOrFalse,       // Bool, absent giving false
    Time,              // ISO-8601 text as unix seconds; absent, empty or unreadable gives 0
    TimeOrNull,        // Time, absent giving NULL
};

enum CloudFieldFlag : unsigned {
    Requested = 1u << 0,  // in the "fields" list of the mirror's read
    CostOnly = 1u << 1,   // read and sent only by roles that see costs
    Unmigrated = 1u << 2, // left out of what the cloud migration sends
    Picture = 1u << 3,    // a cloud file id, or picture data the sync engine uploads first
};

struct CloudField
{
    const char *name; // the cloud field
    CloudType type;
    const char *related; // the collection a link points at, or nullptr
    unsigned flags;
    const char *column; // the local column it is kept in, or nullptr
    CloudRead read;
    const char *fallback; // TextOr, NonEmptyTextOr, TextChoice
    const char *choices;  // TextChoice: the accepted texts, separated by '|'
    // The field the cloud migration sends this one after, where that is not declaration order.
    const char *migratedAfter = nullptr;

    [[nodiscard]] bool isRequested() const { return flags & Requested; }
    [[nodiscard]] bool isCostOnly() const { return flags & CostOnly; }
    [[nodiscard]] bool isKept() const { return column != nullptr; }
    [[nodiscard]] bool isMigrated() const { return isKept() && !(flags & Unmigrated); }
    [[nodiscard]] bool isPicture() const { return flags & Picture; }
    // A link to the branch a row belongs to.
    [[nodiscard]] bool isBranch() const;
};

struct CloudCollection
{
    const char *name;
    const char *tableName; // the local table; nullptr where the rows live elsewhere
    // Rows carry the server's "branch" link besides "subscription", "local_id", "is_deleted",
    // "date_created" and "date_updated", which every collection has.
    bool branchScoped;
    std::span<const CloudField> fields; // in the order of the mirror's "fields" list
    // A read by a user with an operational branch is confined to that branch through this field:
    // the row's own "branch", or a link to a row whose read is confined. nullptr: not confined.
    const char *branchVia;
    // The step label of the cloud migration, which moves the collection in mirror order;
    // nullptr: not migrated.
    const char *migrationLabel;

    [[nodiscard]] const TableInfo *table() const;
    [[nodiscard]] const CloudField *findField(QAnyStringView name) const;
    // "id,local_id," + the requested fields + ",date_created,date_updated".
    [[nodiscard]] QString fieldList(bool includeCost) const;
    // The fields a read follows from a row to its branch ("orders", "branch"); empty where reads
    // are not confined to a branch.
    [[nodiscard]] QStringList branchPath() const;
    [[nodiscard]] bool isMigrated() const { return migrationLabel != nullptr; }
};

namespace CloudCollections {

// The mirrored collections in mirror order: parents before the collections that link to them.
[[nodiscard]] std::span<const CloudCollection> all();
// Throws std::out_of_range for a collection that is not declared.
[[nodiscard]] const CloudCollection &get(QAnyStringView name);
[[nodiscard]] const CloudCollection *find(QAnyStringView name);
// The fields the server gives every row of the collection that its declaration leaves out
// ("subscription", "local_id", "is_deleted", the two dates and, where scoped, "branch").
[[nodiscard]] QList<CloudField> commonFields(const CloudCollection &collection);

} // namespace CloudCollections
