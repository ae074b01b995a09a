#pragma once

#include "foundation/utils/json.h"

#include <QHostAddress>
#include <QStringList>
#include <QWebSocket>
#include <QWebSocketServer>

#include <deque>
#include <memory>
#include <optional>
#include <string>

// The realtime side of the cloud server, in process on 127.0.0.1: it records what each client
// connection sends, answers "auth" ("ok" unless told to refuse, closing after a refusal, as the
// real server does) and "subscribe" (its "init"), and lets a test push messages or drop
// connections.
class FakeRealtimePeer final
{
public:
    struct Connection
    {
        QWebSocket *socket = nullptr;
        QString path;
        QList<Json> received;
        bool closed = false;

        [[nodiscard]] QStringList types() const
        {
            QStringList out;
            for (const Json &message : received)
                out.append(message.is_object() ? message.value("type", std::string()).c_str() : "");
            return out;
        }
        [[nodiscard]] int count(const char *type) const
        {
            return int(types().count(QString::fromLatin1(type)));
        }
    };

    FakeRealtimePeer()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QWebSocketServer::newConnection, &m_server,
                         [this] { accept(); });
    }

    // The address as the cloud settings give it (http, with a trailing slash).
    [[nodiscard]] QString baseUrl() const
    {
        return QStringLiteral("http://127.0.0.1:%1/").arg(m_server.serverPort());
    }

    void refuseNextAuths(int count) { m_refusals = count; }
    // From now on only this access token signs in; any other is refused as the real server
    // refuses a token past its time at the sign-in ("AUTH_FAILED").
    void acceptOnly(const QString &token) { m_accepted = token.toStdString(); }
    // From now on every sign-in is refused with this error code (none: an error without one),
    // after an "ok" when afterOk is set, as a server that counts a socket once signed in does.
    void refuseEveryAuth(std::optional<std::string> code, bool afterOk = false)
    {
        m_refuseAll = true;
        m_refusalCode = std::move(code);
        m_refuseAfterOk = afterOk;
    }
    // Sign-ins are answered as before refuseEveryAuth.
    void acceptAgain() { m_refuseAll = false; }

    [[nodiscard]] int connectionCount() const { return int(m_connections.size()); }
    [[nodiscard]] Connection &connection(int index) { return *m_connections.at(index); }
    [[nodiscard]] Connection &last() { return *m_connections.back(); }

    void send(Connection &to, const Json &message)
    {
        to.socket->sendTextMessage(QString::fromStdString(message.dump()));
    }
    void sendText(Connection &to, const QString &text) { to.socket->sendTextMessage(text); }

    // Cuts every open connection without a closing handshake.
    void dropAll()
    {
        for (const auto &connection : m_connections) {
            if (!connection->closed)
                connection->socket->abort();
        }
    }

    // Stops listening too: later connections are refused.
    void stop()
    {
        m_server.close();
        dropAll();
    }

private:
    void accept()
    {
        while (QWebSocket *socket = m_server.nextPendingConnection()) {
            auto connection = std::make_unique<Connection>();
            Connection *record = connection.get();
            record->socket = socket;
            record->path = socket->requestUrl().path();
            m_connections.push_back(std::move(connection));
            QObject::connect(socket, &QWebSocket::textMessageReceived, socket,
                             [this, record](const QString &text) { receive(*record, text); });
            QObject::connect(socket, &QWebSocket::disconnected, socket,
                             [record] { record->closed = true; });
        }
    }

    void receive(Connection &from, const QString &text)
    {
        const Json message = Json::parse(text.toStdString(), nullptr, false);
        from.received.append(message);
        const std::string type = message.is_object() ? message.value("type", std::string()) : "";
        if (type == "subscribe") {
            send(from, Json{{"type", "subscription"},
                            {"event", "init"},
                            {"data", Json::array()},
                            {"uid", message.value("uid", Json())}});
            return;
        }
        if (type != "auth")
            return;
        if (m_refuseAll) {
            if (m_refuseAfterOk)
                send(from, Json{{"type", "auth"}, {"status", "ok"}});
            Json refusal{{"type", "auth"}, {"status", "error"}, {"error", Json::object()}};
            if (m_refusalCode)
                refusal["error"]["code"] = *m_refusalCode;
            send(from, refusal);
            from.socket->close();
            return;
        }
        const bool stale =
            !m_accepted.empty() && message.value("access_token", std::string()) != m_accepted;
        if (m_refusals > 0 || stale) {
            if (!stale)
                --m_refusals;
            send(from,
                 Json{{"type", "auth"}, {"status", "error"}, {"error", {{"code", "AUTH_FAILED"}}}});
            from.socket->close();
            return;
        }
        send(from, Json{{"type", "auth"}, {"status", "ok"}});
    }

    // Declared before the server, which owns the sockets: the records outlive them.
    std::deque<std::unique_ptr<Connection>> m_connections;
    QWebSocketServer m_server{QStringLiteral("fake-peer"), QWebSocketServer::NonSecureMode};
    int m_refusals = 0;
    std::string m_accepted;
    bool m_refuseAll = false;
    std::optional<std::string> m_refusalCode;
    bool m_refuseAfterOk = false;
};
