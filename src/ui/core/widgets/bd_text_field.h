#pragma once

#include "foundation/utils/validators.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class BdElidedLabel;
class BdFieldFrame;
class BdIconLabel;
class QIcon;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

// The text and caret of a field after an edit.
struct BdTextEditValue
{
    QString text;
    int caret = 0;

    bool operator==(const BdTextEditValue &) const = default;
};

// Rewrites a user's edit before it shows (the money formatter runs first).
using BdInputFormatter = std::function<BdTextEditValue(const BdTextEditValue &)>;
// The message to show under the field, or none when the text is acceptable.
using BdValidator = std::function<std::optional<QString>(const QString &)>;

enum class BdAutovalidateMode { Disabled, Always, OnUserInteraction };
enum class BdTextCapitalization { None, Sentences, Words, Characters };

namespace BdInputFormatters {

// Drops every character that is not a digit 0..9.
[[nodiscard]] BdInputFormatter digitsOnly();
// Keeps the first maxLength characters.
[[nodiscard]] BdInputFormatter lengthLimit(int maxLength);

} // namespace BdInputFormatters

// The labelled text field. The field holds the text (the caller's controller); a user edit goes
// through the money formatter (money mode) and the caller's formatters, then to onChanged.
// Programmatic setText() reports nothing, as a controller's assignment does not.
class BdTextField final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BdTextField)

public:
    using TextHandler = std::function<void(const QString &)>;

    explicit BdTextField(QWidget *parent = nullptr);

    void setLabel(const QString &label);
    void setHint(const QString &hint);
    [[nodiscard]] QString hint() const;
    [[nodiscard]] QString text() const;
    void setText(const QString &text);
    // Qt's input-method hints stand for the keyboard type; ignored in money mode.
    void setKeyboardType(Qt::InputMethodHints keyboardType);
    void setObscureText(bool obscure);
    [[nodiscard]] bool obscureText() const { return m_obscure; }
    void setPassword(bool password);
    void setPrefixIcon(const QIcon &icon);
    // The field takes ownership of the view shown at its end.
    void setSuffix(QWidget *suffix);
    void setValidator(BdValidator validator);
    void setAutovalidateMode(BdAutovalidateMode mode);
    void setOnChanged(TextHandler onChanged);
    void setOnSubmitted(TextHandler onSubmitted);
    void setInputFormatters(QList<BdInputFormatter> formatters);
    void setMaxLines(int maxLines);
    void setTextCapitalization(BdTextCapitalization capitalization);
    void setAutofocus(bool autofocus);
    void setMoney(bool money);
    // The most characters a one-line field takes (0: no limit). By default as many as the
    // cloud keeps of a name or code, so nothing typed is refused on its way there.
    void setMaxLength(int maxLength);
    [[nodiscard]] int maxLength() const { return m_maxLength; }
    // Shown and selectable, but not editable.
    void setReadOnly(bool readOnly);
    [[nodiscard]] bool isReadOnly() const { return m_readOnly; }

    // Runs the validator and shows its message (or clears it); true when there is none.
    bool validate();
    [[nodiscard]] QString errorText() const { return m_errorText; }

    // Settings derived from the flags above.
    [[nodiscard]] int effectiveMaxLines() const;
    [[nodiscard]] BdTextCapitalization effectiveCapitalization() const;
    [[nodiscard]] Qt::InputMethodHints effectiveInputHints() const;
    // "Rp" in money mode, else empty; an icon prefix shows only outside money mode.
    [[nodiscard]] QString prefixText() const;
    [[nodiscard]] bool showsPrefixIcon() const;

    // The editing widget (a QLineEdit, or a QPlainTextEdit for more than one line).
    [[nodiscard]] QWidget *editor() const;
    [[nodiscard]] BdFieldFrame *frame() const { return m_frame; }

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuildEditor();
    void applySettings();
    void onLineEdited(const QString &text);
    void onMultiChanged();
    BdTextEditValue format(BdTextEditValue value) const;
    void userChanged(const QString &text);
    void textSettled();
    void setErrorText(const QString &error);
    void placeHint();

    QLabel *m_label = nullptr;
    BdFieldFrame *m_frame = nullptr;
    BdIconLabel *m_prefixIcon = nullptr;
    QLabel *m_prefixText = nullptr;
    QLineEdit *m_line = nullptr;
    QPlainTextEdit *m_multi = nullptr;
    BdElidedLabel *m_hint = nullptr;
    QWidget *m_suffix = nullptr;
    QLabel *m_error = nullptr;

    BdValidator m_validator;
    TextHandler m_onChanged;
    TextHandler m_onSubmitted;
    QList<BdInputFormatter> m_formatters;
    QString m_lastText;
    QString m_errorText;
    Qt::InputMethodHints m_keyboardType = Qt::ImhNone;
    BdAutovalidateMode m_autovalidate = BdAutovalidateMode::Disabled;
    BdTextCapitalization m_capitalization = BdTextCapitalization::Sentences;
    int m_maxLines = 1;
    int m_maxLength = Validators::kMaxShortText;
    bool m_obscure = false;
    bool m_password = false;
    bool m_money = false;
    bool m_readOnly = false;
    bool m_autofocus = false;
    bool m_interacted = false;
    bool m_applying = false;
    bool m_shownOnce = false;
};
