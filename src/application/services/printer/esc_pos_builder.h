#pragma once

#include <QByteArray>
#include <QString>

// Builds one ESC/POS job for 58 mm paper. It keeps the job's style (left, not bold at first) and
// sends an alignment or bold command only when a line asks for a different one. No initialise
// or code-table command is sent: text goes out as Latin-1.
class EscPosBuilder final
{
public:
    enum class Align { Left, Center, Right };

    // Throws AppException when a character has no Latin-1 form after the usual replacements.
    void text(const QString &text, Align align = Align::Left, bool bold = false);
    // n from 0 to 255; other counts add nothing.
    void feed(int lines);
    void cut();
    // CODE128, code set B, no text under the bars, 60 dots high; centred.
    void barcode(const QString &code);

    [[nodiscard]] const QByteArray &bytes() const { return m_bytes; }
    [[nodiscard]] bool isEmpty() const { return m_bytes.isEmpty(); }

    // The text as Latin-1 bytes after the replacements; throws when a character cannot be sent.
    [[nodiscard]] static QByteArray encode(const QString &text);

private:
    void style(Align align, bool bold);

    QByteArray m_bytes;
    Align m_align = Align::Left;
    bool m_bold = false;
};
