#pragma once

#include <QLatin1StringView>

// Texts that several layers must spell the same way: stored statuses, reference-note prefixes
// and the keys of the device stores. Cloud collection names are declared with the collections
// (data/local/cloud_collections.h).

namespace DocStatus {
inline constexpr QLatin1StringView Saved{"Saved"};
inline constexpr QLatin1StringView Completed{"Completed"};
inline constexpr QLatin1StringView Void{"Void"};
} // namespace DocStatus

namespace StatementType {
inline constexpr QLatin1StringView Debit{"Debit"};
inline constexpr QLatin1StringView Credit{"Credit"};
} // namespace StatementType

namespace NotePrefix {
inline constexpr QLatin1StringView Sale{"Penjualan "};
inline constexpr QLatin1StringView Purchase{"Pembelian "};
inline constexpr QLatin1StringView Production{"Produksi "};
inline constexpr QLatin1StringView Void{"Pembatalan "};
} // namespace NotePrefix

namespace DocPrefix {
inline constexpr QLatin1StringView Sale{"SO-"};
inline constexpr QLatin1StringView Statement{"TRX/"};
inline constexpr QLatin1StringView VoidStatement{"VOID/"};
inline constexpr QLatin1StringView Purchase{"PO/"};
inline constexpr QLatin1StringView Production{"PRD-"};
inline constexpr QLatin1StringView StockCard{"SC-"};
} // namespace DocPrefix

// Secure storage holds the tokens; everything else is a device preference.
namespace StorageKey {
inline constexpr QLatin1StringView AccessToken{"bd_access_token"};
inline constexpr QLatin1StringView RefreshToken{"bd_refresh_token"};
inline constexpr QLatin1StringView TokenExpiry{"bd_token_expiry"};
inline constexpr QLatin1StringView UserId{"bd_uid"};
inline constexpr QLatin1StringView CachedUser{"bd_cached_user"};
inline constexpr QLatin1StringView SessionValidatedAt{"bd_session_validated_at"};
inline constexpr QLatin1StringView CachedSubscription{"bd_cached_subscription"};
// Set by a run that kept its tokens in memory and changed the session: the keychain's copy is
// older than the session and is emptied before it is read again.
inline constexpr QLatin1StringView KeychainOutdated{"bd_keychain_outdated"};
inline constexpr QLatin1StringView AppLocale{"app_locale"};
inline constexpr QLatin1StringView ThemeMode{"theme_mode"};
inline constexpr QLatin1StringView OnboardingSeen{"onboarding_seen"};
inline constexpr QLatin1StringView InstallClassified{"install_classified"};
inline constexpr QLatin1StringView IsReturningUser{"is_returning_user"};
inline constexpr QLatin1StringView ActiveBranchPrefix{"active_branch_id_"};
inline constexpr QLatin1StringView AllBranches{"__all_branches__"};
inline constexpr QLatin1StringView PushEnabled{"push_notifications_enabled"};
inline constexpr QLatin1StringView PushInstallationId{"push_installation_id"};
inline constexpr QLatin1StringView PrinterMac{"printer_mac"};
inline constexpr QLatin1StringView PrinterName{"printer_name"};
inline constexpr QLatin1StringView PrinterDriver{"printer_driver"};
inline constexpr QLatin1StringView PrinterKind{"printer_kind"};
inline constexpr QLatin1StringView DemoMode{"demo_mode"};
inline constexpr QLatin1StringView DemoPackage{"demo_package"};
} // namespace StorageKey
