#pragma once

#include "application/core/providers/async_value.h"
#include "application/core/providers/provider_container.h"
#include "data/local/daos/dao_list.h"

#include <QFuture>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class AppDatabase;
class DemoService;
class IntegrityCheckStop;
class SeedService;

// The folder of the main and the sync database files (the application-support folder); throws
// AppException when the platform has none.
[[nodiscard]] QString databaseFolder();
// The look at the main database file that a start takes before the first screen: the template
// goes in where "brindo.db" is missing, empty or without tables (an empty file is kept aside),
// then the file's header and schema are read. After a session that did not close the file, the
// file is first marked: the whole-file check is owed (checkOwedMainDatabase). Gives the path of
// a damaged file, which is left as it is; throws AppException when the file cannot be prepared.
[[nodiscard]] std::optional<QString> damagedMainDatabase(const QString &folder);
// The whole-file check a start owes after an unclean exit, run on a worker once the first screen
// shows: without the mark it does nothing; otherwise it reads every page and takes the mark away
// when the file passed. Gives the path of a damaged file, whose mark stays; throws AppException
// when the file cannot be checked or the check is stopped (the mark stays too, so the next start
// checks again).
[[nodiscard]] std::optional<QString> checkOwedMainDatabase(const QString &folder,
                                                           IntegrityCheckStop *stop = nullptr);

// The main database, built on first read; its file opens at the first statement and closes when
// the provider is disposed. Stock queries follow stockBranchProvider as it is at each statement.
extern const Provider<std::shared_ptr<AppDatabase>> appDatabaseProvider;
// Each data-access object is the database's own instance: settingDaoProvider and so on.
#define BD_DECLARE_DAO_PROVIDER(getter, Dao)                                                       \
    extern const Provider<std::shared_ptr<Dao>> getter##Provider;
BD_APP_DATABASE_DAOS(BD_DECLARE_DAO_PROVIDER)
#undef BD_DECLARE_DAO_PROVIDER
extern const Provider<std::shared_ptr<SeedService>> seedServiceProvider;
extern const Provider<std::shared_ptr<DemoService>> demoServiceProvider;

// The default-data seed, run when first watched and again after each invalidation.
class StartupNotifier final : public ValueNotifier<AsyncValue<bool>>
{
public:
    explicit StartupNotifier(std::shared_ptr<SeedService> seed);
};

extern const NotifierProvider<StartupNotifier> startupProvider;
// Runs the seed again, then invalidates startupProvider.
extern const Provider<std::function<QFuture<void>()>> refreshStartupDataProvider;
