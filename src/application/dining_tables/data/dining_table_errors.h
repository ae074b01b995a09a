#pragma once

#include "foundation/utils/app_exception.h"

#include <QString>

// An input rule of a table is broken; the text is shown to the user as it is.
class DiningTableValidation final : public AppException
{
public:
    explicit DiningTableValidation(const QString &message);
    [[nodiscard]] QString message() const { return userText(); }
};

// Another live table of the same branch has this (cleaned) name.
class DiningTableNameTaken final : public AppException
{
public:
    explicit DiningTableNameTaken(QString name);
    [[nodiscard]] const QString &name() const { return m_name; }

private:
    QString m_name;
};

// The table to be removed still holds an open ("Saved") order.
class DiningTableInUse final : public AppException
{
public:
    explicit DiningTableInUse(QString name);
    [[nodiscard]] const QString &name() const { return m_name; }

private:
    QString m_name;
};
