/*
 * Drives a text field with key events, the clipboard and its setters, then compares its text,
 * caret, reported changes, border and error message. The fixture puts one field in a shown window
 * and records the texts it reports, so a test can tell edits by the user from text set by code.
 * The field edits through a one-line or a multi-line editor depending on its settings, so the
 * tests look the editor up again after changing them.
 */
#include "ui/core/widgets/bd_text_field.h"

#include "ui/core/theme/app_theme.h"
#include "ui/core/widgets/bd_field_frame.h"
#include "support/window_fit.h"

#include <QApplication>
#include <QClipboard>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The window owns the field as its parent, so the raw pointer needs no delete. The recording
// callback is set before a test body runs, so `changes` holds the reports from the first edit on,
// in order.
class BdTextFieldTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AppTheme::light().apply();
        field = new BdTextField(&window);
        field->setOnChanged([this](const QString &text) { changes.append(text); });
        window.resize(400, 200);
        window.show();
    }

    // Asks the field for its editor on every call, since a change of mode can replace it. The
    // result is null while the editor is not a QLineEdit.
    QLineEdit *line() const { return qobject_cast<QLineEdit *>(field->editor()); }

    QWidget window;
    BdTextField *field = nullptr;
    QStringList changes;
};

// A filled square, as the test needs only an icon that is not null.
QIcon someIcon()
{
    QPixmap pixmap(20, 20);
    pixmap.fill(Qt::black);
    return QIcon(pixmap);
}

} // namespace

TEST_F(BdTextFieldTest, MoneyModeGroupsAsTypedWithTheCaretAtTheEnd)
{
    field->setMoney(true);
    ASSERT_NE(line(), nullptr);
    QTest::keyClicks(line(), QStringLiteral("1234567"));
    EXPECT_EQ(field->text(), QStringLiteral("1.234.567"));
    EXPECT_EQ(line()->cursorPosition(), field->text().size());
    EXPECT_EQ(changes.last(), QStringLiteral("1.234.567"));
    // Seven keys give seven reports, so the regrouping after a key is not reported as a second
    // edit.
    EXPECT_EQ(changes.size(), 7);

    // A digit typed in the middle still leaves the caret at the end.
    line()->setCursorPosition(1);
    // The 9 goes in after the leading 1, which makes the digits 19234567, and they are grouped
    // anew from the right.
    QTest::keyClicks(line(), QStringLiteral("9"));
    EXPECT_EQ(field->text(), QStringLiteral("19.234.567"));
    EXPECT_EQ(line()->cursorPosition(), field->text().size());
}

TEST_F(BdTextFieldTest, MoneyModeReducesEveryEditToDigits)
{
    field->setMoney(true);
    // Leading zeros are dropped, so 007 leaves a single digit. One backspace then empties the
    // field, and that is reported as empty text, not as 0.
    QTest::keyClicks(line(), QStringLiteral("007"));
    EXPECT_EQ(field->text(), QStringLiteral("7"));
    QTest::keyClick(line(), Qt::Key_Backspace);
    EXPECT_EQ(field->text(), QString());
    EXPECT_EQ(changes.last(), QString());

    // Sixteen digits are typed and the first fifteen are kept; the final 6 is dropped.
    QTest::keyClicks(line(), QStringLiteral("1234567890123456"));
    EXPECT_EQ(field->text(), QStringLiteral("123.456.789.012.345"));
    EXPECT_EQ(line()->cursorPosition(), field->text().size());

    // A letter changes nothing, so nothing is reported.
    const qsizetype reported = changes.size();
    QTest::keyClicks(line(), QStringLiteral("x"));
    EXPECT_EQ(field->text(), QStringLiteral("123.456.789.012.345"));
    EXPECT_EQ(changes.size(), reported);
}

TEST_F(BdTextFieldTest, MoneyModeFormatsPastedText)
{
    field->setMoney(true);
    QGuiApplication::clipboard()->setText(QStringLiteral("Rp 1.234,50"));
    QTest::keyClick(line(), Qt::Key_V, Qt::ControlModifier);
    // Everything but digits goes, the decimal comma too, so 1, 234 and 50 join into 123450 and the
    // pasted decimals are not read as a fraction.
    EXPECT_EQ(field->text(), QStringLiteral("123.450"));
    EXPECT_EQ(line()->cursorPosition(), 7);
    // A paste is one edit and gives one report, which already carries the formatted text.
    EXPECT_EQ(changes, QStringList{QStringLiteral("123.450")});
}

TEST_F(BdTextFieldTest, MoneyModeShowsRpAndTheNumberKeyboardWhateverElseIsAsked)
{
    // The icon and the email keyboard are set first and the icon is seen to show, so the checks
    // after setMoney prove that money mode overrides them.
    field->setPrefixIcon(someIcon());
    field->setKeyboardType(Qt::ImhEmailCharactersOnly);
    EXPECT_TRUE(field->showsPrefixIcon());
    EXPECT_EQ(field->prefixText(), QString());

    field->setMoney(true);
    EXPECT_FALSE(field->showsPrefixIcon());
    EXPECT_EQ(field->prefixText(), QStringLiteral("Rp"));
    EXPECT_TRUE(line()->inputMethodHints().testFlag(Qt::ImhDigitsOnly));
    EXPECT_FALSE(line()->inputMethodHints().testFlag(Qt::ImhEmailCharactersOnly));
    EXPECT_EQ(field->effectiveCapitalization(), BdTextCapitalization::None);
    EXPECT_EQ(field->effectiveMaxLines(), 1);
}

TEST_F(BdTextFieldTest, PasswordStaysOneLineWithoutCapitalsWhileShown)
{
    // Three lines bring up the multi-line editor. The password setting below then has to swap it
    // for a one-line editor, although the request for three lines still stands.
    field->setMaxLines(3);
    field->setTextCapitalization(BdTextCapitalization::Sentences);
    EXPECT_NE(qobject_cast<QPlainTextEdit *>(field->editor()), nullptr);

    field->setPassword(true);
    field->setObscureText(true);
    ASSERT_NE(line(), nullptr);
    EXPECT_EQ(line()->echoMode(), QLineEdit::Password);

    // Showing the password changes only the echo mode. The single line and the missing capitals
    // depend on the password setting, not on the text being hidden.
    field->setObscureText(false); // the caller's visibility button
    ASSERT_NE(line(), nullptr);
    EXPECT_EQ(line()->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(field->effectiveMaxLines(), 1);
    EXPECT_EQ(field->effectiveCapitalization(), BdTextCapitalization::None);
    EXPECT_TRUE(line()->inputMethodHints().testFlag(Qt::ImhNoAutoUppercase));
}

TEST_F(BdTextFieldTest, MoreThanOneLineKeepsTheTextAndFormatters)
{
    // The text is set before the switch to three lines, so the new editor has to take it over from
    // the old one.
    field->setText(QStringLiteral("Catatan"));
    field->setMaxLines(3);
    auto *multi = qobject_cast<QPlainTextEdit *>(field->editor());
    ASSERT_NE(multi, nullptr);
    EXPECT_EQ(field->text(), QStringLiteral("Catatan"));

    field->setInputFormatters({BdInputFormatters::lengthLimit(9)});
    // The caret goes to the end so that the typed text follows the word. "Catatan" has 7
    // characters, so a limit of 9 lets in the space and the m and refuses the rest.
    multi->moveCursor(QTextCursor::End);
    QTest::keyClicks(multi, QStringLiteral(" meja 4"));
    EXPECT_EQ(field->text(), QStringLiteral("Catatan m"));
    EXPECT_EQ(changes.last(), QStringLiteral("Catatan m"));
}

TEST_F(BdTextFieldTest, CallerFormattersRunAfterTheMoneyFormatter)
{
    field->setInputFormatters({BdInputFormatters::digitsOnly(), BdInputFormatters::lengthLimit(3)});
    // The letters vanish as they are typed, and the 4 would be a fourth digit, so the limit of 3
    // drops it.
    QTest::keyClicks(line(), QStringLiteral("1a2b34"));
    EXPECT_EQ(field->text(), QStringLiteral("123"));

    field->setText(QString());
    field->setMoney(true);
    field->setInputFormatters({BdInputFormatters::lengthLimit(5)});
    QTest::keyClicks(line(), QStringLiteral("1234"));
    EXPECT_EQ(field->text(), QStringLiteral("1.234"));
    // The 5 turns the text into 1.2345, which the money formatter regroups as 12.345. The limit of
    // 5 counts the dot as well and cuts that to 12.34. With the limit first, 1.2345 would be cut
    // to 1.234 and the new digit lost.
    QTest::keyClicks(line(), QStringLiteral("5"));
    EXPECT_EQ(field->text(), QStringLiteral("12.34"));
}

TEST_F(BdTextFieldTest, ProgrammaticTextIsNotReportedAsAnEdit)
{
    field->setText(QStringLiteral("Kopi"));
    // Because setText reports nothing, a caller may set the text from inside its own change
    // handler without starting a loop of reports.
    EXPECT_TRUE(changes.isEmpty());
    EXPECT_EQ(field->text(), QStringLiteral("Kopi"));
}

TEST_F(BdTextFieldTest, SubmitReportsTheText)
{
    QString submitted;
    field->setOnSubmitted([&submitted](const QString &text) { submitted = text; });
    QTest::keyClicks(line(), QStringLiteral("8991234"));
    QTest::keyClick(line(), Qt::Key_Return);
    EXPECT_EQ(submitted, QStringLiteral("8991234"));
}

TEST_F(BdTextFieldTest, ValidatorMessageShowsUnderTheFieldWithAnErrorBorder)
{
    field->setMoney(true);
    field->setValidator([](const QString &text) -> std::optional<QString> {
        if (text.isEmpty())
            return QStringLiteral("Harga wajib diisi");
        return std::nullopt;
    });
    // An empty required field keeps the neutral border until validate is called.
    EXPECT_EQ(field->frame()->border(), (BdFieldBorder{0xFFE0E3E7, 1.0}));
    // validate() returns the verdict and also shows it: the message appears and the border changes
    // colour but stays 1.0 wide.
    EXPECT_FALSE(field->validate());
    EXPECT_EQ(field->errorText(), QStringLiteral("Harga wajib diisi"));
    EXPECT_EQ(field->frame()->border(), (BdFieldBorder{0xFFD1436D, 1.0}));
    const auto labels = field->findChildren<QLabel *>();
    // findChildren returns hidden labels too, so visibility is tested along with the text.
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [](QLabel *label) {
        return label->isVisible() && label->text() == QStringLiteral("Harga wajib diisi");
    }));

    // A shown message goes as soon as the field becomes valid, typed or set.
    QTest::keyClicks(line(), QStringLiteral("5"));
    EXPECT_EQ(field->errorText(), QString());
    EXPECT_EQ(field->frame()->border(), (BdFieldBorder{0xFFE0E3E7, 1.0}));
    // Without auto-validation a valid field is not checked on every edit.
    QTest::keyClick(line(), Qt::Key_Backspace);
    EXPECT_EQ(field->errorText(), QString());
    // The text is empty again, and only this call brings the message back. Setting 7 from code
    // then clears it, just as typing the 5 did.
    EXPECT_FALSE(field->validate());
    field->setText(QStringLiteral("7"));
    EXPECT_EQ(field->errorText(), QString());
}

TEST_F(BdTextFieldTest, AutovalidationOnInteractionWaitsForTheFirstEdit)
{
    field->setValidator([](const QString &text) -> std::optional<QString> {
        if (text.size() < 3)
            return QStringLiteral("Terlalu pendek");
        return std::nullopt;
    });
    // The empty text is already too short, yet no message shows before an edit. "ab" has 2
    // characters and brings the message up; the c makes 3 and removes it.
    field->setAutovalidateMode(BdAutovalidateMode::OnUserInteraction);
    EXPECT_EQ(field->errorText(), QString());
    QTest::keyClicks(line(), QStringLiteral("ab"));
    EXPECT_EQ(field->errorText(), QStringLiteral("Terlalu pendek"));
    QTest::keyClicks(line(), QStringLiteral("c"));
    EXPECT_EQ(field->errorText(), QString());
}

TEST_F(BdTextFieldTest, FocusedFieldShowsAThickerPrimaryBorder)
{
    // A widget gets keyboard focus only in the active window, so without this line the hasFocus
    // check could fail.
    QApplication::setActiveWindow(&window);
    line()->setFocus();
    ASSERT_TRUE(line()->hasFocus());
    EXPECT_EQ(field->frame()->border(), (BdFieldBorder{0xFF1DC0B6, 1.6}));
    line()->clearFocus();
    EXPECT_EQ(field->frame()->border(), (BdFieldBorder{0xFFE0E3E7, 1.0}));
}

// A hint longer than the field wraps on the field's lines, or ends in an ellipsis on a one-line
// field: never cut at the field's edge.
TEST_F(BdTextFieldTest, LongHintWrapsOnTheFieldsLinesOrEndsWithAnEllipsis)
{
    const QString footer = QStringLiteral("Contoh: Barang yang dibeli tidak dapat ditukar");
    field->setFixedWidth(300);
    field->setHint(footer);
    field->setMaxLines(2);
    QApplication::processEvents();
    const QWidget *hint = textWidgetOf(field, footer);
    ASSERT_NE(hint, nullptr);
    const auto *lines = qobject_cast<const BdElidedLabel *>(hint);
    ASSERT_NE(lines, nullptr) << "the hint is cut at the field's edge";
    // Joining the wrapped lines with spaces has to give back the whole hint, which shows that no
    // word was dropped or shortened.
    EXPECT_EQ(lines->linesAt(lines->width()).join(QLatin1Char(' ')), footer);
    EXPECT_GE(lines->height(), lines->heightForWidth(lines->width()));

    // With a single line there is nowhere to wrap, so the longer hint has to be shortened in what
    // is drawn.
    field->setMaxLines(1);
    const QString longer = footer + QStringLiteral(" atau dikembalikan setelah meninggalkan toko");
    field->setHint(longer);
    QApplication::processEvents();
    const QString shown = shownLine(textWidgetOf(field, longer));
    EXPECT_TRUE(shown.endsWith(QStringLiteral("…"))) << shown.toStdString();
}
