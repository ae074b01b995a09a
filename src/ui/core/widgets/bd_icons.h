/*
 * Names icons by their code points in one font and offers them painted into a box, as a QIcon or
 * as a string. The other two functions build on text(), so the enum value alone decides which
 * glyph appears.
 */
#pragma once

#include <QtGlobal>

// Forward declarations are enough for references and return types; a caller of icon() or text()
// needs the full QIcon or QString header.
class QColor;
class QIcon;
class QPainter;
class QRectF;
class QString;

// Glyphs of the Material Icons font (Debian's fonts-material-design-icons-iconfont), by their
// code points.
enum class BdIcon : char16_t {
    // Each value has to fit one UTF-16 unit, since text() makes a single QChar from it.
    AccountBalance = 0xe84f,
    AccountBalanceWallet = 0xe850,
    AccountCircle = 0xe853,
    AccountTree = 0xe97a,
    ArrowBack = 0xe5c4,
    AssignmentTurnedIn = 0xe862,
    AttachFile = 0xe226,
    Backup = 0xe864,
    Badge = 0xea67,
    BarChart = 0xe26b,
    BookmarkBorder = 0xe867,
    Bookmark = 0xe866,
    Brightness = 0xe3ab,
    Category = 0xe574,
    CheckCircle = 0xe86c,
    ChevronRight = 0xe5cc,
    CloudOff = 0xe2c1,
    CloudSync = 0xeb5a,
    CloudUpload = 0xe2c3,
    Dashboard = 0xe871,
    Domain = 0xe7ee,
    ErrorOutline = 0xe001,
    ExpandMore = 0xe5cf,
    Help = 0xe8fd,
    Home = 0xe88a,
    Hub = 0xe9f4,
    Inventory = 0xe1a1,
    Language = 0xe894,
    LocalShipping = 0xe558,
    Lock = 0xe897,
    Loyalty = 0xe89a,
    MarkUnreadChat = 0xeb9d,
    NotificationsActive = 0xe7f7,
    Notifications = 0xe7f4,
    Payments = 0xef63,
    People = 0xe7fb,
    Person = 0xe7fd,
    PointOfSale = 0xf17e,
    PrecisionManufacturing = 0xf049,
    Print = 0xe8ad,
    QrCode = 0xe00a,
    ReceiptLong = 0xef6e,
    Refresh = 0xe5d5,
    RestaurantMenu = 0xe561,
    Sell = 0xf05b,
    Settings = 0xe8b8,
    Store = 0xe8d1,
    Storefront = 0xea12,
    SystemUpdate = 0xe62a,
    TableRestaurant = 0xeac6,
    Warehouse = 0xebb8,
    Work = 0xe8f9,
    // Order carries no meaning here, as each value is written out; a new icon can go anywhere in
    // the list.
    Factory = 0xebbc,
    Check = 0xe5ca,
    FormatListBulleted = 0xe241,
    Share = 0xe80d,
    Add = 0xe145,
    AddCircle = 0xe148,
    AddShoppingCart = 0xe854,
    Close = 0xe5cd,
    CreditCard = 0xe870,
    Edit = 0xe3c9,
    FlashOn = 0xe3e7,
    KeyboardArrowUp = 0xe316,
    LocalMall = 0xe54c,
    Note = 0xe06f,
    Payment = 0xe8a1,
    PersonAdd = 0xe7fe,
    PersonOutline = 0xe7ff,
    Remove = 0xe15b,
    RemoveShoppingCart = 0xe928,
    Search = 0xe8b6,
    SearchOff = 0xea76,
    ShoppingCart = 0xe8cc,
    VerifiedUser = 0xe8e8,
    Tune = 0xe429,
    Flag = 0xe153,
    CalendarToday = 0xe935,
    Sort = 0xe164,
    PictureAsPdf = 0xe415,
    Download = 0xf090,
    Receipt = 0xe8b0,
    Delete = 0xe872,
    Phone = 0xe0cd,
    Schedule = 0xe8b5,
    Bookmarks = 0xe98b,
    Folder = 0xe2c7,
    SyncDisabled = 0xe628,
};

namespace BdIcons {

// The family paint() asks QFont for. A widget that shows text() itself has to set this family too.
inline constexpr const char *fontFamily = "Material Icons";

// The glyph filling `box` in one colour; nothing when the font is missing.
void paint(QPainter &painter, const QRectF &box, BdIcon icon, const QColor &color);
// The glyph as a black monochrome icon, for widgets that tint icons (BdIconLabel, the kit).
[[nodiscard]] QIcon icon(BdIcon icon);
// A string of one character, which looks like the icon only in fontFamily.
[[nodiscard]] QString text(BdIcon icon);

} // namespace BdIcons
