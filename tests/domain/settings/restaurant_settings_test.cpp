/*
 * Checks how stored key and value pairs become restaurant settings, and how a receipt separator
 * style is chosen. Each case starts from a default-constructed settings object and states just the
 * fields that should differ, then compares whole objects, so an unexpected change elsewhere also
 * fails. Values that are missing, null or unusable lead back to the defaults, while percentages
 * outside the range are moved to its nearest end.
 */
#include "domain/settings/restaurant_settings.h"

#include <gtest/gtest.h>

namespace {

using Values = QHash<QString, std::optional<QString>>;

} // namespace

TEST(RestaurantSettingsTest, ValuesFallBackToTheirDefaults)
{
    RestaurantSettings defaults;
    // Builds an expected value by changing a copy, so the shared defaults stay untouched for the
    // other rows.
    const auto with = [&defaults](auto change) {
        RestaurantSettings expected = defaults;
        change(expected);
        return expected;
    };
    const struct
    {
        const char *name;
        // The optional separates a key stored with no value from a key that is absent; both are
        // expected to give the default.
        Values values;
        RestaurantSettings expected;
    } cases[] = {
        {"nothing stored", {}, defaults},
        {"tax not a number", {{"restaurant_tax_percentage", "abc"}}, defaults},
        {"tax above 100", {{"restaurant_tax_percentage", "150"}}, with([](RestaurantSettings &s) {
             // A number out of range is clamped, not replaced by the default: 150 becomes 100 and
             // not 10.
             s.taxPercentage = 100;
         })},
        {"tax below 0", {{"restaurant_tax_percentage", "-5"}}, with([](RestaurantSettings &s) {
             s.taxPercentage = 0;
         })},
        {"service stored",
         {{"restaurant_service_percentage", "7"}, {"restaurant_service_enabled", "1"}},
         with([](RestaurantSettings &s) {
             s.servicePercentage = 7;
             s.serviceEnabled = true;
         })},
        {"tax switch as true", {{"restaurant_tax_enabled", "true"}}, defaults},
        {"every switch on",
         {{"restaurant_tax_enabled", "1"}, {"restaurant_kitchen_auto_print", "1"}},
         with([](RestaurantSettings &s) {
             // Switches are turned on by the text 1; the row before this one stores true and
             // expects no change from the defaults.
             s.taxEnabled = true;
             s.kitchenAutoPrint = true;
         })},
        {"mode in lower case", {{"self_order_payment_mode", "live"}}, defaults},
        {"sandbox", {{"self_order_payment_mode", "Sandbox"}}, with([](RestaurantSettings &s) {
             // The mode must match in exact case: Sandbox and Live are taken, while live in lower
             // case leaves the default.
             s.selfOrderPaymentMode = "Sandbox";
         })},
        {"live", {{"self_order_payment_mode", "Live"}}, with([](RestaurantSettings &s) {
             s.selfOrderPaymentMode = "Live";
         })},
        {"receipt method blank", {{"self_order_receipt_payment_method", "   "}}, defaults},
        {"receipt method trimmed",
         {{"self_order_receipt_payment_method", " qris "}},
         with([](RestaurantSettings &s) { s.selfOrderReceiptPaymentMethod = "qris"; })},
        {"null values", {{"restaurant_tax_percentage", std::nullopt}}, defaults},
    };
    // The rows compare against the defaults object itself, so a changed default would go unnoticed
    // there. These checks fix the actual values.
    EXPECT_EQ(defaults.taxPercentage, 10);
    EXPECT_EQ(defaults.servicePercentage, 5);
    EXPECT_EQ(defaults.selfOrderPaymentMode, "Cashier");
    EXPECT_EQ(defaults.selfOrderReceiptPaymentMethod, std::nullopt);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RestaurantSettings::fromValues(c.values), c.expected);
    }
}

TEST(RestaurantSettingsTest, SeparatorStyleFallsBackToTheOlderFlag)
{
    // An absent value, not to be confused with the style named none in the last row.
    const std::optional<QString> none;
    // The older flag counts just when no style is stored: 0 gives blank, 1 or nothing gives full.
    // An unknown style such as bold goes straight to full even though the flag says 0.
    const struct
    {
        const char *name;
        std::optional<QString> style;
        std::optional<QString> legacy;
        const char *expected;
    } cases[] = {
        {"older flag off", none, "0", "blank"}, {"older flag on", none, "1", "full"},
        {"nothing stored", none, none, "full"}, {"unknown style", "bold", "0", "full"},
        {"dotted", "dotted", "0", "dotted"},    {"none", "none", none, "none"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(receiptSeparatorStyleOf(c.style, c.legacy), QLatin1String(c.expected));
    }
}
