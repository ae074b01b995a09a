#pragma once

#include "application/stock/data/stock_repository.h"
#include "application/units/data/unit_repository.h"

#include <QList>
#include <QString>

#include <optional>
#include <variant>

enum class StockDirection { In, Out };

// What the adjustment sheet holds and derives: direction, the quantity and final-stock texts kept
// in step, the unit choice and the error. The sheet shows it and writes the texts it returns into
// its fields; quantities are whole base units.
class AdjustStockForm final
{
public:
    explicit AdjustStockForm(qint64 currentStock, std::optional<QString> stockCardId = {});

    [[nodiscard]] qint64 currentStock() const { return m_current; }
    [[nodiscard]] StockDirection direction() const { return m_direction; }
    [[nodiscard]] const QString &quantityText() const { return m_quantityText; }
    [[nodiscard]] const QString &finalText() const { return m_finalText; }
    [[nodiscard]] const QString &note() const { return m_note; }
    [[nodiscard]] const QList<UnitOption> &units() const { return m_units; }
    [[nodiscard]] std::optional<UnitOption> chosenUnit() const;
    [[nodiscard]] const std::optional<QString> &error() const { return m_error; }

    // Digits of the quantity text; 0 without any or past 64 bits.
    [[nodiscard]] qint64 quantityValue() const;
    // Quantity × factor; none when it does not fit in 64 bits.
    [[nodiscard]] std::optional<qint64> baseQuantity() const;
    // Current stock moved by the base quantity; none when it does not fit.
    [[nodiscard]] std::optional<qint64> finalStock() const;
    // "1 Dus = 12 satuan utama" while the chosen unit counts more than one base unit.
    [[nodiscard]] QString factorHint() const;

    // The user's edits. Each that moves the quantity rewrites the final-stock text and clears
    // the error; editFinal rewrites the quantity text instead and picks the base unit.
    void editQuantity(const QString &text);
    void editFinal(const QString &text);
    void setDirection(StockDirection direction);
    void chooseUnit(const QString &unitId);
    // Does not clear the error.
    void editNote(const QString &text);
    // The first primary option (or the first) is chosen; an empty list changes nothing.
    void setUnits(const QList<UnitOption> &units);

    // On "Simpan": the movement to write, or the error now shown.
    [[nodiscard]] std::variant<StockAdjustment, QString> submit(const QString &itemId);
    void showError(const QString &text) { m_error = text; }

    // "Stok tidak mencukupi. Tersedia A, diminta R."
    [[nodiscard]] static QString insufficientText(qint64 available, qint64 requested);
    // A signed number: a leading "-" or "+", then the digits of the rest.
    [[nodiscard]] static qint64 parseSignedStock(const QString &text);

    static constexpr const char *quantityError = "Jumlah harus lebih dari 0";
    static constexpr const char *saveFailed = "Gagal menyimpan penyesuaian stok";

private:
    void rewriteFinal();

    qint64 m_current;
    std::optional<QString> m_stockCardId;
    StockDirection m_direction = StockDirection::In;
    QString m_quantityText;
    QString m_finalText;
    QString m_note;
    QList<UnitOption> m_units;
    int m_chosen = -1;
    std::optional<QString> m_error;
};
