#pragma once

#include <QPushButton>

#include <functional>

class QVariantAnimation;

enum class BdButtonVariant { Primary, Secondary, Text, Danger, Neutral, Accent };

// The kit's button. Enabled only while it has an onPressed handler and is not loading; a loading
// button shows a spinner in place of its icon and label, so a second tap cannot save twice. Its
// label shows as written, "&" included (set it with setLabel, read it with label()).
class BdButton final : public QPushButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BdButton)

public:
    using Handler = std::function<void()>;

    explicit BdButton(const QString &label, QWidget *parent = nullptr);
    BdButton(const QString &label, BdButtonVariant variant, QWidget *parent = nullptr);

    void setLabel(const QString &label);
    [[nodiscard]] QString label() const { return m_label; }
    void setOnPressed(Handler onPressed);
    void setVariant(BdButtonVariant variant);
    [[nodiscard]] BdButtonVariant variant() const { return m_variant; }
    void setLoading(bool loading);
    [[nodiscard]] bool isLoading() const { return m_loading; }
    // True (the default): take the full width offered; false: as wide as the content.
    void setExpand(bool expand);
    [[nodiscard]] bool expands() const { return m_expand; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    void updateEnabled();

    QString m_label;
    Handler m_onPressed;
    BdButtonVariant m_variant = BdButtonVariant::Primary;
    bool m_loading = false;
    bool m_expand = true;
    QVariantAnimation *m_spin = nullptr;
};
