#pragma once

#include <QWidget>

// The router's own page for a location that matches no route (or a route start-up gave no
// page): "Halaman tidak ditemukan" over the location.
class RouteNotFoundPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RouteNotFoundPage)

public:
    explicit RouteNotFoundPage(const QString &location, QWidget *parent = nullptr);

    [[nodiscard]] QString location() const { return m_location; }

private:
    QString m_location;
};
