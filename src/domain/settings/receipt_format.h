#pragma once

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

// The receipt options a tenant edits on the receipt format page.
struct ReceiptFormat
{
    QString header;
    QString footer;
    bool printLogo = true;
    QString separator = QStringLiteral("full"); // "full", "dashed", "dotted", "blank", "none"
    bool cashDrawer = false;

    bool operator==(const ReceiptFormat &) const = default;

    // The keys the page reads, the older "receipt_separator" among them.
    [[nodiscard]] static const QStringList &keys();
    // The logo prints unless stored as exactly "0"; the drawer opens only as exactly "1".
    [[nodiscard]] static ReceiptFormat
    fromValues(const QHash<QString, std::optional<QString>> &values);
    // Key and value of each write, in the order they are stored; texts trimmed. The older
    // "receipt_separator" is never written.
    [[nodiscard]] QList<QPair<QString, QString>> writes() const;
};
