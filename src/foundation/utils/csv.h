#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The stock list export: fixed header, minimal quoting, "\n" after every line.
namespace Csv {

[[nodiscard]] QString escape(const QString &field);
[[nodiscard]] QString build(const QList<QStringList> &rows);
// UTF-8 with a byte-order mark.
[[nodiscard]] QByteArray bytes(const QList<QStringList> &rows);

} // namespace Csv
