#include "tests/support/servers/TlsAnswerServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <stdexcept>

namespace {

constexpr std::chrono::seconds kReceivedWait {5};
// A client that stops halfway never holds the thread longer than this.
constexpr timeval kSocketTimeout {5, 0};

SSL_CTX *Context(void *context)
{
    return static_cast<SSL_CTX *>(context);
}

} // namespace

TlsAnswerServer::TlsAnswerServer(const std::filesystem::path &certificate,
    const std::filesystem::path &key, std::string answer, Ending ending, const std::string &address)
    : m_address(address)
    , m_answer(std::move(answer))
    , m_ending(ending)
{
    SSL_CTX *context = SSL_CTX_new(TLS_server_method());
    m_context = context;
    if (!context || SSL_CTX_use_certificate_chain_file(context, certificate.c_str()) != 1
        || SSL_CTX_use_PrivateKey_file(context, key.c_str(), SSL_FILETYPE_PEM) != 1) {
        SSL_CTX_free(context);
        throw std::runtime_error("TlsAnswerServer: could not load " + certificate.string());
    }

    sockaddr_in local {};
    local.sin_family = AF_INET;
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    m_stopFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    socklen_t length = sizeof local;
    if (m_listener < 0 || m_stopFd < 0
        || ::inet_pton(AF_INET, address.c_str(), &local.sin_addr) != 1
        || ::bind(m_listener, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0
        || ::listen(m_listener, 1) != 0
        || ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&local), &length) != 0) {
        for (const int fd : {m_listener, m_stopFd})
            if (fd >= 0)
                ::close(fd);
        SSL_CTX_free(context);
        throw std::runtime_error("TlsAnswerServer: could not listen on " + address);
    }
    m_port = ntohs(local.sin_port);
    m_thread = std::thread([this] { Serve(); });
}

TlsAnswerServer::~TlsAnswerServer()
{
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(m_stopFd, &one, sizeof one);
    m_thread.join();
    ::close(m_listener);
    ::close(m_stopFd);
    SSL_CTX_free(Context(m_context));
}

std::string TlsAnswerServer::Received() const
{
    std::unique_lock lock(m_mutex);
    m_changed.wait_for(lock, kReceivedWait, [&] { return m_finished; });
    return m_received;
}

std::string TlsAnswerServer::ServerName() const
{
    std::unique_lock lock(m_mutex);
    m_changed.wait_for(lock, kReceivedWait, [&] { return m_finished; });
    return m_serverName;
}

void TlsAnswerServer::Serve()
{
    pollfd waits[2] = {{m_listener, POLLIN, 0}, {m_stopFd, POLLIN, 0}};
    int connection = -1;
    while (connection < 0) {
        if (::poll(waits, 2, -1) < 0 || (waits[1].revents & POLLIN) != 0)
            break;
        connection = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
    }
    if (connection >= 0) {
        ::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &kSocketTimeout, sizeof kSocketTimeout);
        ::setsockopt(connection, SOL_SOCKET, SO_SNDTIMEO, &kSocketTimeout, sizeof kSocketTimeout);
        SSL *ssl = SSL_new(Context(m_context));
        std::string request;
        std::string serverName;
        if (ssl && SSL_set_fd(ssl, connection) == 1 && SSL_accept(ssl) == 1) {
            if (const char *name = SSL_get_servername(ssl, TLSEXT_NAMETYPE_host_name))
                serverName = name;
            char chunk[1024];
            std::size_t got = 0;
            while (request.find("\r\n\r\n") == std::string::npos
                && SSL_read_ex(ssl, chunk, sizeof chunk, &got) == 1)
                request.append(chunk, got);
            std::size_t written = 0;
            if (SSL_write_ex(ssl, m_answer.data(), m_answer.size(), &written) == 1
                && m_ending == Ending::CloseNotify)
                SSL_shutdown(ssl);
        }
        SSL_free(ssl);
        ::close(connection);
        const std::lock_guard lock(m_mutex);
        m_received = request;
        m_serverName = serverName;
    }
    ERR_clear_error();
    const std::lock_guard lock(m_mutex);
    m_finished = true;
    m_changed.notify_all();
}
