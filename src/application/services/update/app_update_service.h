#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class AppReleaseApi;

struct AppUpdateOffer
{
    int targetBuild = 0;
    bool required = false;
    QString downloadUrl;
    std::optional<QString> message;

    bool operator==(const AppUpdateOffer &) const = default;
};

enum class AppUpdateApplyResult { Completed, Failed };

// Opens an outside link; answers whether it opened. May throw.
using UrlLauncher = std::function<bool(const QString &url)>;

// Asks for an update offer and applies one. This desktop build is offered none.
class AppUpdateService
{
public:
    explicit AppUpdateService(UrlLauncher launcher,
                              std::shared_ptr<AppReleaseApi> releases = nullptr);
    virtual ~AppUpdateService() = default;

    // Blocking; no request is made on this build.
    [[nodiscard]] virtual std::optional<AppUpdateOffer> check();
    [[nodiscard]] virtual AppUpdateApplyResult apply(const AppUpdateOffer &offer);

private:
    UrlLauncher m_launcher;
    std::shared_ptr<AppReleaseApi> m_releases;
};
