#pragma once

#include "foundation/storage/secure_storage.h"

#include <QHash>
#include <QMutex>

// Secrets kept in memory for this run only: the fallback when no credential service answers.
class MemorySecureStorage final : public SecureStorage
{
public:
    [[nodiscard]] std::optional<QString> read(const QString &key) override;
    void write(const QString &key, const QString &value) override;
    void remove(const QString &key) override;
    void removeAll() override;

private:
    QMutex m_mutex;
    QHash<QString, QString> m_values;
};
