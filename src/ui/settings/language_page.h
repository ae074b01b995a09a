#pragma once

#include <QWidget>

class BdRadioGroup;
class ProviderContainer;
class QLabel;
struct RoutePageContext;

// The device's interface language. Choosing stores it and the whole application redraws; the
// option labels are never translated.
class LanguagePage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LanguagePage)

public:
    explicit LanguagePage(ProviderContainer &container, QWidget *parent = nullptr);

    [[nodiscard]] static QWidget *shellPage(const RoutePageContext &context, QWidget *parent);

    [[nodiscard]] BdRadioGroup *options() const { return m_options; }

private:
    void render();

    ProviderContainer &m_container;
    BdRadioGroup *m_options = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_description = nullptr;
};
