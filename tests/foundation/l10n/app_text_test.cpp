/*
 * Checks the Indonesian and English texts of the application. Indonesian source text doubles as
 * the dictionary key: for Indonesian it is returned as it stands, for English it is looked up
 * whole, and a text without an entry comes back unchanged. Because of that quiet fallback, a
 * changed key or message would leave Indonesian on an English screen without an error, so these
 * tests pin exact entries, the shape of the dictionary, and the link from validator messages to
 * their keys. A separate lookup by language provides texts through methods.
 */
#include "foundation/l10n/app_l10n.h"
#include "foundation/l10n/app_text.h"
#include "foundation/utils/app_exception.h"
#include "foundation/utils/validators.h"

#include <QHash>
#include <QSet>

#include <gtest/gtest.h>

#include <utility>

TEST(AppTextTest, IndonesianReturnsTextUnchanged)
{
    EXPECT_EQ(appText(QStringLiteral("id"), QStringLiteral("Batal")), QStringLiteral("Batal"));
    // The older language code in must behave the same as id.
    EXPECT_EQ(appText(QStringLiteral("in"), QStringLiteral("Batal")), QStringLiteral("Batal"));
}

TEST(AppTextTest, EnglishLooksUpExactKeys)
{
    const QString en = QStringLiteral("en");
    EXPECT_EQ(appText(en, QStringLiteral("Batal")), QStringLiteral("Cancel"));
    // Matching is exact: a different capital or a trailing blank misses the entry, and the input
    // is returned unchanged.
    EXPECT_EQ(appText(en, QStringLiteral("batal")), QStringLiteral("batal"));
    EXPECT_EQ(appText(en, QStringLiteral("Batal ")), QStringLiteral("Batal "));
    EXPECT_EQ(appText(en, QStringLiteral("Bukan kunci")), QStringLiteral("Bukan kunci"));
    // A region suffix must not prevent the English lookup.
    EXPECT_EQ(appText(QStringLiteral("en_US"), QStringLiteral("Batal")), QStringLiteral("Cancel"));
}

// Asks the dictionary directly instead of going through appText, so a missing entry cannot pass as
// a fallback to the key.
TEST(AppDictionaryTest, FixedEnglishValuesAreExact)
{
    // The entries whose English is not a word-for-word rendering or carries the product name.
    const std::pair<const char *, const char *> fixed[] = {
        {"Masuk untuk melanjutkan ke Brindo", "Sign in to continue to Brindo"},
        {"Email", "Email"},
        {"Demo Lite", "Lite Demo"},
        {"Demo Pro", "Pro Demo"},
        {"Masuk", "Sign In"},
        {"Login gagal. Periksa email & kata sandi Anda.",
         "Sign-in failed. Check your email and password."},
        {"Demo Pro belum tersedia pada versi aplikasi ini. "
         "Silakan perbarui aplikasi atau hubungi Brindo.",
         "Pro Demo is not available in this app build. Please update the app or contact Brindo."},
        {"Kasir", "POS"},
        {"Kasir (POS)", "POS"},
        {"Riwayat", "History"},
        {"Lainnya", "More"},
        {"Geser menu ke kiri atau kanan untuk melihat seluruh bagian Brindo. "
         "Mari kenali fungsi setiap menu.",
         "Swipe the menu left or right to see every section of Brindo. "
         "Let's explore what each menu does."},
        {"Lewati", "Skip"},
        {"Panduan menu selesai. Anda dapat membukanya kembali dari Pengaturan.",
         "Menu guide completed. You can open it again from Settings."},
        {"Supplier", "Suppliers"},
        {"Metode Pembayaran", "Payment Methods"},
        {"Metode Bayar", "Payment Methods"},
        {"Versi terbaru Brindo", "Latest Brindo version"},
        {"Ikuti sistem", "Use system setting"},
        {"Fitur Restoran", "Restaurant Features"},
        {"Fitur restoran", "Restaurant Features"},
        {"Operasional Restoran", "Restaurant Operations"},
        {"Operasional Resto", "Restaurant Operations"},
        {"Daftar Meja", "Tables"},
        {"Self Order", "Self Order"},
        {"Daftar Pekerjaan", "Jobs"},
        {"Harga Cabang", "Branch Pricing"},
        {"Staf", "Staff"},
        {"Ringkasan", "Overview"},
        {"7 hari", "7 days"},
        {"Stok Menipis", "Low Stock"},
        {"Stok menipis", "Low stock"},
        {"Saldo 5 atau kurang", "Balance of 5 or less"},
        {"Pengguna", "User"},
        {"Peran Kasir", "Cashier"},
        {"Belum dipilih", "Not selected"},
        {"Tipe order, PB1, service charge & printer dapur",
         "Order types, tax, service charge & kitchen printer"},
        {"Bahasa Indonesia", "Indonesian"},
        {"Kata Sandi", "Password"},
        {"Kata sandi", "Password"},
        {"Pesanan Masuk", "Incoming Orders"},
        {"Meja", "Tables"},
        {"Pekerjaan", "Jobs"},
        {"Order Pending", "Pending Orders"},
        {"Pilih bahasa yang digunakan pada navigasi utama dan pengaturan Brindo.",
         "Choose the language used in Brindo navigation and settings."},
        {"Email wajib diisi", "Email is required"},
        {"Format email tidak valid", "Invalid email format"},
        {"Kata sandi minimal 6 karakter", "Password must be at least 6 characters"},
        {"Batal", "Cancel"},
        {"Analisis performa usaha", "Business performance analysis"},
    };
    for (const auto &[indonesian, english] : fixed) {
        SCOPED_TRACE(indonesian);
        // A missing entry turns into an empty string and fails as an ordinary mismatch, so the
        // loop goes on to the other pairs. Comparing as std::string also makes a failure print as
        // readable text.
        EXPECT_EQ(englishFor(QString::fromUtf8(indonesian)).value_or(QString()).toStdString(),
                  english);
    }
}

TEST(AppDictionaryTest, EntriesAreUniqueWholeTexts)
{
    int count = 0;
    // The call returns the start of the array and writes its length to count, which limits the
    // loop below.
    const DictionaryEntry *entries = dictionaryEntries(&count);
    QSet<QString> keys;
    // Holds the English text under the lower-case key, to find keys that differ just in capitals.
    QHash<QString, QString> byFoldedKey;
    for (int i = 0; i < count; ++i) {
        const QString key = QString::fromUtf8(entries[i].indonesian);
        const QString english = QString::fromUtf8(entries[i].english);
        SCOPED_TRACE(entries[i].indonesian);
        // Lookup is by the whole key, so two entries with the same key could not both be reached.
        EXPECT_FALSE(keys.contains(key));
        keys.insert(key);
        for (const QString &text : {key, english}) {
            EXPECT_FALSE(text.isEmpty());
            // Blanks around a key would stop it from matching the trimmed text a screen passes in.
            EXPECT_EQ(text, text.trimmed());
            // Line breaks, percent signs and opening braces are refused in both languages, which
            // keeps entries as plain texts and not patterns to fill in.
            EXPECT_FALSE(text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('%'))
                         || text.contains(QLatin1Char('{')));
        }
        // Keys differing only in capitals share an English text or differ only in capitals too.
        const QString folded = key.toLower();
        // Stok Menipis and Stok menipis show the rule: Low Stock and Low stock differ, but both
        // fold to low stock and pass.
        if (byFoldedKey.contains(folded)) {
            EXPECT_EQ(byFoldedKey.value(folded).toLower().toStdString(),
                      english.toLower().toStdString());
        }
        // Replaces the earlier text for this folded key. Comparing with the latest one is enough,
        // since accepted texts are equal once folded.
        byFoldedKey.insert(folded, english);
    }
}

TEST(AppDictionaryTest, EnglishScreensShowDistinctTextsForSharedWords)
{
    const QString en = QStringLiteral("en");
    // The same word needs a different English text depending on the whole label: Masuk alone is
    // Sign In, but Pesanan Masuk is Incoming Orders. Translating word by word could not give these
    // results.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("Kasir"), QStringLiteral("POS")},
        {QStringLiteral("Kasir (POS)"), QStringLiteral("POS")},
        {QStringLiteral("Peran Kasir"), QStringLiteral("Cashier")},
        {QStringLiteral("Masuk"), QStringLiteral("Sign In")},
        {QStringLiteral("Pesanan Masuk"), QStringLiteral("Incoming Orders")},
        {QStringLiteral("Supplier"), QStringLiteral("Suppliers")},
        {QStringLiteral("Bahasa Indonesia"), QStringLiteral("Indonesian")},
        {QStringLiteral("Email"), QStringLiteral("Email")},
    };
    for (const auto &[indonesian, english] : cases) {
        SCOPED_TRACE(indonesian.toStdString());
        EXPECT_EQ(appText(en, indonesian).toStdString(), english.toStdString());
        EXPECT_EQ(appText(QStringLiteral("id"), indonesian), indonesian);
    }
    // Both languages use the same word here, so appText would return it even without an entry.
    // Asking englishFor proves that the entry exists.
    EXPECT_EQ(englishFor(QStringLiteral("Email")), QStringLiteral("Email"));
}

TEST(AppDictionaryTest, ValidationMessagesShowInEnglish)
{
    const QString en = QStringLiteral("en");
    // The messages come from the validators themselves, so rewording one without its dictionary
    // key fails here. If a validator accepted the input, value() would throw on the empty optional
    // and the test would fail too.
    EXPECT_EQ(appText(en, Validators::email(QString()).value()),
              QStringLiteral("Email is required"));
    EXPECT_EQ(appText(en, Validators::email(QStringLiteral("a@b")).value()),
              QStringLiteral("Invalid email format"));
    EXPECT_EQ(appText(en, Validators::password(QStringLiteral("abc")).value()),
              QStringLiteral("Password must be at least 6 characters"));
}

TEST(AppL10nTest, LookupByLanguage)
{
    EXPECT_EQ(lookupAppL10n(QStringLiteral("en"))->add(), QStringLiteral("Add"));
    EXPECT_EQ(lookupAppL10n(QStringLiteral("id"))->add(), QStringLiteral("Tambah"));
    EXPECT_EQ(lookupAppL10n(QStringLiteral("in"))->add(), QStringLiteral("Tambah"));
    EXPECT_TRUE(AppL10n::isSupported(QStringLiteral("en")));
    EXPECT_FALSE(AppL10n::isSupported(QStringLiteral("fr")));
    // An unsupported language is an error here and not a quiet fallback, so isSupported is the
    // check to make beforehand.
    EXPECT_THROW((void)lookupAppL10n(QStringLiteral("fr")), AppException);
    // The comparison depends on order. The code in is accepted by the lookup above but is not
    // listed as a locale of its own.
    EXPECT_EQ(appSupportedLocales(), (QStringList{QStringLiteral("en"), QStringLiteral("id")}));
}
