#pragma once

#include "application/core/providers/provider_container.h"

#include <memory>

class ReportRepository;

// The local report builder over the database's own data-access objects; kept for the whole run
// and rebuilt only when one of them is.
extern const Provider<std::shared_ptr<ReportRepository>> reportRepositoryProvider;
