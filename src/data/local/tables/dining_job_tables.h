#pragma once

#include "data/local/table_macros.h"

// The tables of a branch, the stages of the job workflow and the history of stage changes.
BD_TABLE_DiningTables(BD_DECLARE_TABLE) BD_TABLE_JobStatuses(BD_DECLARE_TABLE)
    BD_TABLE_JobStatusLogs(BD_DECLARE_TABLE)
