#pragma once

#include <QList>
#include <QString>

// The default rows every business starts with. The local seed writes them into a new database
// and a new cloud branch gets the same rows under the same local ids: this is the one place
// they are defined.

struct DefaultAccountSeed
{
    QString localId;
    QString subtype;
    QString name;

    bool operator==(const DefaultAccountSeed &) const = default;
};

struct DefaultPaymentMethodSeed
{
    QString name; // also the method's key
    QString label;
    QString type;
    QString receiptAccount; // the local id of a default account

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

// Every default account is an asset described by its own name; every default method is active.
inline constexpr const char *defaultAccountType = "Asset";
inline constexpr const char *defaultPaymentMethodStatus = "Active";

[[nodiscard]] QList<DefaultAccountSeed> defaultAccountSeeds();
[[nodiscard]] QList<DefaultPaymentMethodSeed> defaultPaymentMethodSeeds();
[[nodiscard]] QList<DefaultUnitSeed> defaultUnitSeeds();
