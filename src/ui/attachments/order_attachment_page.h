#pragma once

#include <QString>
#include <QWidget>

class BdRadioGroup;
class BdSwitchTile;
class ProviderContainer;
class QLabel;
struct RoutePageContext;

// The order photo module's settings: its switch, the most photos per order, the size photos are
// picked at, and the room the photo files take on this device.
class OrderAttachmentPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OrderAttachmentPage)

public:
    static constexpr const char *route = "/settingsAttachmentsPage";
    static const QString title;

    explicit OrderAttachmentPage(ProviderContainer &container, QWidget *parent = nullptr);

    // The page in the navigation shell, under its title.
    [[nodiscard]] static QWidget *shellPage(const RoutePageContext &context, QWidget *parent);
    // 1023 B, 2 KB, 1.0 MB: bytes below a kibibyte, whole kibibytes below a mebibyte, then
    // mebibytes with one decimal; halves round up.
    [[nodiscard]] static QString usedSizeText(qint64 bytes);

    [[nodiscard]] BdSwitchTile *moduleSwitch() const { return m_switch; }
    [[nodiscard]] BdRadioGroup *countGroup() const { return m_count; }
    [[nodiscard]] BdRadioGroup *sizeGroup() const { return m_size; }
    [[nodiscard]] QLabel *usedLabel() const { return m_used; }

private:
    void store(bool count, int value);

    ProviderContainer &m_container;
    BdSwitchTile *m_switch = nullptr;
    BdRadioGroup *m_count = nullptr;
    BdRadioGroup *m_size = nullptr;
    QLabel *m_used = nullptr;
};
