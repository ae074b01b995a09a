#pragma once

#include <QIcon>
#include <QString>
#include <QWidget>

class QLabel;
class QVBoxLayout;

// The parts a settings detail page is made of, in their plain form until the settings pages
// bring their own: a scrolling column, a titled card and a heading with a line under it.

// A scrolling column of sections, 16 apart, at most 720 wide and centred.
class SettingsDetailBody final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingsDetailBody)

public:
    explicit SettingsDetailBody(int bottomPadding = 32, QWidget *parent = nullptr);
    void addSection(QWidget *section, int stretch = 0);

private:
    QVBoxLayout *m_column = nullptr;
};

// A card with an icon, a title and a description above its content.
class SettingsSectionCard final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingsSectionCard)

public:
    SettingsSectionCard(const QIcon &icon, const QString &title, const QString &description,
                        QWidget *parent = nullptr);
    void addContent(QWidget *content);

private:
    QVBoxLayout *m_column = nullptr;
};

// A section title with a muted line under it.
class SettingsSectionHeading final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingsSectionHeading)

public:
    explicit SettingsSectionHeading(const QString &title, QWidget *parent = nullptr);
    void setLine(const QString &line);
    [[nodiscard]] QLabel *lineLabel() const { return m_line; }

private:
    QLabel *m_line = nullptr;
};
