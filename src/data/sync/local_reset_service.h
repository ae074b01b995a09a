#pragma once

class DatabaseContext;
class SyncStore;

// The wipe of sign-out and of the pro demo: every business table of the main database, the job
// stages and the loyalty journal included, then the sync bookkeeping. Help content, the branch
// prices of the sync database, preferences, tokens and files stay.
class LocalResetService final
{
public:
    LocalResetService(DatabaseContext &db, SyncStore &syncStore);

    // Throws LoyaltyPendingException, with nothing deleted in either database, while a loyalty
    // checkout is unsettled; otherwise what the databases throw. The main database is emptied in
    // one transaction; when clearing the sync database fails afterwards, the main wipe stays and
    // running wipeAll again finishes the job.
    void wipeAll();
    // The shop's own records a wipe would take: sales, purchases, productions, products,
    // customers and suppliers (the default rows every device is seeded with are not counted).
    [[nodiscard]] int shopRecordCount() const;

private:
    DatabaseContext &m_db;
    SyncStore &m_syncStore;
};
