#pragma once

#include <QList>
#include <QString>

class DatabaseContext;

struct DefaultAccountSeed
{
    QString localId;
    QString subtype;
    QString name;

    bool operator==(const DefaultAccountSeed &) const = default;
};

struct DefaultPaymentMethodSeed
{
    QString name;
    QString label;
    QString type;
    QString receiptAccount;

    bool operator==(const DefaultPaymentMethodSeed &) const = default;
};

struct DefaultUnitSeed
{
    QString localId;
    QString name;
    QString symbol;
    qint64 sort = 0;

    bool operator==(const DefaultUnitSeed &) const = default;
};

// The default rows every business starts with; a new cloud branch gets the same rows under the
// same local ids.
[[nodiscard]] QList<DefaultAccountSeed> defaultAccountSeeds();
[[nodiscard]] QList<DefaultPaymentMethodSeed> defaultPaymentMethodSeeds();
[[nodiscard]] QList<DefaultUnitSeed> defaultUnitSeeds();

// Writes the default accounts, payment methods, receipt texts and units where their keys are
// missing, and gives products without a unit the fallback unit. Never overwrites an existing row
// (a deleted or edited default stays as the user left it), so it is safe to run at any time.
class SeedService final
{
public:
    explicit SeedService(DatabaseContext &db);

    // One transaction: a failure rolls back the whole run and reaches the caller.
    void ensureSeeded();

private:
    DatabaseContext &m_db;
};
