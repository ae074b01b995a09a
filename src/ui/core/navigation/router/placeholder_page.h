#pragma once

#include <QWidget>

// Stands for a route whose page is not built yet: its title on the surface.
class PlaceholderPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PlaceholderPage)

public:
    PlaceholderPage(const QString &title, const QString &detail, QWidget *parent = nullptr);

    [[nodiscard]] QString title() const { return m_title; }

private:
    QString m_title;
};
