#pragma once

#include "application/help/data/help_mappers.h"

#include <QString>

// The resource path of the help content shipped with the application.
inline constexpr const char *helpSeedResource = ":/assets/help/help_seed.json";

// The shipped help content. Never fails: a missing or broken file gives no content.
[[nodiscard]] HelpContent loadHelpSeed(const QString &path = QString::fromLatin1(helpSeedResource));
