#pragma once

#include "application/core/providers/future_notifier.h"
#include "application/core/providers/provider_container.h"
#include "data/local/tables/catalogue_tables.h"

#include <QList>

#include <memory>

class CategoryRepository;

extern const Provider<std::shared_ptr<CategoryRepository>> categoryRepositoryProvider;
// The tenant's live categories: from the cloud while it can be read, else the local table.
extern const NotifierProvider<FutureNotifier<QList<Category>>> categoriesProvider;
