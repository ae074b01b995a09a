#pragma once

#include "core/utils/app_exception.h"
#include "core/utils/json.h"

#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>

// The cloud reads of the catalogue: the rows of one collection, confined to the tenant by the
// reader. fields is comma-separated (dotted paths reach related rows), limit -1 for every row.
// Throws HttpException when the server cannot be read; any other exception is the caller's.
class CloudRowReader
{
public:
    virtual ~CloudRowReader() = default;

    [[nodiscard]] virtual QList<Json> list(const QString &collection, const QString &fields,
                                           const Json &filter = Json(), const QString &sort = {},
                                           int limit = -1, int offset = 0) = 0;
};

// Answers a read repeated with the same arguments from its first answer, so that the pages of
// one list build are cut from one fetch. Safe to share between worker threads.
class RememberingCloudRowReader final : public CloudRowReader
{
public:
    explicit RememberingCloudRowReader(std::shared_ptr<CloudRowReader> reader)
        : m_reader(std::move(reader))
    {}

    [[nodiscard]] QList<Json> list(const QString &collection, const QString &fields,
                                   const Json &filter, const QString &sort, int limit,
                                   int offset) override
    {
        const QString key = QStringList{collection,
                                        fields,
                                        QString::fromStdString(filter.dump()),
                                        sort,
                                        QString::number(limit),
                                        QString::number(offset)}
                                .join(QChar(0));
        {
            const std::lock_guard lock(m_mutex);
            if (const auto known = m_answers.constFind(key); known != m_answers.cend())
                return *known;
        }
        QList<Json> rows = m_reader->list(collection, fields, filter, sort, limit, offset);
        const std::lock_guard lock(m_mutex);
        m_answers.insert(key, rows);
        return rows;
    }

private:
    std::shared_ptr<CloudRowReader> m_reader;
    std::mutex m_mutex;
    QHash<QString, QList<Json>> m_answers;
};

// The cloud when there is a reader and the device is online; the local loader otherwise and when
// the cloud call fails in the HTTP client. Any other failure reaches the caller.
template<typename CloudLoader, typename LocalLoader>
auto cloudOrLocal(CloudRowReader *reader, bool online, CloudLoader &&cloud, LocalLoader &&local)
    -> std::invoke_result_t<LocalLoader>
{
    if (!reader || !online)
        return std::forward<LocalLoader>(local)();
    try {
        return std::forward<CloudLoader>(cloud)(*reader);
    } catch (const HttpException &) {
        return std::forward<LocalLoader>(local)();
    }
}
