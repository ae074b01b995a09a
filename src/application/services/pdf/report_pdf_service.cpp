/*
 * Turns report figures into a PDF by queueing headings, text lines and tables in a
 * PdfFlowDocument, in the order they are to be read. build loads the fonts first, adds the
 * sections one after another, and ends with toPdf, which lays out and paints what was queued. The
 * small helpers above it return blocks and columns or add them to the document, and the blocks
 * hold copies of their data because they run only later. The full flag adds profit, cost and stock
 * value, and lets the finance and purchase sections in when their data is given.
 */
#include "application/services/pdf/report_pdf_service.h"

#include "foundation/utils/app_exception.h"
#include "foundation/utils/clock.h"
#include "foundation/utils/date_x.h"
#include "foundation/utils/money.h"
#include "domain/reports/report_growth.h"
#include "domain/reports/report_labels.h"
#include "application/services/pdf/pdf_flow_document.h"
#include "application/services/pdf/pdf_output.h"

#include <QFontDatabase>
#include <QPainter>
#include <QPen>

#include <cmath>
#include <mutex>

namespace {

using Doc = PdfFlowDocument;
using Reports::SalesSummary;

const QString kFailed = QStringLiteral("Gagal membuat laporan PDF");
constexpr double kGap = 14;
constexpr double kHeadingGap = 6;

// The faces come from the application's resources; one that cannot be read fails the build.
QStringList reportFamilies()
{
    // The three statics are shared by every call. call_once makes concurrent callers wait until
    // loading is over, so failed and families can be read below without a lock.
    static std::once_flag once;
    static QStringList families;
    static bool failed = false;
    std::call_once(once, [] {
        QString regular;
        QString math;
        for (const char *face : {"NotoSans-Regular", "NotoSans-Bold", "NotoSansMath-Regular"}) {
            const int id = QFontDatabase::addApplicationFont(
                QStringLiteral(":/assets/fonts/%1.ttf").arg(QLatin1String(face)));
            const QStringList found =
                id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
            if (found.isEmpty()) {
                // A plain return marks the flag as done, so a failure is remembered and later
                // calls throw without trying again. Throwing from here would leave the flag open
                // for another attempt.
                failed = true;
                return;
            }
            if (QLatin1String(face) == QLatin1String("NotoSans-Regular"))
                regular = found.first();
            else if (QLatin1String(face) == QLatin1String("NotoSansMath-Regular"))
                math = found.first();
        }
        // The order counts: the first family is preferred and the math face serves characters it
        // lacks.
        families = {regular, math};
    });
    if (failed)
        throw AppException(kFailed);
    return families;
}

QFont faceOf(const QStringList &families, double size, bool bold = false)
{
    QFont f;
    f.setFamilies(families);
    f.setPointSizeF(size);
    f.setBold(bold);
    f.setStyleStrategy(QFont::PreferNoShaping);
    return f;
}

Doc::Block textBlock(const QStringList &families, const QString &text, double size, bool bold,
                     const QColor &color, double after = 0)
{
    // Captured by copy: callers pass temporary strings, which are gone when the document runs the
    // block.
    return [families, text, size, bold, color, after](QPainter *painter, const QPaintDevice &device,
                                                      double width) {
        // The 1000 does not set the height of the block: line returns the line height of the font,
        // and after is added to it, 6 for a heading.
        const double height = Doc::line(painter, device, QRectF(0, 0, width, 1000),
                                        faceOf(families, size, bold), color, Qt::AlignLeft, text);
        return height + after;
    };
}

// The gap below is part of the block, and blocks are not split, so it stays on the heading's page.
void heading(Doc &doc, const QStringList &families, const QString &text)
{
    doc.addBlock(textBlock(families, text, 12, true, Qt::black, kHeadingGap));
}

void noData(Doc &doc, const QStringList &families)
{
    doc.addBlock(textBlock(families, QStringLiteral("Tidak ada data."), 9, false, Doc::muted));
}

// The shares of each table in build add up to 1, for example 0.34 + 0.24 + 0.24 + 0.18, so its
// columns fill the width.
Doc::Column text(const QString &label, double share)
{
    return {label, share, 0, Qt::AlignLeft, Qt::AlignLeft};
}

Doc::Column number(const QString &label, double share)
{
    return {label, share, 0, Qt::AlignRight, Qt::AlignRight};
}

void table(Doc &doc, QList<Doc::Column> columns, QList<QStringList> rows)
{
    Doc::Table t;
    t.columns = std::move(columns);
    // Must be read before rows is moved into the lambda below, which could leave the list empty
    // and the table without rows.
    t.rowCount = rows.size();
    t.minRowHeight = 18;
    t.cells = [rows = std::move(rows)](qsizetype i) { return rows.at(i); };
    doc.addTable(std::move(t));
}

QString count(qint64 value)
{
    return QString::number(value);
}

QString margin(const SalesSummary &s)
{
    return QString::number(s.marginPct(), 'f', 1) + QLatin1Char('%');
}

Doc::Block titleBlock(const QStringList &families, const QString &business, bool full,
                      const QString &periodText, const QString &createdAt)
{
    // Two columns share the top edge: y runs down the left one, r down the right one, each by the
    // heights that line returns. On a width of 539 the left column gets 539 - 190 - 16 = 333; max
    // keeps it from going negative on a narrow page.
    return [=](QPainter *painter, const QPaintDevice &device, double width) {
        constexpr double right = 190;
        const double left = std::max(0.0, width - right - 16);
        double y = 0;
        y += Doc::line(painter, device, QRectF(0, y, left, 40), faceOf(families, 18, true),
                       Qt::black, Qt::AlignLeft, business);
        y += Doc::line(
            painter, device, QRectF(0, y, left, 40), faceOf(families, 11), Qt::black, Qt::AlignLeft,
            full ? QStringLiteral("Laporan Lengkap") : QStringLiteral("Laporan Penjualan & Stok"));
        double r = 0;
        const QRectF column(width - right, 0, right, 40);
        r += Doc::line(painter, device, column.translated(0, r), faceOf(families, 8), Doc::muted,
                       Qt::AlignRight, QStringLiteral("Periode"));
        r += Doc::line(painter, device, column.translated(0, r), faceOf(families, 11, true),
                       Qt::black, Qt::AlignRight, periodText);
        r += Doc::line(painter, device, column.translated(0, r), faceOf(families, 8), Doc::muted,
                       Qt::AlignRight, QStringLiteral("Dibuat ") + createdAt);
        const double bottom = std::max(y, r) + 6;
        // Without a painter the block is only being measured; the height has to come out the same
        // either way, or the page count would not match what is painted.
        if (painter) {
            painter->setPen(QPen(Doc::muted, 0.5));
            painter->drawLine(QPointF(0, bottom), QPointF(width, bottom));
        }
        return bottom + 1;
    };
}

} // namespace

QString ReportPdfService::changeText(double current, double previous)
{
    const std::optional<double> change = ReportGrowth::percent(current, previous);
    if (!change)
        return QStringLiteral("-");
    return (*change >= 0 ? QStringLiteral("+") : QStringLiteral("-"))
           + QString::number(std::abs(*change), 'f', 1) + QLatin1Char('%');
}

QByteArray ReportPdfService::build(const QString &businessName, const ReportPeriod &period,
                                   const Reports::SalesReport &sales,
                                   const Reports::StockReport &stock,
                                   const std::optional<Reports::FinanceReport> &finance,
                                   const std::optional<Reports::PurchaseReport> &purchase,
                                   bool full)
{
    // Comes first, so a font that cannot be loaded throws before any layout begins.
    const QStringList families = reportFamilies();
    const QString periodText = ReportLabels::rangeText(period, QStringLiteral(" - "));
    Doc doc(QStringLiteral("Laporan ") + periodText);
    doc.setFontFamilies(families);
    doc.setRunningHeader(businessName + QStringLiteral(" - Laporan ") + periodText);
    // The time of creation is taken here, once, so measuring and painting show the same text.
    doc.addBlock(
        titleBlock(families, businessName, full, periodText, DateX::dateTime(Clock::nowUnix())));
    doc.addSpace(kGap);

    const SalesSummary &now = sales.summary;
    const SalesSummary &before = sales.previous;
    heading(doc, families, QStringLiteral("Ringkasan Penjualan"));
    QList<QStringList> summary{
        {QStringLiteral("Penjualan"), Money::format(now.netto), Money::format(before.netto),
         changeText(now.netto, before.netto)},
        {QStringLiteral("Transaksi"), count(now.count), count(before.count),
         changeText(now.count, before.count)},
        {QStringLiteral("Item Terjual"), count(now.qty), count(before.qty),
         changeText(now.qty, before.qty)},
    };
    // Rows appear in the order they are appended, so the profit rows must go in here to stand
    // before the average. Margin, discount and cost show a dash instead of a change.
    if (full) {
        summary << QStringList{QStringLiteral("Laba Kotor"), Money::format(now.grossProfit()),
                               Money::format(before.grossProfit()),
                               changeText(now.grossProfit(), before.grossProfit())};
        summary << QStringList{QStringLiteral("Margin Laba"), margin(now), margin(before),
                               QStringLiteral("-")};
    }
    summary << QStringList{QStringLiteral("Rata-rata/Transaksi"), Money::format(now.aov()),
                           Money::format(before.aov()), changeText(now.aov(), before.aov())};
    summary << QStringList{QStringLiteral("Diskon"), Money::format(now.discount),
                           Money::format(before.discount), QStringLiteral("-")};
    if (full)
        summary << QStringList{QStringLiteral("HPP"), Money::format(now.cogs),
                               Money::format(before.cogs), QStringLiteral("-")};
    table(doc,
          {text(QStringLiteral("Metrik"), 0.34), number(QStringLiteral("Periode Ini"), 0.24),
           number(QStringLiteral("Sebelumnya"), 0.24), number(QStringLiteral("Δ"), 0.18)},
          summary);
    doc.addSpace(kGap);

    heading(doc, families, QStringLiteral("Metode Pembayaran"));
    // A section without data keeps its heading and gets a short note instead of an empty table;
    // the sections below do the same down to the customers.
    if (sales.payments.isEmpty()) {
        noData(doc, families);
    } else {
        qint64 sum = 0;
        for (const Reports::PaymentSlice &slice : sales.payments)
            sum += slice.total;
        QList<QStringList> rows;
        for (const Reports::PaymentSlice &slice : sales.payments) {
            // Each share is rounded on its own: totals of 2000 and 1000 give 67% and 33%, but
            // three equal ones give 33% each, 99% together. The test for 0 avoids a division by
            // zero when the totals add up to nothing.
            const qint64 share =
                sum == 0 ? 0 : roundHalfAwayFromZero(double(slice.total) * 100.0 / double(sum));
            rows << QStringList{slice.method, count(slice.count), Money::format(slice.total),
                                QString::number(share) + QLatin1Char('%')};
        }
        table(doc,
              {text(QStringLiteral("Metode"), 0.4), number(QStringLiteral("Transaksi"), 0.2),
               number(QStringLiteral("Total"), 0.25), number(QStringLiteral("%"), 0.15)},
              rows);
    }
    doc.addSpace(kGap);

    heading(doc, families, QStringLiteral("Produk Penyumbang Omzet"));
    if (sales.topProductsByRevenue.isEmpty()) {
        noData(doc, families);
    } else {
        QList<QStringList> rows;
        for (int i = 0; i < sales.topProductsByRevenue.size(); ++i) {
            // The rank is the position in the list, counted from 1. Nothing is sorted here, so the
            // list must arrive in order of revenue.
            const Reports::ProductLine &line = sales.topProductsByRevenue[i];
            rows << QStringList{QString::number(i + 1), line.name, count(line.qty),
                                Money::format(line.revenue)};
        }
        table(doc,
              {number(QStringLiteral("#"), 0.08), text(QStringLiteral("Produk"), 0.52),
               number(QStringLiteral("Qty"), 0.15), number(QStringLiteral("Omzet"), 0.25)},
              rows);
    }
    doc.addSpace(kGap);

    heading(doc, families, QStringLiteral("Penjualan per Kategori"));
    if (sales.categories.isEmpty()) {
        noData(doc, families);
    } else {
        QList<QStringList> rows;
        for (const Reports::CategoryLine &line : sales.categories)
            rows << QStringList{line.name, count(line.qty), Money::format(line.revenue)};
        table(doc,
              {text(QStringLiteral("Kategori"), 0.55), number(QStringLiteral("Qty"), 0.2),
               number(QStringLiteral("Omzet"), 0.25)},
              rows);
    }
    doc.addSpace(kGap);

    heading(doc, families, QStringLiteral("Pelanggan Teratas"));
    if (sales.topCustomers.isEmpty()) {
        noData(doc, families);
    } else {
        QList<QStringList> rows;
        for (const Reports::CustomerLine &line : sales.topCustomers)
            rows << QStringList{line.name, count(line.count), Money::format(line.total)};
        table(doc,
              {text(QStringLiteral("Pelanggan"), 0.5), number(QStringLiteral("Transaksi"), 0.2),
               number(QStringLiteral("Total Belanja"), 0.3)},
              rows);
    }
    doc.addSpace(kGap);

    // Unlike the sections above, this one leaves out its heading too when there is no busiest
    // hour. The weekday line sits inside, so it never shows without the hour.
    if (const auto hour = ReportLabels::busiestHour(sales.hours)) {
        heading(doc, families, QStringLiteral("Waktu Teramai"));
        doc.addBlock(
            textBlock(families,
                      QStringLiteral("Jam teramai: ") + ReportLabels::twoDigitHour(hour->hour)
                          + QStringLiteral(".00 (") + Money::format(hour->netto) + QLatin1Char(')'),
                      9, false, Qt::black));
        if (const auto day = ReportLabels::busiestWeekday(sales.weekdays))
            doc.addBlock(textBlock(
                families,
                QStringLiteral("Hari teramai: ") + ReportLabels::reportWeekdayShort(day->weekday)
                    + QStringLiteral(" (") + Money::format(day->netto) + QLatin1Char(')'),
                9, false, Qt::black));
    }
    doc.addSpace(kGap);

    // Needs both the flag and the data; either one missing skips the section together with its
    // gap.
    if (full && finance) {
        heading(doc, families, QStringLiteral("Keuangan"));
        const Reports::FinanceReport &f = *finance;
        // The net figures are worked out here: 500 in and 200 out give a cash flow of 300, and net
        // profit is gross profit less manualExpense.
        table(doc, {text(QStringLiteral("Pos"), 0.6), number(QStringLiteral("Nilai"), 0.4)},
              {{QStringLiteral("Kas Masuk"), Money::format(f.cashIn)},
               {QStringLiteral("Kas Keluar"), Money::format(f.cashOut)},
               {QStringLiteral("Arus Kas Bersih"), Money::format(f.cashIn - f.cashOut)},
               {QStringLiteral("Laba Kotor"), Money::format(f.grossProfit)},
               {QStringLiteral("Biaya Operasional"), Money::format(f.manualExpense)},
               {QStringLiteral("Laba Bersih"), Money::format(f.grossProfit - f.manualExpense)},
               {QStringLiteral("Saldo Kas & Bank (kumulatif)"), Money::format(f.totalCashBank)}});
        doc.addSpace(kGap);
    }

    heading(doc, families, QStringLiteral("Stok"));
    QList<QStringList> stockRows;
    if (full)
        stockRows << QStringList{QStringLiteral("Nilai Stok (HPP)"),
                                 Money::format(stock.stockValue)};
    stockRows << QStringList{QStringLiteral("Jenis Item"), count(stock.itemCount)};
    stockRows << QStringList{QStringLiteral("Stok Menipis (≤5)"), count(stock.lowStock)};
    stockRows << QStringList{QStringLiteral("Stok Mati (periode)"), count(stock.deadStock.size())};
    table(doc, {text(QStringLiteral("Metrik"), 0.6), number(QStringLiteral("Nilai"), 0.4)},
          stockRows);
    // This table has no heading of its own, so the smaller gap ties it to the one above; with an
    // empty list both are left out.
    if (!stock.deadStock.isEmpty()) {
        doc.addSpace(kHeadingGap);
        QList<QStringList> rows;
        for (const Reports::DeadStockLine &line : stock.deadStock)
            rows << QStringList{line.productName, line.itemName, count(line.balance)};
        table(doc,
              {text(QStringLiteral("Produk"), 0.5), text(QStringLiteral("Varian"), 0.3),
               number(QStringLiteral("Sisa"), 0.2)},
              rows);
    }

    // The gap comes before the heading here, since the stock section ends without one; a report
    // that stops there has no space at its end.
    if (full && purchase) {
        doc.addSpace(kGap);
        heading(doc, families, QStringLiteral("Pembelian"));
        table(doc, {text(QStringLiteral("Metrik"), 0.6), number(QStringLiteral("Nilai"), 0.4)},
              {{QStringLiteral("Total Pembelian"), Money::format(purchase->total)},
               {QStringLiteral("Jumlah Pembelian"), count(purchase->count)}});
        if (!purchase->bySupplier.isEmpty()) {
            doc.addSpace(kHeadingGap);
            QList<QStringList> rows;
            for (const Reports::SupplierLine &line : purchase->bySupplier)
                rows << QStringList{line.name, count(line.count), Money::format(line.total)};
            table(doc,
                  {text(QStringLiteral("Supplier"), 0.5), number(QStringLiteral("Frekuensi"), 0.2),
                   number(QStringLiteral("Total"), 0.3)},
                  rows);
        }
    }
    // The steps above only queued items; the blocks and row functions run in here, and a failure
    // to write is thrown as an AppException with this text.
    return doc.toPdf(kFailed);
}

bool ReportPdfService::printPdf(PdfPrinter &printer, const QByteArray &pdf)
{
    return printer.print(pdf, QStringLiteral("Laporan"));
}
