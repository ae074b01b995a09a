/*
 * Works out how a page is framed from plain values, without touching a widget. appShellFrame()
 * first reduces the location to a bare path; the workspace, branch selector mode, back target and
 * texts are then looked up by that path, so a query never affects them. The result is a value that
 * the shell reads while it builds.
 */
#include "ui/core/navigation/app_shell_frame.h"

#include "foundation/l10n/app_text.h"
#include "ui/core/navigation/nav_menu.h"

QString normalizeAppShellLocation(const QString &location)
{
    if (location.isEmpty() || location == QLatin1String("/"))
        return QStringLiteral("/homePage");
    return location;
}

QString appShellPath(const QString &location)
{
    const qsizetype query = location.indexOf(QLatin1Char('?'));
    // The query is cut before normalizing, so "/?tab=1" becomes "/" and then "/homePage".
    return normalizeAppShellLocation(query < 0 ? location : location.left(query));
}

TabletBranchSelectorMode tabletBranchSelectorModeForLocation(const QString &location)
{
    // These fixed paths are settled before the workspace lookup, so its result cannot change them.
    // The comparison is exact and expects a path without a query.
    if (location == QLatin1String("/pOSPage"))
        return TabletBranchSelectorMode::Concrete;
    if (location == QLatin1String("/homePage") || location == QLatin1String("/reportPage"))
        return TabletBranchSelectorMode::Selectable;
    const std::optional<TabletWorkspace> workspace = tabletWorkspaceForLocation(location);
    if (!workspace || *workspace == TabletWorkspace::Account)
        return TabletBranchSelectorMode::Hidden;
    return TabletBranchSelectorMode::Selectable;
}

QString topBarDescription(const QString &location, const QString &title, const QString &language)
{
    static const QList<std::pair<const char *, const char *>> fixed{
        {"/homePage", "Ringkasan dan performa usaha"},
        {"/pOSPage", "Katalog produk dan pesanan"},
        {"/transactionsPage", "Riwayat transaksi penjualan"},
        {"/reportPage", "Analisis performa usaha"},
        {"/syncStatusPage", "Antrian dan status sinkronisasi"},
    };
    for (const auto &[path, description] : fixed) {
        if (location == QLatin1String(path))
            return appText(language, QString::fromUtf8(description));
    }
    // The title is compared as the page gave it, before any translation.
    if (title == QLatin1String("Migrasi ke Cloud (Pro)"))
        return appText(language, QStringLiteral("Pindahkan data usaha dengan aman"));
    if (normalizedLanguageCode(language) == QLatin1String("en"))
        return QStringLiteral("Information and management: ") + appText(language, title);
    // Any language other than English gets this Indonesian sentence, with the title left
    // untranslated.
    return QStringLiteral("Informasi dan pengelolaan ") + title;
}

double sideDrawerWidth(double screenWidth)
{
    // A 360 screen gives 295.2; a 400 screen would give 328 and is held at 320.
    return std::clamp(screenWidth * 0.82, 0.0, 320.0);
}

AppShellFrame appShellFrame(bool tablet, bool pushed, const QString &location,
                            const AppShellPageFacts &page, const QString &language)
{
    AppShellFrame frame;
    frame.tablet = tablet;
    frame.pushed = pushed;
    frame.location = appShellPath(location);
    // Phones leave the workspace empty, which also sends them to the second text branch below.
    if (tablet)
        frame.workspace = tabletWorkspaceForLocation(frame.location);
    frame.branchMode = tabletBranchSelectorModeForLocation(frame.location);
    // The page's own backRoute wins, then the route's parent, then the home page. Primary
    // locations and the home page get no target from the last step. Pushed pages need none, as
    // they pop.
    if (!tablet && !pushed) {
        if (page.backRoute)
            frame.backTarget = page.backRoute;
        else if (const std::optional<QString> parent = mobileParentRouteForLocation(frame.location))
            frame.backTarget = parent;
        else if (!isMobilePrimaryLocation(frame.location)
                 && frame.location != QLatin1String("/homePage"))
            frame.backTarget = QStringLiteral("/homePage");
    }
    frame.phoneBar = !tablet && !pushed && isMobilePrimaryLocation(frame.location);
    // A pushed page gets the popping arrow on tablets too; a tablet page that was not pushed has
    // no arrow.
    if (!tablet && !pushed && frame.backTarget)
        frame.leading = ShellLeading::BackToTarget;
    else if (pushed)
        frame.leading = ShellLeading::Pop;
    frame.accountAction = frame.location == QLatin1String("/homePage")
                          || frame.location == QLatin1String("/settingsPage");

    if (frame.workspace) {
        // Inside a workspace the first line names the workspace, so the page's title moves down to
        // the second line unless a description takes its place.
        frame.titleLine = appText(language, tabletWorkspaceName(*frame.workspace));
        if (page.description)
            frame.subtitleLine = appText(language, *page.description);
        else if (frame.location == tabletWorkspaceRoot(*frame.workspace))
            frame.subtitleLine = appText(language, QStringLiteral("Ringkasan"));
        else
            frame.subtitleLine = appText(language, page.title);
    } else {
        frame.titleLine = appText(language, page.title);
        frame.subtitleLine = page.description
                                 ? appText(language, *page.description)
                                 : topBarDescription(frame.location, page.title, language);
    }
    return frame;
}
