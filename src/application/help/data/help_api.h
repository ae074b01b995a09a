#pragma once

#include "application/help/data/help_mappers.h"

#include <memory>

class DirectusClient;

// The cloud's published help collections, read only.
class HelpApi
{
public:
    explicit HelpApi(std::shared_ptr<DirectusClient> client);
    virtual ~HelpApi() = default;
    HelpApi(const HelpApi &) = delete;
    HelpApi &operator=(const HelpApi &) = delete;

    // Categories, then articles. Throws HttpException when the server cannot be reached or
    // refuses, HelpFormatException for an answer of another shape.
    [[nodiscard]] virtual HelpContent fetchAll();

protected:
    HelpApi() = default;

private:
    std::shared_ptr<DirectusClient> m_client;
};
