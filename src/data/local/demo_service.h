#pragma once

#include <QHash>
#include <QString>

#include <optional>

class DatabaseContext;
class SeedService;

// The demo shop: a catalogue with stock, customers, five weeks of cash-book history and a month
// of sales ending today, the same on every run of the same day apart from ids and the time of
// day of the opening stock.
class DemoService final
{
public:
    // The linear congruential generator behind every choice of the data set. Its draw order
    // decides the whole data set.
    class Rng final
    {
    public:
        static constexpr quint32 DemoSeed = 20260617;

        explicit Rng(quint32 seed = DemoSeed);

        // Advances the state, then answers state modulo n, or 0 when n <= 0.
        int next(int n);
        [[nodiscard]] quint32 state() const { return m_state; }

    private:
        quint32 m_state;
    };

    // imageFolder holds "<product id>.jpg" for the demo products.
    DemoService(DatabaseContext &db, SeedService &seed,
                QString imageFolder = QStringLiteral(":/assets/images/demo"));

    // Empties the local business data (job stages and help content stay), seeds the defaults and
    // writes the demo shop in one transaction, under the demo tenant's business name (trimmed;
    // the sample name when none or blank). Throws LoyaltyPendingException, with nothing deleted,
    // while a loyalty checkout is unsettled; otherwise what the database throws. A failed demo
    // write leaves the database wiped and seeded.
    void resetAndSeedDemo(const std::optional<QString> &businessName = std::nullopt);

    // Leaves the demo: the same wipe, then the default data seeded again. Throws
    // LoyaltyPendingException, with nothing deleted, while a loyalty checkout is unsettled; a
    // failed seed leaves the database wiped (the next start-up seeds it).
    void clearAllData();

private:
    void wipeLocal();
    void insertDemoData(const QString &businessName);
    // Product id -> standard Base64 of its picture; a product without a readable picture has no
    // entry.
    [[nodiscard]] QHash<QString, QString> loadDemoImages() const;

    DatabaseContext &m_db;
    SeedService &m_seed;
    QString m_imageFolder;
};
