#pragma once

#include <QIcon>
#include <QList>
#include <QScrollArea>
#include <QString>
#include <QWidget>

class QLabel;
class QVBoxLayout;

// The scrolling body of a settings page: a column at most 720 wide, centred, with 16 at the
// sides and top and the given space below the last child. Page background on tablets, surface
// colour on phones.
class SettingsDetailBody final : public QScrollArea
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingsDetailBody)

public:
    static constexpr int maxColumnWidth = 720;
    static constexpr int sideMargin = 16;
    static constexpr int defaultBottomSpace = 32;
    static constexpr int floatingButtonSpace = 112;

    explicit SettingsDetailBody(QList<QWidget *> children, int bottomSpace = defaultBottomSpace,
                                QWidget *parent = nullptr);

    // The column's width for a body of the given width.
    [[nodiscard]] static int columnWidth(int bodyWidth);
    [[nodiscard]] QWidget *column() const { return m_column; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void applyBackground();

    QWidget *m_column = nullptr;
};

// One titled section of a settings page: icon badge, title and description, a divider, the
// child.
class SettingsSectionCard final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingsSectionCard)

public:
    SettingsSectionCard(const QIcon &icon, const QString &title, const QString &description,
                        QWidget *child, QWidget *parent = nullptr);
};

// A heading between sections: the title upper-cased over a muted description.
class SettingsSectionHeading final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingsSectionHeading)

public:
    SettingsSectionHeading(const QString &title, const QString &description,
                           QWidget *parent = nullptr);

    // For a page whose description follows its state (the active branch, say).
    void setDescription(const QString &description);
    [[nodiscard]] QLabel *descriptionLabel() const { return m_description; }

private:
    QLabel *m_description = nullptr;
};
