/*
 * Lets a test call the settings repository as if it were plain blocking code. Each method packs
 * the shared repository pointer and its arguments by value into a lambda, starts that through
 * runAsync and hands the outcome to resultOf. The only state is that pointer, so a temporary made
 * for a single call works like a named object.
 */
#pragma once

#include "application/core/providers/provider_container.h"
#include "foundation/utils/run_async.h"
#include "application/settings/settings_providers.h"
#include "application/settings/data/settings_repository.h"

#include <memory>

// The settings store as a test drives it from the GUI thread: each call runs on a worker, as the
// database demands, and the test waits for it.
class WorkerSettings final
{
public:
    explicit WorkerSettings(ProviderContainer &container)
        : m_settings(container.read(settingsRepositoryProvider))
    {}

    [[nodiscard]] std::optional<QString> get(const QString &key) const
    {
        return resultOf(runAsync([s = m_settings, key] { return s->get(key); }));
    }
    void set(const QString &key, const QString &value) const
    {
        resultOf(runAsync([s = m_settings, key, value] {
            s->set(key, value);
            // The true is there because resultOf collects a value; callers of set() get nothing
            // back.
            return true;
        }));
    }
    QString addPaymentMethod(const QString &label, const std::optional<QString> &account,
                             const QString &type) const
    {
        return resultOf(runAsync([s = m_settings, label, account, type] {
            return s->addPaymentMethod(label, account, type);
        }));
    }
    void setPaymentActive(const QString &name, bool active) const
    {
        resultOf(runAsync([s = m_settings, name, active] {
            s->setPaymentActive(name, active);
            return true;
        }));
    }
    [[nodiscard]] QList<SettingPaymentMethod> paymentMethods() const
    {
        return resultOf(runAsync([s = m_settings] { return s->paymentMethods(); }));
    }

private:
    std::shared_ptr<SettingsRepository> m_settings;
};
