#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <ctime>

// Sets TZ for the scope of one test and restores it after.
class TzGuard final
{
public:
    explicit TzGuard(const char *zone)
        : m_old(qgetenv("TZ"))
        , m_had(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~TzGuard()
    {
        if (m_had)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        tzset();
    }
    TzGuard(const TzGuard &) = delete;
    TzGuard &operator=(const TzGuard &) = delete;

private:
    QByteArray m_old;
    bool m_had;
};
