#pragma once

#include <QString>

enum class StaffRole { Owner, Admin, Kasir };

// The server's role ids; settings of the build that must match the cloud server.
struct RoleIds
{
    QString owner;
    QString admin;
    QString kasir;
};
