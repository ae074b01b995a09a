#pragma once

#include <QByteArray>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

// A TCP listener on 127.0.0.1 with a port of the system's choosing. It can stay silent (the
// kernel accepts connections that nobody reads) or answer one request with a canned reply.
class LoopbackListener final
{
public:
    LoopbackListener()
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_socket, reinterpret_cast<sockaddr *>(&address), sizeof address);
        ::listen(m_socket, 4);
        socklen_t length = sizeof address;
        ::getsockname(m_socket, reinterpret_cast<sockaddr *>(&address), &length);
        m_port = ntohs(address.sin_port);
    }

    ~LoopbackListener()
    {
        if (m_server.joinable())
            m_server.join();
        close();
    }

    LoopbackListener(const LoopbackListener &) = delete;
    LoopbackListener &operator=(const LoopbackListener &) = delete;

    [[nodiscard]] int port() const { return m_port; }
    [[nodiscard]] QByteArray url() const
    {
        return "http://127.0.0.1:" + QByteArray::number(m_port);
    }

    // Stops listening, so that connections to the port are refused.
    void close()
    {
        if (m_socket >= 0)
            ::close(m_socket);
        m_socket = -1;
    }

    // Accepts one connection (waiting at most 10 s), reads one request and sends `reply`. With a
    // drip interval, everything after the header block goes out one byte per interval, until
    // the client hangs up.
    void answerOnce(QByteArray reply, std::chrono::milliseconds drip = {})
    {
        m_server = std::thread([this, reply, drip] {
            pollfd waiting{m_socket, POLLIN, 0};
            if (::poll(&waiting, 1, 10000) != 1)
                return;
            const int connection = ::accept(m_socket, nullptr, nullptr);
            char buffer[4096];
            while (!complete(m_request)) {
                pollfd readable{connection, POLLIN, 0};
                if (::poll(&readable, 1, 10000) != 1)
                    break;
                const ssize_t read = ::recv(connection, buffer, sizeof buffer, 0);
                if (read <= 0)
                    break;
                m_request.append(buffer, read);
            }
            if (drip.count() <= 0) {
                ::send(connection, reply.constData(), reply.size(), MSG_NOSIGNAL);
            } else {
                const qsizetype head = reply.indexOf("\r\n\r\n") + 4;
                bool open = ::send(connection, reply.constData(), head, MSG_NOSIGNAL) == head;
                for (qsizetype i = head; open && i < reply.size(); ++i) {
                    std::this_thread::sleep_for(drip);
                    open = ::send(connection, reply.constData() + i, 1, MSG_NOSIGNAL) == 1;
                }
            }
            ::close(connection);
        });
    }

    // The request that answerOnce() read; call after the exchange.
    [[nodiscard]] QByteArray request()
    {
        if (m_server.joinable())
            m_server.join();
        return m_request;
    }

private:
    static bool complete(const QByteArray &request)
    {
        const qsizetype end = request.indexOf("\r\n\r\n");
        if (end < 0)
            return false;
        qsizetype length = 0;
        for (const QByteArray &line : request.left(end).split('\n')) {
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        }
        return request.size() >= end + 4 + length;
    }

    int m_socket = -1;
    int m_port = 0;
    std::thread m_server;
    QByteArray m_request;
};
