#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class BdButton;
class ProviderContainer;
class QLabel;

// Says that the shop's data waits for the cloud migration and leads the owner to it; staff are
// asked to have the owner do it. Shown only while the tenant awaits the migration.
class CloudMigrationNotice final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CloudMigrationNotice)

public:
    static const QString buttonLabel;
    static const QString staffText;

    CloudMigrationNotice(ProviderContainer &container, QString text, QWidget *parent = nullptr);

    // Runs before the migration page opens (a sheet closes itself there).
    void setOnLeave(std::function<void()> onLeave) { m_onLeave = std::move(onLeave); }
    [[nodiscard]] QString text() const;
    [[nodiscard]] BdButton *button() const { return m_button; }

private:
    void render();
    void openMigration();

    ProviderContainer &m_container;
    QString m_text;
    std::function<void()> m_onLeave;
    QLabel *m_label = nullptr;
    BdButton *m_button = nullptr;
};
