#pragma once

#include <QString>
#include <QWidget>

class BdButton;
class ProviderContainer;
class QVBoxLayout;

// The first screen of a fresh installation: picks the language of the texts, Indonesian unless
// the user taps English, and goes on to sign-in.
class IntroLanguagePage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(IntroLanguagePage)

public:
    static constexpr int columnMaxWidth = 560;

    explicit IntroLanguagePage(ProviderContainer &container, QWidget *parent = nullptr);

    [[nodiscard]] QString selectedCode() const { return m_selected; }
    // The option card of a language code ("id", "en"), or null.
    [[nodiscard]] QWidget *optionCard(const QString &code) const;
    [[nodiscard]] BdButton *continueButton() const { return m_continue; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void select(const QString &code);
    void proceed();

    ProviderContainer &m_container;
    QString m_selected = QStringLiteral("id");
    QVBoxLayout *m_outer = nullptr;
    BdButton *m_continue = nullptr;
};
