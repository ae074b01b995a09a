/*
 * Records logged events in two parallel lists under one mutex, so a test can read them back from
 * another thread.
 */
#pragma once

#include "foundation/analytics/analytics_service.h"

#include <QList>
#include <QStringList>
#include <QVariantMap>

#include <mutex>

// Keeps every logged event with its parameters, in order.
class RecordingAnalytics final : public AnalyticsService
{
public:
    void log(const QString &name, const QVariantMap &parameters) override
    {
        const std::lock_guard lock(m_mutex);
        m_events << name;
        m_parameters << parameters;
    }
    QStringList events() const
    {
        const std::lock_guard lock(m_mutex);
        return m_events;
    }
    QVariantMap parametersOf(int index) const
    {
        const std::lock_guard lock(m_mutex);
        // An index past the end gives an empty map, the same answer as for an event logged without
        // parameters.
        return m_parameters.value(index);
    }

private:
    mutable std::mutex m_mutex;
    QStringList m_events;
    QList<QVariantMap> m_parameters;
};
