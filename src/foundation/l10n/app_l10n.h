#pragma once

#include <QString>
#include <QStringList>

#include <memory>

// The small generated message holder; it carries one text of its own.
class AppL10n
{
public:
    virtual ~AppL10n() = default;
    [[nodiscard]] virtual QString add() const = 0;

    [[nodiscard]] static bool isSupported(const QString &localeName);
};

class AppL10nId final : public AppL10n
{
public:
    [[nodiscard]] QString add() const override { return QStringLiteral("Tambah"); }
};

class AppL10nEn final : public AppL10n
{
public:
    [[nodiscard]] QString add() const override { return QStringLiteral("Add"); }
};

// AppL10nEn for "en", AppL10nId for "id"; throws for any other language.
[[nodiscard]] std::unique_ptr<AppL10n> lookupAppL10n(const QString &localeName);

// Supported locales, in order.
[[nodiscard]] QStringList appSupportedLocales();
