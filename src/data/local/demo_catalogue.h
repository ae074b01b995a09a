#pragma once

#include <array>

// The fixed catalogue of the demo shop. Header-only and free of Qt types, so the build step that
// draws the product pictures reads the same list as the generator.
namespace DemoCatalogue {

struct Category
{
    const char *id;
    const char *name;
};

struct Product
{
    const char *id;
    const char *name;
    long long price;
    int category; // index into categories
};

inline constexpr std::array<Category, 3> categories{{
    {"demo-category-sembako", "Sembako"},
    {"demo-category-minuman", "Minuman"},
    {"demo-category-frozen", "Frozen"},
}};

// The generator draws products by their index here: the order is part of the data set.
inline constexpr std::array<Product, 18> products{{
    {"demo-product-gula", "Gulaku Gula Pasir 1Kg", 17500, 0},
    {"demo-product-kecap", "Kecap Bango", 32000, 0},
    {"demo-product-minyak", "Minyak Goreng Tropical 2L", 35000, 0},
    {"demo-product-margarin", "Filma Margarin 200g", 7500, 0},
    {"demo-product-teh", "Teh Sariwangi Celup", 12000, 0},
    {"demo-product-kopi", "Kopi Kapal Api Hitam 100g", 12000, 0},
    {"demo-product-cocacola", "Coca Cola", 16000, 1},
    {"demo-product-fanta", "Fanta 1L", 16000, 1},
    {"demo-product-tehpucuk", "Teh Pucuk 330ml", 3000, 1},
    {"demo-product-nescafe", "Nescafe Latte Can", 9500, 1},
    {"demo-product-susuultra", "Susu Ultra Plain UHT 1L", 18000, 1},
    {"demo-product-larutan", "Larutan Penyegar Kaki Tiga", 8000, 1},
    {"demo-product-nugget", "Fiesta Nugget 500g", 35000, 2},
    {"demo-product-bellfood", "Bellfood French Fries 1Kg", 38000, 2},
    {"demo-product-kimbo", "Kimbo Sosis Sapi 500g", 45000, 2},
    {"demo-product-vida", "Vida Baso Sapi", 32000, 2},
    {"demo-product-yona", "Yona Beef Patty 1kg", 36000, 2},
    {"demo-product-bernardi", "Bernardi Patty Bun 6 pcs", 16000, 2},
}};

} // namespace DemoCatalogue
