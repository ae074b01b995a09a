/*
 * Builds a labelled input from a label, a frame holding prefix, editor and suffix, and an error
 * line, and keeps a single editor alive: a line edit or a multi-line one. A user edit goes from
 * the editor's signal through format(), which rewrites text and caret, back into the editor and
 * then to userChanged(), which validates and reports it. m_lastText holds the last accepted text,
 * against which edits are compared and over-long ones refused. Setters that can change the kind of
 * editor call rebuildEditor(); those for input hints, read-only state or the icon call
 * applySettings().
 */
#include "ui/core/widgets/bd_text_field.h"

#include "ui/core/theme/app_theme.h"
#include "foundation/utils/currency_input_formatter.h"
#include "foundation/utils/validators.h"
#include "ui/core/widgets/bd_elided_label.h"
#include "ui/core/widgets/bd_field_frame.h"
#include "ui/core/widgets/bd_icon_label.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QVBoxLayout>

namespace {

constexpr int labelGap = 6;
constexpr int errorGap = 4;
constexpr int rowSpacing = 8;
// QLineEdit keeps 2 px between its edge and the text; the hint sits where the text starts.
constexpr int lineEditTextMargin = 2;

QHBoxLayout *rowOf(BdFieldFrame *frame)
{
    return static_cast<QHBoxLayout *>(frame->layout());
}

} // namespace

BdInputFormatter BdInputFormatters::digitsOnly()
{
    return [](const BdTextEditValue &value) {
        BdTextEditValue out;
        for (int i = 0; i < value.text.size(); ++i) {
            const QChar c = value.text.at(i);
            if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
                out.text += c;
            // The caret moves to just after the digits kept before it: "1a2" with caret 2 becomes
            // "12" with caret 1. A caret of 0 matches no step and stays 0.
            if (i + 1 == value.caret)
                out.caret = int(out.text.size());
        }
        return out;
    };
}

BdInputFormatter BdInputFormatters::lengthLimit(int maxLength)
{
    return [maxLength](const BdTextEditValue &value) {
        if (value.text.size() <= maxLength)
            return value;
        return BdTextEditValue{value.text.left(maxLength), qMin(value.caret, maxLength)};
    };
}

BdTextField::BdTextField(QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_label = new QLabel(this);
    AppTheme::setTextRole(m_label, AppTextRole::LabelLarge);
    m_label->setContentsMargins(0, 0, 0, labelGap);
    m_label->hide();

    m_frame = new BdFieldFrame(this);
    m_frame->setFocusPolicy(Qt::ClickFocus);
    auto *row = new QHBoxLayout(m_frame);
    row->setContentsMargins(AppTheme::fieldPaddingX, AppTheme::fieldPaddingY,
                            AppTheme::fieldPaddingX, AppTheme::fieldPaddingY);
    row->setSpacing(rowSpacing);
    m_prefixIcon = new BdIconLabel(m_frame);
    m_prefixIcon->hide();
    m_prefixText = new QLabel(QStringLiteral("Rp"), m_frame);
    AppTheme::setTextRole(m_prefixText, AppTextRole::BodyLarge);
    AppTheme::setTextTone(m_prefixText, AppTextTone::Muted);
    m_prefixText->hide();
    row->addWidget(m_prefixIcon);
    row->addWidget(m_prefixText);

    m_error = new QLabel(this);
    AppTheme::setTextRole(m_error, AppTextRole::BodySmall);
    AppTheme::setTextTone(m_error, AppTextTone::Error);
    m_error->setWordWrap(true);
    m_error->setContentsMargins(AppTheme::fieldPaddingX, errorGap, 0, 0);
    m_error->hide();

    column->addWidget(m_label);
    column->addWidget(m_frame);
    column->addWidget(m_error);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Comes last, since it needs the frame's row with both prefix widgets already in it.
    rebuildEditor();
}

void BdTextField::setLabel(const QString &label)
{
    m_label->setText(label);
    m_label->setVisible(!label.isEmpty());
}

void BdTextField::setHint(const QString &hint)
{
    m_hint->setText(hint);
    textSettled();
}

QString BdTextField::hint() const
{
    return m_hint->text();
}

QString BdTextField::text() const
{
    return m_line ? m_line->text() : m_multi->toPlainText();
}

void BdTextField::setText(const QString &text)
{
    // setPlainText() emits textChanged, and the flag keeps onMultiChanged() from treating it as a
    // user edit. The text skips the formatters and the length limit.
    m_applying = true;
    if (m_line)
        m_line->setText(text);
    else
        m_multi->setPlainText(text);
    m_applying = false;
    m_lastText = text;
    textSettled();
    // A message already shown is checked again even in Disabled mode, so it does not linger over
    // new valid text.
    if (m_autovalidate == BdAutovalidateMode::Always
        || (m_autovalidate == BdAutovalidateMode::OnUserInteraction && m_interacted)
        || !m_errorText.isEmpty()) {
        validate();
    }
}

void BdTextField::setKeyboardType(Qt::InputMethodHints keyboardType)
{
    m_keyboardType = keyboardType;
    applySettings();
}

void BdTextField::setObscureText(bool obscure)
{
    m_obscure = obscure;
    rebuildEditor();
}

void BdTextField::setPassword(bool password)
{
    // Forces one line and no capitalization; hiding the characters depends on m_obscure alone.
    m_password = password;
    rebuildEditor();
}

void BdTextField::setPrefixIcon(const QIcon &icon)
{
    m_prefixIcon->setIcon(icon);
    applySettings();
}

void BdTextField::setSuffix(QWidget *suffix)
{
    // The old suffix is destroyed here, so callers must not hold on to it; null just removes it.
    delete m_suffix;
    m_suffix = suffix;
    if (suffix)
        rowOf(m_frame)->addWidget(suffix);
}

void BdTextField::setValidator(BdValidator validator)
{
    m_validator = std::move(validator);
    if (m_autovalidate == BdAutovalidateMode::Always)
        validate();
}

void BdTextField::setAutovalidateMode(BdAutovalidateMode mode)
{
    m_autovalidate = mode;
    if (mode == BdAutovalidateMode::Always)
        validate();
}

void BdTextField::setOnChanged(TextHandler onChanged)
{
    m_onChanged = std::move(onChanged);
}

void BdTextField::setOnSubmitted(TextHandler onSubmitted)
{
    m_onSubmitted = std::move(onSubmitted);
}

void BdTextField::setInputFormatters(QList<BdInputFormatter> formatters)
{
    m_formatters = std::move(formatters);
}

void BdTextField::setMaxLines(int maxLines)
{
    m_maxLines = qMax(1, maxLines);
    rebuildEditor();
}

void BdTextField::setTextCapitalization(BdTextCapitalization capitalization)
{
    m_capitalization = capitalization;
    applySettings();
}

void BdTextField::setAutofocus(bool autofocus)
{
    m_autofocus = autofocus;
}

void BdTextField::setMoney(bool money)
{
    m_money = money;
    rebuildEditor();
}

// Without a validator the text passes and any message is cleared. The result follows whether a
// message was returned at all, so a returned empty string still fails, with nothing shown.
bool BdTextField::validate()
{
    const std::optional<QString> error = m_validator ? m_validator(text()) : std::nullopt;
    setErrorText(error.value_or(QString()));
    return !error;
}

// The setting in m_maxLines is left alone, so it applies again once the one-line modes are off.
int BdTextField::effectiveMaxLines() const
{
    return m_obscure || m_password || m_money ? 1 : m_maxLines;
}

BdTextCapitalization BdTextField::effectiveCapitalization() const
{
    return m_money || m_obscure || m_password ? BdTextCapitalization::None : m_capitalization;
}

Qt::InputMethodHints BdTextField::effectiveInputHints() const
{
    Qt::InputMethodHints hints = m_money ? Qt::ImhDigitsOnly : m_keyboardType;
    switch (effectiveCapitalization()) {
    case BdTextCapitalization::None:
        hints |= Qt::ImhNoAutoUppercase;
        break;
    case BdTextCapitalization::Characters:
        hints |= Qt::ImhPreferUppercase;
        break;
    // No flag is added: leaving ImhNoAutoUppercase out lets the input method capitalize on its
    // own.
    case BdTextCapitalization::Sentences:
    case BdTextCapitalization::Words:
        break;
    }
    if (m_obscure)
        hints |= Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText;
    if (effectiveMaxLines() > 1)
        hints |= Qt::ImhMultiLine;
    return hints;
}

QString BdTextField::prefixText() const
{
    return m_money ? m_prefixText->text() : QString();
}

bool BdTextField::showsPrefixIcon() const
{
    return !m_money && !m_prefixIcon->icon().isNull();
}

QWidget *BdTextField::editor() const
{
    return m_line ? static_cast<QWidget *>(m_line) : m_multi;
}

void BdTextField::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only the first show takes focus, so a field shown again later leaves the focus where it is.
    if (m_autofocus && !m_shownOnce)
        editor()->setFocus();
    m_shownOnce = true;
}

bool BdTextField::eventFilter(QObject *watched, QEvent *event)
{
    // The hint is a child of the editor outside any layout, so it must be placed by hand on each
    // resize.
    if (watched == editor() && event->type() == QEvent::Resize)
        placeHint();
    return QWidget::eventFilter(watched, event);
}

void BdTextField::rebuildEditor()
{
    const bool multi = effectiveMaxLines() > 1;
    // The editor is replaced only when its kind changes; going from 3 lines to 5 keeps it and its
    // cursor and just updates its settings.
    if ((multi && m_multi) || (!multi && m_line)) {
        applySettings();
        return;
    }
    // Both editors are null on the first call, when text() would have nothing to read. The old
    // hint is read before the delete, as it is a child of the editor and goes with it.
    const QString kept = m_line || m_multi ? text() : QString();
    const QString hint = m_hint ? m_hint->text() : QString();
    delete m_line;
    delete m_multi;
    m_line = nullptr;
    m_multi = nullptr;

    QWidget *editor = nullptr;
    if (multi) {
        m_multi = new QPlainTextEdit(m_frame);
        m_multi->setFrameShape(QFrame::NoFrame);
        m_multi->setTabChangesFocus(true);
        m_multi->document()->setDocumentMargin(0);
        // textChanged also fires for programmatic changes, hence m_applying; textEdited below
        // fires only for the user's.
        connect(m_multi, &QPlainTextEdit::textChanged, this, &BdTextField::onMultiChanged);
        editor = m_multi;
    } else {
        m_line = new QLineEdit(m_frame);
        m_line->setFrame(false);
        connect(m_line, &QLineEdit::textEdited, this, &BdTextField::onLineEdited);
        connect(m_line, &QLineEdit::returnPressed, this, [this] {
            if (m_onSubmitted)
                m_onSubmitted(text());
        });
        editor = m_line;
    }
    AppTheme::setTextRole(editor, AppTextRole::BodyLarge);
    editor->installEventFilter(this);
    // A hint longer than the field wraps on the lines the field has and ends in an ellipsis.
    m_hint = new BdElidedLabel(AppTextRole::BodyMedium, multi ? effectiveMaxLines() : 1, editor);
    m_hint->setTone(AppTextTone::Muted);
    m_hint->setText(hint);
    m_hint->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Index 2 is after the icon and the prefix text, and before a suffix already there. The hint
    // exists by now, as a resize from the layout reaches it through the event filter.
    rowOf(m_frame)->insertWidget(2, editor, 1);
    m_frame->setFocusWatch(editor);
    m_frame->setFocusProxy(editor);
    setFocusProxy(editor);

    m_applying = true;
    if (m_line)
        m_line->setText(kept);
    else
        m_multi->setPlainText(kept);
    m_applying = false;
    applySettings();
}

void BdTextField::setMaxLength(int maxLength)
{
    m_maxLength = std::max(0, maxLength);
}

void BdTextField::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    applySettings();
}

void BdTextField::applySettings()
{
    if (m_line) {
        m_line->setEchoMode(m_obscure ? QLineEdit::Password : QLineEdit::Normal);
        m_line->setInputMethodHints(effectiveInputHints());
        m_line->setReadOnly(m_readOnly);
    } else {
        m_multi->setInputMethodHints(effectiveInputHints());
        m_multi->setReadOnly(m_readOnly);
        const QFontMetrics metrics(AppTheme::current().text.bodyLarge.font());
        m_multi->setFixedHeight(metrics.lineSpacing() * effectiveMaxLines() + 2);
    }
    m_prefixText->setVisible(m_money);
    m_prefixIcon->setVisible(showsPrefixIcon());
    textSettled();
}

void BdTextField::onLineEdited(const QString &text)
{
    // The caret is read before setText(), which moves it to the end; setText() emits no
    // textEdited, so this slot does not run again.
    const BdTextEditValue value = format({text, m_line->cursorPosition()});
    if (value.text != m_line->text())
        m_line->setText(value.text);
    m_line->setCursorPosition(value.caret);
    userChanged(value.text);
}

void BdTextField::onMultiChanged()
{
    if (m_applying)
        return;
    const QString current = m_multi->toPlainText();
    const BdTextEditValue value = format({current, m_multi->textCursor().position()});
    if (value.text != current) {
        // setPlainText() would re-enter this slot and also resets the cursor, so the signal is
        // masked and the caret set anew.
        m_applying = true;
        m_multi->setPlainText(value.text);
        m_applying = false;
        QTextCursor cursor = m_multi->textCursor();
        cursor.setPosition(value.caret);
        m_multi->setTextCursor(cursor);
    }
    userChanged(value.text);
}

BdTextEditValue BdTextField::format(BdTextEditValue value) const
{
    // The caller's formatters see the money formatter's result, and the length limit measures what
    // they leave.
    if (m_money) {
        const CurrencyEditResult money = CurrencyInputFormatter::formatEdit(value.text);
        value = {money.text, money.caret};
    }
    for (const BdInputFormatter &formatter : m_formatters)
        value = formatter(value);
    if (effectiveMaxLines() == 1 && m_maxLength > 0
        && Validators::characterCount(value.text) > m_maxLength) {
        // A field already full keeps its text; a longer paste keeps its first characters.
        if (Validators::characterCount(m_lastText) == m_maxLength) {
            // Limit 5, "abcde" and an X typed at 2: the edit arrives as "abXcde" with caret 3,
            // added is 1, and the field goes back to "abcde" with caret 2.
            const int added = int(value.text.size() - m_lastText.size());
            value = {m_lastText, value.caret - added};
        } else {
            // With limit 5 and "abc" held, pasting "defg" at the end keeps "abcde"; the caret of 7
            // is pulled back to 5 below.
            value.text = Validators::firstCharacters(value.text, m_maxLength);
        }
    }
    value.caret = qBound(0, value.caret, int(value.text.size()));
    return value;
}

void BdTextField::userChanged(const QString &text)
{
    textSettled();
    // An edit that the formatters undo, such as a letter typed after "12" with digitsOnly, ends
    // here unreported.
    if (text == m_lastText)
        return;
    // Stored before the callbacks, so a handler that calls setText() has the last word on
    // m_lastText. Validation, when due, runs before onChanged, so the handler can read its
    // message.
    m_lastText = text;
    m_interacted = true;
    // A shown message is checked again on every edit, so it leaves once the text is valid.
    if (m_autovalidate != BdAutovalidateMode::Disabled || !m_errorText.isEmpty())
        validate();
    if (m_onChanged)
        m_onChanged(text);
}

void BdTextField::textSettled()
{
    m_hint->setVisible(!m_hint->text().isEmpty() && text().isEmpty());
    placeHint();
}

void BdTextField::setErrorText(const QString &error)
{
    m_errorText = error;
    m_error->setText(error);
    m_error->setVisible(!error.isEmpty());
    m_frame->setError(!error.isEmpty());
}

void BdTextField::placeHint()
{
    // The line count can change while the editor stays, so it is set again on each placement.
    m_hint->setMaxLines(m_line ? 1 : effectiveMaxLines());
    if (m_line) {
        // One line, in the middle of the editor's height.
        const QRect area = m_line->rect().adjusted(lineEditTextMargin, 0, 0, 0);
        const int height = std::min(m_hint->heightForWidth(area.width()), area.height());
        // An editor 24 high and a hint 16 high put the hint 4 below the top.
        m_hint->setGeometry(area.left(), area.top() + (area.height() - height) / 2, area.width(),
                            height);
    } else {
        // The viewport is laid out after this resize is seen, so place by the editor's own rect.
        m_hint->setGeometry(m_multi->rect());
    }
}
