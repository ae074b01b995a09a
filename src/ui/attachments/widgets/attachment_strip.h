#pragma once

#include "application/attachments/attachment_providers.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QWidget>

class ProviderContainer;
class QHBoxLayout;
class QLabel;
class QVariantAnimation;
enum class ImageSource;

// A photo of the strip, 88 by 88: the picture cropped to fill, or a broken-image sign when its
// file cannot be read; a small close button in its corner asks to remove it.
class AttachmentThumbnail final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AttachmentThumbnail)

public:
    static constexpr int side = 88;

    AttachmentThumbnail(const QString &path, QWidget *parent = nullptr);

    // Known once the file has been read; true when it could not be.
    [[nodiscard]] bool isLoaded() const { return m_loaded; }
    [[nodiscard]] bool isBroken() const { return m_loaded && m_image.isNull(); }
    [[nodiscard]] QWidget *removeButton() const { return m_remove; }

Q_SIGNALS:
    void tapped();
    void removeRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QImage m_image;
    bool m_loaded = false;
    QWidget *m_remove = nullptr;
};

// The last tile of the strip: an outlined square that opens the source sheet, or a spinner
// that ignores taps while a photo is being picked and stored.
class AttachmentAddTile final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AttachmentAddTile)

public:
    explicit AttachmentAddTile(QWidget *parent = nullptr);

    void setBusy(bool busy);
    [[nodiscard]] bool isBusy() const { return m_busy; }

Q_SIGNALS:
    void tapped();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool m_busy = false;
    double m_angle = 0;
    QVariantAnimation *m_spin = nullptr;
    QWidget *m_content = nullptr;
};

// The photos of one order on its detail page: a titled row of thumbnails and the add tile.
// Every read and write goes through the order's local id, whatever id it is given.
class AttachmentStrip final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AttachmentStrip)

public:
    AttachmentStrip(ProviderContainer &container, const QString &orderId,
                    QWidget *parent = nullptr);

    [[nodiscard]] QString title() const;
    [[nodiscard]] bool isBusy() const { return m_busy; }
    [[nodiscard]] AttachmentAddTile *addTile() const { return m_addTile; }
    [[nodiscard]] QList<AttachmentThumbnail *> thumbnails() const { return m_thumbnails; }

    // The sheet that asks for the camera or the gallery.
    void openSourceSheet();
    // Picks one photo from the source and stores it; nothing while one is being stored.
    void addFrom(ImageSource source);
    // Asks, then removes the photo at that place in the strip.
    void removeAt(int index);
    // Shows the photos full screen, starting at that place.
    void openViewer(int index);

private:
    void display(const QList<OrderAttachmentView> &views);
    void sweepOnce();
    void setBusy(bool busy);

    ProviderContainer &m_container;
    QString m_orderId;
    QList<OrderAttachmentView> m_views;
    bool m_busy = false;
    QLabel *m_title = nullptr;
    QHBoxLayout *m_row = nullptr;
    QList<AttachmentThumbnail *> m_thumbnails;
    AttachmentAddTile *m_addTile = nullptr;
};
