/*
 * Lets QString pass into and out of JSON values as UTF-8 text, for both the ordered and the plain
 * nlohmann type.
 */
#pragma once

#include <QString>

#include <nlohmann/json.hpp>

using Json = nlohmann::ordered_json;

namespace nlohmann {

template<>
struct adl_serializer<QString>
{
    static void to_json(ordered_json &j, const QString &s) { j = s.toStdString(); }
    static void to_json(json &j, const QString &s) { j = s.toStdString(); }
    static void from_json(const ordered_json &j, QString &s)
    {
        // JSON null is caught first because get<std::string>() throws on it; numbers, objects and
        // other non-strings still throw.
        s = j.is_null() ? QString() : QString::fromStdString(j.get<std::string>());
    }
    static void from_json(const json &j, QString &s)
    {
        s = j.is_null() ? QString() : QString::fromStdString(j.get<std::string>());
    }
};

} // namespace nlohmann
