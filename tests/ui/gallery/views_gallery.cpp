// Renders the kit's containers, state views, lists, tables, menus, product images and charts in
// the light and the dark form to PNG files for review by eye.
// Usage: brindo_views_gallery [output folder]   (run under xvfb-run or QT_QPA_PLATFORM=offscreen)

#include "application/core/pagination/paged_list_model.h"
#include "application/core/providers/provider_container.h"
#include "ui/core/theme/app_theme.h"
#include "foundation/utils/money.h"
#include "ui/core/widgets/assigned_branch_empty_state.h"
#include "ui/core/widgets/barcode_icon.h"
#include "ui/core/widgets/bd_async_view.h"
#include "ui/core/widgets/bd_bar_chart.h"
#include "ui/core/widgets/bd_card.h"
#include "ui/core/widgets/bd_donut_chart.h"
#include "ui/core/widgets/bd_empty_state.h"
#include "ui/core/widgets/bd_glyphs.h"
#include "ui/core/widgets/bd_infinite_list.h"
#include "ui/core/widgets/bd_line_chart.h"
#include "ui/core/widgets/bd_loading.h"
#include "ui/core/widgets/bd_logo.h"
#include "ui/core/widgets/bd_menu_view.h"
#include "ui/core/widgets/bd_product_image.h"
#include "ui/core/widgets/bd_scanner_view.h"
#include "ui/core/widgets/bd_skeleton.h"
#include "ui/core/widgets/bd_table.h"
#include "ui/core/widgets/bd_table_row_delegate.h"
#include "ui/core/widgets/bd_table_shell.h"
#include "ui/core/widgets/bd_top_bar_action.h"
#include "ui/core/widgets/bd_wordmark.h"
#include "ui/gallery/gallery_support.h"

#include <QApplication>
#include <QBuffer>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStringListModel>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace {

// The label has no parent yet; the caller has to put it into a layout or widget that adopts it.
QLabel *heading(const QString &text)
{
    auto *label = new QLabel(text);
    AppTheme::setTextRole(label, AppTextRole::TitleMedium);
    return label;
}

QLabel *caption(const QString &text)
{
    auto *label = new QLabel(text);
    AppTheme::setTextRole(label, AppTextRole::BodySmall);
    return label;
}

// A card of the kit holding a titled column.
BdCard *section(const QString &title, QVBoxLayout **content)
{
    // The column goes back through content, so the caller can go on filling the card after adding
    // it to the page. The heading is placed first and therefore stays on top of whatever follows.
    auto *card = new BdCard;
    auto *body = new QWidget;
    *content = new QVBoxLayout(body);
    (*content)->setContentsMargins(0, 0, 0, 0);
    (*content)->setSpacing(10);
    (*content)->addWidget(heading(title));
    card->setChild(body);
    return card;
}

using Gallery::settle;

// Returns a window without a parent, which the caller owns, and hands its row of columns back
// through the argument. render() holds the window in a unique_ptr, which deletes the widgets
// inside it as well.
QWidget *page(QHBoxLayout **columns)
{
    auto *window = new QWidget;
    // A plain QWidget doesn't paint a style sheet background unless this attribute is set. The
    // auto fill below covers the case where only the palette gives a colour, so the saved picture
    // has no unpainted ground.
    window->setAttribute(Qt::WA_StyledBackground);
    window->setAutoFillBackground(true);
    *columns = new QHBoxLayout(window);
    (*columns)->setContentsMargins(24, 24, 24, 24);
    (*columns)->setSpacing(24);
    return window;
}

// Builds the chart page in two columns, normal series beside edge cases such as one point, zeros
// and negative values. Two charts carry object names because render() looks them up by name to
// click on them.
QWidget *charts()
{
    QHBoxLayout *columns = nullptr;
    QWidget *window = page(&columns);
    auto *left = new QVBoxLayout;
    auto *right = new QVBoxLayout;
    columns->addLayout(left, 1);
    columns->addLayout(right, 1);

    // Each section() call points box at the column of the newest card. A chart must therefore be
    // added before the next section() call, or it lands in the wrong card.
    QVBoxLayout *box = nullptr;
    left->addWidget(section(QStringLiteral("Penjualan 7 hari (titik terpilih)"), &box));
    auto *week = new BdLineChart;
    week->setObjectName(QStringLiteral("weekChart"));
    week->setPoints({{QStringLiteral("Sen"), 420000},
                     {QStringLiteral("Sel"), 380000},
                     {QStringLiteral("Rab"), 515000},
                     {QStringLiteral("Kam"), 160000},
                     {QStringLiteral("Jum"), 690000},
                     {QStringLiteral("Sab"), 880000},
                     {QStringLiteral("Min"), 735000}});
    // The chart passes a double; the cast drops any fraction before the amount is formatted.
    week->setFormatValue([](double v) { return Money::format(qint64(v)); });
    box->addWidget(week);

    left->addWidget(section(QStringLiteral("30 titik pada 320 px: label tiap 4"), &box));
    auto *month = new BdLineChart;
    // The width is fixed because the title speaks of 30 points at 320 px with a label on every
    // fourth; a stretched chart would no longer show that case.
    month->setFixedWidth(320);
    QList<BdLinePoint> days;
    // The values come from arithmetic rather than a random source, so each run draws the same
    // curve. Day 1 gives 37 % 11 + 1 * 3 = 7 and day 7 gives 259 % 11 + 0 = 6; the result stays
    // between 0 and 28.
    for (int d = 1; d <= 30; ++d)
        days.append({QString::number(d), double((d * 37) % 11 + (d % 7) * 3)});
    month->setPoints(days);
    box->addWidget(month);

    left->addWidget(section(QStringLiteral("Satu titik, dan deret nol"), &box));
    auto *row = new QHBoxLayout;
    // A series of one point has no second point to draw a line to and no range to scale by, so it
    // gets a chart of its own.
    auto *single = new BdLineChart;
    single->setObjectName(QStringLiteral("singleChart"));
    single->setPoints({{QStringLiteral("Hari ini"), 125000}});
    single->setFormatValue([](double v) { return Money::format(qint64(v)); });
    auto *zeros = new BdLineChart;
    // Three zeros and a negative value leave no positive maximum to scale by.
    zeros->setPoints({{QStringLiteral("A"), 0},
                      {QStringLiteral("B"), 0},
                      {QStringLiteral("C"), 0},
                      {QStringLiteral("D"), -5}});
    row->addWidget(single);
    row->addWidget(zeros);
    box->addLayout(row);
    left->addStretch(1);

    right->addWidget(section(QStringLiteral("24 jam pada 360 px: label tiap 3"), &box));
    auto *hourly = new BdBarChart;
    hourly->setFixedWidth(360);
    QList<BdBar> hours;
    // Hours 0 to 6 stay at zero, like a shop that is closed, and the rest range from 2 to 18: hour
    // 7 gives 91 % 17 + 2 = 8. Labels are padded to two digits, 00 to 23.
    for (int h = 0; h < 24; ++h)
        hours.append({QStringLiteral("%1").arg(h, 2, 10, QLatin1Char('0')),
                      h < 7 ? 0.0 : double((h * 13) % 17 + 2)});
    hourly->setBars(hours);
    // The colour is read once, here, from the theme in force. That is why render() applies the
    // theme before it builds the page.
    hourly->setHighlightColor(toColor(AppTheme::current().colors.tertiary));
    box->addWidget(hourly);

    right->addWidget(section(QStringLiteral("Per hari, dan semua nol"), &box));
    auto *bars = new QHBoxLayout;
    auto *weekBars = new BdBarChart;
    weekBars->setBars({{QStringLiteral("Sen"), 12},
                       {QStringLiteral("Sel"), 30},
                       {QStringLiteral("Rab"), 18},
                       {QStringLiteral("Kam"), 25},
                       {QStringLiteral("Jum"), 9}});
    auto *zeroBars = new BdBarChart;
    // Two zeros and a negative bar, again without a positive maximum.
    zeroBars->setBars(
        {{QStringLiteral("Sen"), 0}, {QStringLiteral("Sel"), 0}, {QStringLiteral("Rab"), -3}});
    bars->addWidget(weekBars);
    bars->addWidget(zeroBars);
    box->addLayout(bars);

    right->addWidget(section(QStringLiteral("Donat: tiga bagian, satu bagian, kosong"), &box));
    auto *donuts = new QHBoxLayout;
    // Builds one donut with the total and its caption stacked in the middle. The total is a
    // ready-made text, not a sum of the slices, so the two have to be kept in step by hand.
    const auto donut = [](QList<BdDonutSlice> slices, const QString &total) {
        auto *chart = new BdDonutChart;
        chart->setSlices(slices);
        auto *center = new QWidget;
        auto *text = new QVBoxLayout(center);
        text->setContentsMargins(0, 0, 0, 0);
        text->setSpacing(0);
        auto *value = new QLabel(total);
        AppTheme::setTextRole(value, AppTextRole::TitleSmall);
        value->setAlignment(Qt::AlignCenter);
        auto *label = caption(QStringLiteral("Total"));
        label->setAlignment(Qt::AlignCenter);
        text->addWidget(value);
        text->addWidget(label);
        chart->setCenter(center);
        return chart;
    };
    // The usual case: the shares add up to 100, so the first slice takes 60 percent of the ring.
    donuts->addWidget(
        donut({{60, QColor(0xFF1DC0B6)}, {25, QColor(0xFFF1C015)}, {15, QColor(0xFF2F80ED)}},
              QStringLiteral("Rp1,2jt")));
    // The only slice with a value sits between two zero slices, so it makes up the whole ring
    // while its neighbours have no extent.
    donuts->addWidget(
        donut({{0, QColor(0xFF1DC0B6)}, {40, QColor(0xFFF1C015)}, {0, QColor(0xFF2F80ED)}},
              QStringLiteral("Rp40rb")));
    // The slices add up to zero, so there is no total to divide the ring by.
    donuts->addWidget(donut({{0, QColor(0xFF1DC0B6)}}, QStringLiteral("Rp0")));
    donuts->addStretch(1);
    box->addLayout(donuts);
    right->addStretch(1);
    window->resize(1200, 820);
    return window;
}

// Builds the page of async views, empty states, cards, placeholders, top bar actions, logos and
// images. The container goes to the product images and has to outlive the returned window;
// render() declares it ahead of the page for that reason.
QWidget *states(ProviderContainer &container)
{
    QHBoxLayout *columns = nullptr;
    QWidget *window = page(&columns);
    auto *left = new QVBoxLayout;
    auto *right = new QVBoxLayout;
    columns->addLayout(left, 1);
    columns->addLayout(right, 1);

    QVBoxLayout *box = nullptr;
    left->addWidget(section(QStringLiteral("Tampilan async: memuat, galat, data"), &box));
    auto *row = new QHBoxLayout;
    auto *loading = new BdAsyncView(new QLabel);
    loading->setValue(AsyncValue<int>::loading(), [](int) {});
    auto *failed = new BdAsyncView(new QLabel);
    failed->setOnRetry([] {});
    // An error made by hand stands in for a failed load, so the picture needs no server.
    failed->setValue(AsyncValue<int>::failure(std::make_exception_ptr(
                         std::runtime_error("Tidak dapat terhubung ke server"))),
                     [](int) {});
    auto *dataLabel = new QLabel;
    auto *data = new BdAsyncView(dataLabel);
    // A value with a reload under way, as opposed to the first view, which has no value yet. The
    // callback turns 42 into the text "Data: 42".
    data->setValue(AsyncValue<int>::data(42).reloading(),
                   [dataLabel](int v) { dataLabel->setText(QStringLiteral("Data: %1").arg(v)); });
    // The failed view has stretch 2 against 1 and 1, so it gets half of the row. The shared height
    // keeps the three comparable.
    for (BdAsyncView *view : {loading, failed, data}) {
        view->setFixedHeight(240);
        row->addWidget(view, view == failed ? 2 : 1);
    }
    box->addLayout(row);

    left->addWidget(section(QStringLiteral("Keadaan kosong"), &box));
    auto *empties = new QHBoxLayout;
    auto *empty = new BdEmptyState(BdGlyphs::icon(BdGlyphs::inventoryBox),
                                   QStringLiteral("Belum ada produk"));
    empty->setMessage(QStringLiteral("Produk yang Anda tambahkan akan muncul di sini."));
    empty->setAction(QStringLiteral("Tambah produk"), [] {});
    auto *branch = new AssignedBranchEmptyState;
    branch->setFixedHeight(260);
    empties->addWidget(empty);
    empties->addWidget(branch);
    box->addLayout(empties);

    left->addWidget(section(QStringLiteral("Kartu"), &box));
    auto *cards = new QHBoxLayout;
    auto *plain = new BdCard;
    plain->setChild(caption(QStringLiteral("Kartu biasa, jarak 16")));
    auto *compact = new BdCard;
    compact->setPadding(12);
    // The empty handler is enough to make this card one that can be tapped, unlike the plain card
    // beside it.
    compact->setOnTap([] {});
    compact->setChild(caption(QStringLiteral("Kartu ringkas yang bisa ditekan, jarak 12")));
    cards->addWidget(plain);
    cards->addWidget(compact);
    box->addLayout(cards);
    left->addStretch(1);

    right->addWidget(section(QStringLiteral("Memuat dan kerangka"), &box));
    auto *marks = new QHBoxLayout;
    marks->addWidget(new BdLoading);
    marks->addWidget(new BdLoading(12, 5));
    marks->addStretch(1);
    box->addLayout(marks);
    auto *skeletonRow = new QHBoxLayout;
    skeletonRow->addWidget(new BdSkeleton(48, 48));
    auto *lines = new QVBoxLayout;
    lines->addWidget(new BdSkeleton(BdSkeleton::unbounded, 14));
    lines->addWidget(new BdSkeleton(180, 12));
    skeletonRow->addLayout(lines, 1);
    box->addLayout(skeletonRow);

    right->addWidget(section(QStringLiteral("Aksi bilah atas"), &box));
    auto *bar = new QHBoxLayout;
    // Three forms of the same control: one that can be pressed with a badge of 3, the same one
    // while busy, and one without a press handler whose label is far too long.
    auto *sync = new BdTopBarAction(BdGlyphs::icon(BdGlyphs::refresh), QStringLiteral("Sinkron"));
    sync->setOnPressed([] {});
    sync->setBadgeCount(3);
    auto *busy = new BdTopBarAction(BdGlyphs::icon(BdGlyphs::refresh), QStringLiteral("Sinkron"));
    busy->setOnPressed([] {});
    busy->setBadgeCount(3);
    busy->setBusy(true);
    auto *off = new BdTopBarAction(BdGlyphs::icon(BdGlyphs::store),
                                   QStringLiteral("Cabang Utama dengan nama yang panjang sekali"));
    bar->addWidget(sync);
    bar->addWidget(busy);
    bar->addWidget(off);
    bar->addStretch(1);
    box->addLayout(bar);

    right->addWidget(section(QStringLiteral("Logo dan merek kata"), &box));
    auto *logos = new QHBoxLayout;
    // Marks of 28, 44 and 96 px differ in height; aligning them at the bottom puts them and the
    // wordmark on one line.
    logos->addWidget(new BdLogo(28), 0, Qt::AlignBottom);
    logos->addWidget(new BdLogo(44), 0, Qt::AlignBottom);
    logos->addWidget(new BdLogo(96), 0, Qt::AlignBottom);
    logos->addWidget(new BdWordmark, 0, Qt::AlignBottom);
    logos->addStretch(1);
    box->addLayout(logos);

    right->addWidget(section(QStringLiteral("Gambar produk, ikon barcode, pemindai"), &box));
    auto *images = new QHBoxLayout;
    QImage picture(64, 40, QImage::Format_ARGB32);
    {
        // The inner block ends the painter's life before the picture is encoded. The left 32 of 64
        // px get another colour and the picture is wider than tall, so cropping or stretching
        // shows in the result.
        picture.fill(QColor(0xFF8E7CFF));
        QPainter p(&picture);
        p.fillRect(0, 0, 32, 40, QColor(0xFFF1C015));
    }
    // The picture is encoded in memory as PNG and then as plain base64 text, without a data
    // prefix, which is the form given to setImage() below. No image file is needed on disk.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    const QString base64 = QString::fromLatin1(png.toBase64());
    // Names without a picture: two words, one word in lower case, three words, and only blanks,
    // which leaves no letter to show.
    for (const QString &name : {QStringLiteral("Nasi Goreng"), QStringLiteral("kopi"),
                                QStringLiteral("Es Teh Manis"), QStringLiteral("   ")}) {
        auto *image = new BdProductImage(container);
        image->setName(name);
        images->addWidget(image);
    }
    auto *withPicture = new BdProductImage(container);
    withPicture->setName(QStringLiteral("Roti"));
    withPicture->setImage(base64);
    images->addWidget(withPicture);
    auto *logo = new BdProductImage(container);
    logo->setSize(110);
    logo->setName(QStringLiteral("Bisnis"));
    images->addWidget(logo);
    // In the fill form the size comes from the widget, not from setSize(), so a fixed 140 by 96
    // shows the image area when it isn't square.
    auto *filled = new BdProductImage(container);
    filled->setFill(true);
    filled->setName(QStringLiteral("Ayam Bakar"));
    filled->setFixedSize(140, 96);
    images->addWidget(filled);
    auto *barcode = new BarcodeIcon;
    barcode->setColor(toColor(AppTheme::current().colors.onSurface));
    images->addWidget(barcode);
    images->addStretch(1);
    box->addLayout(images);
    auto *scanner = new BdScannerView;
    scanner->setFixedHeight(260);
    box->addWidget(scanner);
    right->addStretch(1);
    window->resize(1280, 1000);
    return window;
}

// Paints a customer row: name, phone and an action mark.
class CustomerDelegate final : public BdTableRowDelegate
{
public:
    using BdTableRowDelegate::BdTableRowDelegate;

protected:
    // The column numbers follow the order of customerColumns in lists(): name, phone, action. A
    // column added there falls into the default branch and gets a chevron until it has a case of
    // its own.
    void paintCell(QPainter *painter, const QRect &cell, const QModelIndex &index,
                   int column) const override
    {
        switch (column) {
        case 0:
            paintText(painter, cell, index.data().toString());
            break;
        case 1:
            // The phone number is made from the row, so row 0 shows 0812-4400 and row 7 shows
            // 0812-4407; the model holds names only.
            paintText(painter, cell, QStringLiteral("0812-%1").arg(4400 + index.row()),
                      Qt::AlignLeft, true);
            break;
        default:
            // A box of 20 by 20 px around the centre of the cell, whatever the cell's size.
            BdGlyphs::chevronRight(*painter,
                                   QRectF(cell.center().x() - 10, cell.center().y() - 10, 20, 20),
                                   toColor(AppTheme::current().colors.onSurfaceVariant));
        }
    }
};

// Two thousand customers, one page at a time.
class GalleryCustomers final : public PagedAsyncNotifier<QString>
{
protected:
    // Answers at once with a finished future, so no thread or delay is involved. The end is cut at
    // 2000: a limit of 50 at offset 1980 gives the 20 names from 1981 to 2000, and offset 2000
    // gives an empty list.
    QFuture<QList<QString>> fetchPage(int limit, int offset) override
    {
        QList<QString> rows;
        for (int i = offset; i < std::min(offset + limit, 2000); ++i)
            rows << QStringLiteral("Pelanggan nomor %1").arg(i + 1);
        return QtFuture::makeReadyFuture(rows);
    }
};

// Paints a product cell of a grid: a fallback tile and the name.
class ProductCellDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        const AppTheme &theme = AppTheme::current();
        // The painter is shared with the other cells of the view, so pen, brush, font and render
        // hint are put back at the end.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(toColor(theme.colors.outline), 1));
        painter->setBrush(toColor(theme.colors.surface));
        // A pen 1 px wide is centred on its path. Moving the path in by half a pixel puts the
        // outline on whole pixels inside the cell, so it is sharp and not cut off.
        painter->drawRoundedRect(QRectF(option.rect).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
        // Stays clear of the 1 px outline and leaves a strip at the bottom for the name. In a cell
        // 150 px high the tile is 150 - 1 - 28 = 121 px high.
        const QRect tile = option.rect.adjusted(1, 1, -1, -28);
        BdProductImage::paintFallback(*painter, tile, index.data().toString(), true, 48);
        painter->setPen(toColor(theme.colors.onSurface));
        painter->setFont(theme.text.labelMedium.font());
        painter->drawText(option.rect.adjusted(8, 0, -8, -6), Qt::AlignLeft | Qt::AlignBottom,
                          index.data().toString());
        painter->restore();
    }
};

// Builds the page of tables, a paged list, a product grid and a sectioned menu. Models and
// delegates get the window as their parent, so they live as long as the views that draw from them
// and go when the page is deleted.
QWidget *lists()
{
    QHBoxLayout *columns = nullptr;
    QWidget *window = page(&columns);
    auto *left = new QVBoxLayout;
    auto *right = new QVBoxLayout;
    columns->addLayout(left, 1);
    columns->addLayout(right, 1);

    // The same columns go to the empty table, to the delegate that paints the rows and to the
    // shell around the list. Sharing them keeps header and painted cells lined up.
    const QList<BdColumn> customerColumns = {
        {QStringLiteral("Nama"), 5, {}, Qt::AlignLeft},
        {QStringLiteral("Telepon"), 4, {}, Qt::AlignLeft},
        {QStringLiteral("Aksi"), 1, 48, Qt::AlignHCenter},
    };
    left->addWidget(heading(QStringLiteral("Tabel ringkas dan tabel kosong")));
    auto *table = new BdTable({{QStringLiteral("Keterangan"), 4, {}, Qt::AlignLeft},
                               {QStringLiteral("Tanggal"), 3, {}, Qt::AlignLeft},
                               {QStringLiteral("Jumlah"), 1, 120, Qt::AlignRight}});
    table->setShrinkWrap(true);
    table->setOnRowTap([](int) {});
    // Makes the widgets of one row, in column order. Row 0 reads SO-240817001, 10.05 and 125000;
    // row 3 reads SO-240817004, 13.05 and 500000. The texts allow for one digit only, so from row
    // 9 on the order number would grow longer.
    table->setRows(4, [](int row) {
        auto *what = new QLabel(QStringLiteral("Penjualan SO-24081700%1").arg(row + 1));
        auto *when = new QLabel(QStringLiteral("17/08/24 1%1.05").arg(row));
        AppTheme::setTextTone(when, AppTextTone::Muted);
        auto *amount = new QLabel(Money::format(qint64(125000) * (row + 1)));
        amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return QList<QWidget *>{what, when, amount};
    });
    left->addWidget(table);
    auto *empty = new BdTable(customerColumns);
    empty->setShrinkWrap(true);
    auto *none = new BdEmptyState(BdGlyphs::icon(BdGlyphs::inventoryBox),
                                  QStringLiteral("Belum ada pelanggan"));
    none->setIconSize(40);
    empty->setEmpty(none);
    // With a count of zero there is no row to build, so an empty builder will do.
    empty->setRows(0, {});
    left->addWidget(empty);

    left->addWidget(heading(QStringLiteral("Daftar berhalaman dalam rangka tabel")));
    // Only the display role has a value. CustomerDelegate reads index.data(), whose default is
    // that same role.
    auto *model = new PagedListModel<QString>(
        [](const QString &name, int role) {
            return role == Qt::DisplayRole ? QVariant(name) : QVariant();
        },
        window);
    auto customers = std::make_shared<GalleryCustomers>();
    // The model follows the notifier before the first page is asked for, so it is already
    // listening when the rows arrive.
    model->follow(customers);
    customers->reload();
    auto *delegate = new CustomerDelegate(customerColumns, window);
    delegate->setTappable(true);
    auto *list = new BdInfiniteList;
    // render() finds the list by this name to scroll it; after a rename it would skip the
    // scrolling without a word.
    list->setObjectName(QStringLiteral("customerList"));
    list->setRows(model, delegate);
    list->setSeparators(true);
    auto *shell = new BdTableShell(customerColumns, list);
    shell->setHeaderPadding(QMargins(16, 12, 16, 12));
    // The limited height makes the list scroll inside its frame, which the further pages in
    // render() depend on.
    shell->setFixedHeight(330);
    left->addWidget(shell);
    left->addStretch(1);

    right->addWidget(heading(QStringLiteral("Kisi produk dengan catatan kaki")));
    auto *products = new QStringListModel(window);
    products->setStringList({QStringLiteral("Nasi Goreng"), QStringLiteral("Kopi Susu"),
                             QStringLiteral("Es Teh"), QStringLiteral("Roti Bakar"),
                             QStringLiteral("Mie Ayam"), QStringLiteral("Air Mineral"),
                             QStringLiteral("Sate")});
    auto *grid = new BdInfiniteList;
    grid->setRows(products, new ProductCellDelegate(window));
    grid->setGrid(BdGridLayout{160, 150, 12});
    // The string list is complete from the start, so there is no further page to ask for.
    grid->setPaging(false, false);
    auto *footer = caption(QStringLiteral("Semua produk sudah dimuat"));
    footer->setAlignment(Qt::AlignCenter);
    grid->setFooter(footer);
    grid->setFixedHeight(420);
    right->addWidget(grid);

    right->addWidget(heading(QStringLiteral("Menu bersekat (kartu di jendela lebar)")));
    auto *menu = new BdMenuView;
    menu->setShrinkWrap(true);
    // The fields are given by position: icon, title, subtitle, tap handler, badge text and a
    // builder for a trailing widget. An empty {} keeps the place of one left out, as with the
    // subtitle of the second entry. The three entries show a subtitle, a badge and a trailing
    // widget in turn.
    BdMenuEntry products1{BdGlyphs::icon(BdGlyphs::inventoryBox),
                          QStringLiteral("Produk"),
                          QStringLiteral("Kelola produk, varian dan harga"),
                          [] {},
                          {},
                          {}};
    BdMenuEntry tables{BdGlyphs::icon(BdGlyphs::store),
                       QStringLiteral("Meja"),
                       {},
                       [] {},
                       QStringLiteral("Baru"),
                       {}};
    BdMenuEntry language{BdGlyphs::icon(BdGlyphs::refresh),
                         QStringLiteral("Bahasa"),
                         QStringLiteral("Indonesia"),
                         [] {},
                         {},
                         [] { return caption(QStringLiteral("ID")); }};
    menu->setSections(
        {{QStringLiteral("Toko"), {products1, tables}}, {QStringLiteral("Aplikasi"), {language}}});
    right->addWidget(menu);
    right->addStretch(1);
    window->resize(1200, 1000);
    return window;
}

// Shows the menu alone in a window 900 px wide. Without margins and without shrink wrap, the menu
// gets the whole window, unlike the one in lists().
QWidget *tabletMenu()
{
    auto *window = new QWidget;
    window->setAttribute(Qt::WA_StyledBackground);
    window->setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *menu = new BdMenuView;
    QList<BdMenuEntry> entries;
    const QStringList labels = {QStringLiteral("Produk"),   QStringLiteral("Kategori"),
                                QStringLiteral("Satuan"),   QStringLiteral("Stok"),
                                QStringLiteral("Produksi"), QStringLiteral("Pembelian")};
    for (int i = 0; i < labels.size(); ++i) {
        // Even entries get the box icon and odd ones the store icon; only entry 1, Kategori, has a
        // badge. The long subtitle is there to show wrapping and cutting.
        BdMenuEntry e{BdGlyphs::icon(i % 2 ? BdGlyphs::store : BdGlyphs::inventoryBox),
                      labels[i],
                      QStringLiteral("Keterangan singkat menu %1 yang bisa dua baris "
                                     "dan dipotong bila lebih panjang lagi")
                          .arg(labels[i].toLower()),
                      [] {},
                      i == 1 ? QStringLiteral("Pro") : QString(),
                      {}};
        entries.append(e);
    }
    // Splits the six entries three and three: Produk to Satuan, then Stok to Pembelian.
    menu->setSections({{QStringLiteral("Katalog"), entries.mid(0, 3)},
                       {QStringLiteral("Operasional"), entries.mid(3)}});
    layout->addWidget(menu);
    window->resize(900, 700);
    return window;
}

// Builds, shows and saves four pages in one theme; the suffix keeps the files of the two themes
// apart, as in views_charts_light.png. Returns false if any save failed.
bool render(const AppTheme &theme, const QString &folder, const QString &suffix)
{
    // Has to come before the pages are built, since some of them read colours from the current
    // theme while being built.
    theme.apply();
    // Declared before the pages, so it is destroyed after the product images that were given it.
    ProviderContainer container;
    bool ok = true;

    std::unique_ptr<QWidget> chartPage(charts());
    chartPage->show();
    settle(900);
    // Selects a point, as the card's title says. Seven points leave six gaps, so if they are
    // spread evenly, five sixths of the width falls near the sixth, Sab; at 600 px that is x =
    // 500. If the chart isn't found, the page is saved without a selection.
    if (auto *week = chartPage->findChild<BdLineChart *>(QStringLiteral("weekChart")))
        QTest::mouseClick(week, Qt::LeftButton, {}, QPoint(week->width() * 5 / 6, 60));
    // The click lands in the corner, away from the middle, to show how a chart with a single point
    // answers.
    if (auto *single = chartPage->findChild<BdLineChart *>(QStringLiteral("singleChart")))
        QTest::mouseClick(single, Qt::LeftButton, {}, QPoint(10, 10));
    // Handles the repaints the clicks have asked for, so that the picture shows the selection.
    QApplication::processEvents();
    // With &= the save on the right always runs, so one failure doesn't keep the later pages from
    // being written.
    ok &= Gallery::save(*chartPage, QStringLiteral("%1/views_charts_%2.png").arg(folder, suffix));

    std::unique_ptr<QWidget> statePage(states(container));
    statePage->show();
    settle(300);
    ok &= Gallery::save(*statePage, QStringLiteral("%1/views_states_%2.png").arg(folder, suffix));

    std::unique_ptr<QWidget> listPage(lists());
    listPage->show();
    settle(300);
    if (auto *list = listPage->findChild<BdInfiniteList *>(QStringLiteral("customerList"))) {
        // Laying out now brings the scroll range up to date; without it the first jump to the
        // bottom could go by an older, shorter range.
        list->doItemsLayout();
        for (int page = 0; page < 3; ++page) { // three further pages as the user scrolls
            list->scrollToBottom();
            settle(100);
            // The rows that came in during the wait are laid out here, so the next jump goes to
            // the new bottom and not the previous one.
            list->doItemsLayout();
        }
    }
    ok &= Gallery::save(*listPage, QStringLiteral("%1/views_lists_%2.png").arg(folder, suffix));

    std::unique_ptr<QWidget> menuPage(tabletMenu());
    menuPage->show();
    settle(200);
    ok &=
        Gallery::save(*menuPage, QStringLiteral("%1/views_menu_tablet_%2.png").arg(folder, suffix));
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString folder = Gallery::outputFolder(argc, argv);
    bool ok = render(AppTheme::light(), folder, QStringLiteral("light"));
    // The light pages are already deleted when the dark theme is applied, because render() owns
    // them. The exit code is 1 if either theme failed.
    ok &= render(AppTheme::dark(), folder, QStringLiteral("dark"));
    return ok ? 0 : 1;
}
