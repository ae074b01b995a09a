/*
 * Shows an order's photos in a scrolling row and lets the user add, view and remove them. The
 * strip listens to the order's attachment provider, and each new list goes to display(), which
 * rebuilds the thumbnails in front of the add tile. Adding runs from the tile through the source
 * sheet to addFrom(), and removing from a thumbnail through a confirmation; both change the stored
 * data through use cases and leave the row to the listener. A busy flag, mirrored in the add tile,
 * keeps a second photo from being added meanwhile.
 */
#include "ui/attachments/widgets/attachment_strip.h"

#include "ui/core/navigation/pushed_page.h"
#include "ui/core/theme/app_theme.h"
#include "foundation/utils/run_async.h"
#include "ui/core/widgets/bd_bottom_sheet.h"
#include "ui/core/widgets/bd_confirm.h"
#include "ui/core/widgets/bd_icons.h"
#include "ui/core/widgets/bd_list_tile.h"
#include "ui/core/widgets/bd_snackbar.h"
#include "ui/core/widgets/bd_use_case.h"
#include "application/attachments/attachment_actions.h"
#include "ui/attachments/widgets/attachment_viewer_page.h"
#include "application/services/image_picker/image_picker.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVariantAnimation>
#include <QVBoxLayout>

namespace {

// Glyphs of the icon font that only the strip uses.
constexpr BdIcon addPhotoGlyph = BdIcon(0xe439);
constexpr BdIcon brokenImageGlyph = BdIcon(0xe3ad);
constexpr BdIcon cameraGlyph = BdIcon(0xe412);
constexpr BdIcon libraryGlyph = BdIcon(0xe413);
constexpr int itemGap = 8;
constexpr int spinnerSide = 20;
// Pictures are read at twice the tile's side, sharp on dense screens.
constexpr int thumbnailPixels = 2 * AttachmentThumbnail::side;
// Handed to the picker together with the source.
constexpr int pickQuality = 80;

// The picture of a file cropped to fill a square, or a null image when it cannot be read.
// The small dark round button in a thumbnail's corner.
class CornerCloseButton final : public QAbstractButton
{
public:
    // As a child button it takes its own clicks, so pressing it does not also count as a tap on
    // the thumbnail beneath.
    explicit CornerCloseButton(QWidget *parent)
        : QAbstractButton(parent)
    {
        setFixedSize(22, 22);
        setCursor(Qt::PointingHandCursor);
        setToolTip(QStringLiteral("Hapus lampiran"));
        setObjectName(QStringLiteral("attachmentRemove"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // The disc darkens while pressed, from alpha 150 to 200.
        painter.setBrush(QColor(0, 0, 0, isDown() ? 200 : 150));
        painter.drawEllipse(rect());
        BdIcons::paint(painter, QRectF(rect()).adjusted(4, 4, -4, -4), BdIcon::Close, Qt::white);
    }
};

} // namespace

// The file is read in the background, so the tile appears at once and gets its picture later. The
// path is fixed for the tile's life; another photo needs a new tile.
AttachmentThumbnail::AttachmentThumbnail(const QString &path, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("attachmentThumbnail"));
    setFixedSize(side, side);
    setCursor(Qt::PointingHandCursor);
    auto *remove = new CornerCloseButton(this);
    connect(remove, &QAbstractButton::clicked, this, &AttachmentThumbnail::removeRequested);
    m_remove = remove;
    whenFinished(AttachmentActions::readImage(path, thumbnailPixels), this,
                 [this](const QFuture<QImage> &done) {
                     // A future can finish without a result, and asking it for one would then be
                     // invalid. The null image used instead, together with m_loaded, marks the
                     // photo as broken.
                     m_image = done.resultCount() ? done.result() : QImage();
                     m_loaded = true;
                     update();
                 });
}

void AttachmentThumbnail::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Keeps the button 4 pixels from the top and right edges: 88 - 22 - 4 puts it at x 62.
    m_remove->move(width() - m_remove->width() - 4, 4);
}

void AttachmentThumbnail::paintEvent(QPaintEvent *)
{
    const AppTheme &theme = AppTheme::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), AppTheme::radius, AppTheme::radius);
    // The clip rounds the corners of the picture as well as of the plain fill.
    painter.setClipPath(clip);
    if (!m_image.isNull()) {
        // This scales the whole image to the square and crops nothing, so the picture has to come
        // out of the reading step already square to keep its proportions.
        painter.drawImage(rect(), m_image);
        return;
    }
    painter.fillRect(rect(), toColor(theme.colors.surfaceContainerHighest));
    // Before the read has finished just the plain fill shows, so a slow file does not look like a
    // broken one.
    if (m_loaded) {
        const QRectF box(QPointF(0, 0), QSizeF(28, 28));
        BdIcons::paint(painter, box.translated(QRectF(rect()).center() - box.center()),
                       brokenImageGlyph, toColor(theme.colors.onSurfaceVariant));
    }
}

void AttachmentThumbnail::mouseReleaseEvent(QMouseEvent *event)
{
    // Letting go outside the tile cancels the tap.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT tapped();
}

AttachmentAddTile::AttachmentAddTile(QWidget *parent)
    : QWidget(parent)
    , m_spin(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("attachmentAddTile"));
    setFixedSize(AttachmentThumbnail::side, AttachmentThumbnail::side);
    setCursor(Qt::PointingHandCursor);
    // One full turn a second, repeated until stopped; each step stores the angle and asks for a
    // repaint.
    m_spin->setStartValue(0.0);
    m_spin->setEndValue(360.0);
    m_spin->setDuration(1000);
    m_spin->setLoopCount(-1);
    connect(m_spin, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_angle = value.toDouble();
        update();
    });
}

void AttachmentAddTile::setBusy(bool busy)
{
    // addFrom() sets the state and the use case's busy callback may report the same one again; a
    // repeat changes nothing.
    if (busy == m_busy)
        return;
    m_busy = busy;
    if (busy)
        m_spin->start();
    else
        m_spin->stop();
    setCursor(busy ? Qt::ArrowCursor : Qt::PointingHandCursor);
    update();
}

void AttachmentAddTile::paintEvent(QPaintEvent *)
{
    const AppTheme &theme = AppTheme::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(toColor(theme.colors.outline), AppTheme::outlineWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), AppTheme::radius,
                            AppTheme::radius);
    const QColor primary = toColor(theme.colors.primary);
    if (m_busy) {
        const QRectF box(QPointF(0, 0), QSizeF(spinnerSide, spinnerSide));
        const QRectF arc =
            box.translated(QRectF(rect()).center() - box.center()).adjusted(1.2, 1.2, -1.2, -1.2);
        painter.setPen(QPen(primary, 2.4, Qt::SolidLine, Qt::RoundCap));
        // Qt counts arc angles in sixteenths of a degree, counter-clockwise. The minus sign makes
        // the spinner turn clockwise, so 90 degrees starts at -1440, and 270 * 16 draws three
        // quarters of a circle.
        painter.drawArc(arc, int(-m_angle * 16), 270 * 16);
        return;
    }
    QFont font = painter.font();
    font.setPixelSize(12);
    const QFontMetrics metrics(font);
    const int iconSide = 24;
    // Icon, gap and text line are centred as one block. With a line height of 15 the block is 43
    // high and starts at (88 - 43) / 2 = 22.
    const int total = iconSide + 4 + metrics.height();
    const int top = (height() - total) / 2;
    BdIcons::paint(painter, QRectF((width() - iconSide) / 2.0, top, iconSide, iconSide),
                   addPhotoGlyph, primary);
    painter.setFont(font);
    painter.setPen(toColor(theme.colors.onSurface));
    painter.drawText(QRect(0, top + iconSide + 4, width(), metrics.height()), Qt::AlignCenter,
                     QStringLiteral("Tambah"));
}

void AttachmentAddTile::mouseReleaseEvent(QMouseEvent *event)
{
    // A busy tile still receives the mouse but sends no signal.
    if (!m_busy && event->button() == Qt::LeftButton
        && rect().contains(event->position().toPoint()))
        Q_EMIT tapped();
}

AttachmentStrip::AttachmentStrip(ProviderContainer &container, const QString &orderId,
                                 QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_orderId(orderId)
{
    setObjectName(QStringLiteral("attachmentStrip"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *head = new QHBoxLayout;
    head->setSpacing(8);
    auto *icon = new QLabel(this);
    icon->setPixmap(BdIcons::icon(BdIcon::AttachFile).pixmap(18, 18));
    head->addWidget(icon);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("attachmentStripTitle"));
    AppTheme::setTextRole(m_title, AppTextRole::TitleSmall);
    head->addWidget(m_title, 1);
    column->addLayout(head);

    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setWidgetResizable(true);
    // Room for the scroll bar is reserved from the start, so it does not cover the tiles when many
    // photos make it appear.
    scroll->setFixedHeight(AttachmentThumbnail::side
                           + scroll->horizontalScrollBar()->sizeHint().height());
    auto *row = new QWidget;
    m_row = new QHBoxLayout(row);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(itemGap);
    m_addTile = new AttachmentAddTile(row);
    connect(m_addTile, &AttachmentAddTile::tapped, this, [this] { openSourceSheet(); });
    // The add tile and the stretch stay for the strip's whole life. Thumbnails are inserted before
    // them, and the stretch keeps a short row to the left.
    m_row->addWidget(m_addTile, 0, Qt::AlignTop);
    m_row->addStretch(1);
    scroll->setWidget(row);
    // The strip lies on its card's surface.
    scroll->viewport()->setAutoFillBackground(false);
    // Has to come after setWidget(), which switches this property on for the widget it is given.
    row->setAutoFillBackground(false);
    column->addWidget(scroll);
    // Gives the strip its title and an empty row before the first data arrives.
    display({});

    container.listen<std::shared_ptr<FutureNotifier<QList<OrderAttachmentView>>>>(
        orderAttachmentViewsProvider(orderId), this,
        [this](const std::shared_ptr<FutureNotifier<QList<OrderAttachmentView>>> &notifier) {
            const auto &state = notifier->state();
            // Loading and failure both show as an empty strip.
            display(state.hasValue() && !state.hasError() ? state.value()
                                                          : QList<OrderAttachmentView>());
        },
        true);
    // Right after the strip is built, not inside the builder that builds it.
    QTimer::singleShot(0, this, [this] { sweepOnce(); });
}

QString AttachmentStrip::title() const
{
    return m_title->text();
}

void AttachmentStrip::display(const QList<OrderAttachmentView> &views)
{
    // The title is empty just before the first call, so that one goes through even though both
    // lists are empty. Later, an unchanged list keeps its thumbnails, and their files are not read
    // again.
    if (!m_title->text().isEmpty() && views == m_views)
        return;
    m_views = views;
    m_title->setText(views.isEmpty() ? QStringLiteral("Lampiran")
                                     : QStringLiteral("Lampiran (%1)").arg(views.size()));
    // Deleting a thumbnail also takes it out of the row layout, so the add tile is back at
    // position 0 before the new ones go in.
    qDeleteAll(m_thumbnails);
    m_thumbnails.clear();
    for (qsizetype i = 0; i < views.size(); ++i) {
        auto *thumbnail = new AttachmentThumbnail(views[i].path, m_addTile->parentWidget());
        // The index stays right for as long as the thumbnail lives, since a changed list replaces
        // all of them together with m_views.
        const int index = int(i);
        connect(thumbnail, &AttachmentThumbnail::tapped, this,
                [this, index] { openViewer(index); });
        connect(thumbnail, &AttachmentThumbnail::removeRequested, this,
                [this, index] { removeAt(index); });
        // Position i lies after the thumbnails placed so far and before the add tile.
        m_row->insertWidget(int(i), thumbnail, 0, Qt::AlignTop);
        m_thumbnails << thumbnail;
    }
}

void AttachmentStrip::sweepOnce()
{
    AttachmentActions::sweepOnce(m_container);
}

void AttachmentStrip::openSourceSheet()
{
    if (m_busy)
        return;
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("attachmentSourceSheet"));
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 8);
    column->setSpacing(0);
    // The helper's own captures by reference last just for this call; the tap handler inside runs
    // later and therefore copies what it needs.
    auto addRow = [&](BdIcon glyph, const QString &label, ImageSource source) {
        auto *tile = new BdListTile(BdIcons::icon(glyph), label, body);
        tile->setObjectName(source == ImageSource::Camera ? QStringLiteral("sourceCamera")
                                                          : QStringLiteral("sourceGallery"));
        // The strip may be gone by the time a row is tapped, for example when its page was closed,
        // so the handler holds it weakly.
        QPointer<AttachmentStrip> self(this);
        tile->setOnTap([self, tile, source] {
            if (auto *open = BdBottomSheet::shownOn(tile))
                open->dismiss();
            if (self)
                self->addFrom(source);
        });
        column->addWidget(tile);
    };
    addRow(cameraGlyph, QStringLiteral("Ambil Foto"), ImageSource::Camera);
    addRow(libraryGlyph, QStringLiteral("Pilih dari Galeri"), ImageSource::Gallery);
    (void)BdBottomSheet::open(this, body, 0.5);
}

void AttachmentStrip::setBusy(bool busy)
{
    // The flag guards the strip's own methods, and the tile's copy drives its spinner and its
    // refusal of taps.
    m_busy = busy;
    m_addTile->setBusy(busy);
}

void AttachmentStrip::addFrom(ImageSource source)
{
    // Checked again although openSourceSheet() did so, because this method is public and a photo
    // may have been started since the sheet opened.
    if (m_busy)
        return;
    // Set before the use case starts, so a second call is refused at once. Within the strip,
    // clearing it is left to the busy callback below.
    setBusy(true);
    bdRunUseCase(
        this, AttachmentActions::addPicked(m_container, m_orderId, source, pickQuality),
        BdOutcome<AttachmentActions::PickedPhoto>{
            .busy = [this](bool busy) { setBusy(busy); },
            .done =
                [this](const AttachmentActions::PickedPhoto &photo) {
                    // An added photo shows as the strip follows the stored rows.
                    if (photo.outcome == AttachmentActions::PickedPhoto::Outcome::LimitReached) {
                        // Reaching the limit is reported by the picker action as an outcome, not
                        // an error, so it needs its own message; other outcomes pass silently
                        // here.
                        BdSnackbar::info(this, QStringLiteral("Maksimum %1 lampiran per "
                                                              "transaksi. Hapus salah satu "
                                                              "dulu, atau ubah batasnya di "
                                                              "Pengaturan.")
                                                   .arg(photo.maxCount));
                    }
                },
            .describe = bdErrorCode});
}

void AttachmentStrip::removeAt(int index)
{
    if (index < 0 || index >= m_views.size())
        return;
    // The id is taken before the question is asked. The list may change while the dialog is open,
    // and the index could then point at another photo.
    const QString id = m_views[index].row.id;
    QPointer<AttachmentStrip> self(this);
    bdConfirm(this, QStringLiteral("Berkasnya akan dihapus permanen dari perangkat ini."),
              QStringLiteral("Hapus lampiran?"), [self, id](bool confirmed) {
                  // The answer comes later, so the strip may no longer exist; declining ends here
                  // too.
                  if (!confirmed || !self)
                      return;
                  bdRunUseCase(self, AttachmentActions::remove(self->m_container, id),
                               BdOutcome<void>{.describe = bdErrorCode});
              });
}

void AttachmentStrip::openViewer(int index)
{
    if (index < 0 || index >= m_views.size())
        return;
    // Built in the same order as the strip, so the index means the same photo in the viewer.
    QStringList paths;
    for (const OrderAttachmentView &view : m_views)
        paths << view.path;
    PushedPage::push(this, new AttachmentViewerPage(paths, index));
}
