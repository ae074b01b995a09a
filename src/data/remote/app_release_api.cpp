/*
 * Keeps the client by reference, so it must outlive this object.
 */
#include "data/remote/app_release_api.h"

AppReleaseApi::AppReleaseApi(DirectusClient &client, QString releaseFlowId)
    : m_client(client)
    , m_releaseFlowId(std::move(releaseFlowId))
{}
