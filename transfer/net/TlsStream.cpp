#include "transfer/net/TlsStream.h"

#include "transfer/net/AttemptState.h"
#include "transfer/net/CertificateCheck.h"
#include "transfer/net/OpenSslLibrary.h"
#include "transfer/net/Socket.h"

#include <arpa/inet.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// Everything below runs once a handshake has begun, so OpenSSL is loaded.
const OpenSslLibrary &Ssl()
{
    return *OpenSsl();
}

TlsStream::Transport &TransportOf(BIO *bio)
{
    return *static_cast<TlsStream::Transport *>(Ssl().BIO_get_data(bio));
}

// BIO_clear_retry_flags.
void ClearRetryFlags(BIO *bio)
{
    Ssl().BIO_clear_flags(bio, BIO_FLAGS_RWS | BIO_FLAGS_SHOULD_RETRY);
}

int ReadFromSocket(BIO *bio, char *data, std::size_t size, std::size_t *readBytes)
{
    ClearRetryFlags(bio);
    TlsStream::Transport &transport = TransportOf(bio);
    std::size_t received = 0;
    transport.failure = transport.waits.Receive(transport.socket, data, size, received);
    if (transport.failure != IoResult::Ok)
        return 0;
    if (received == 0) {
        transport.closed = true;
        return 0;
    }
    transport.waits.NoteActivity();
    *readBytes = received;
    return 1;
}

int WriteToSocket(BIO *bio, const char *data, std::size_t size, std::size_t *written)
{
    ClearRetryFlags(bio);
    TlsStream::Transport &transport = TransportOf(bio);
    std::size_t sent = 0;
    transport.failure = transport.waits.Send(transport.socket, data, size, sent);
    if (transport.failure != IoResult::Ok)
        return 0;
    *written = sent;
    return 1;
}

long ControlSocket(BIO *bio, int command, long, void *)
{
    switch (command) {
    case BIO_CTRL_FLUSH:
        return 1;
    case BIO_CTRL_EOF:
        return TransportOf(bio).closed ? 1 : 0;
    default:
        return 0;
    }
}

// TLS's way to the socket: reads and writes that wait through SocketWaits. Made once and kept:
// OpenSSL hands out only a few hundred method numbers.
BIO_METHOD *SocketWaitsMethod()
{
    static BIO_METHOD *const method = [] {
        const OpenSslLibrary &ssl = Ssl();
        BIO_METHOD *made = ssl.BIO_meth_new(
            ssl.BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "dawnfetch socket waits");
        if (made
            && (!ssl.BIO_meth_set_read_ex(made, ReadFromSocket)
                || !ssl.BIO_meth_set_write_ex(made, WriteToSocket)
                || !ssl.BIO_meth_set_ctrl(made, ControlSocket))) {
            ssl.BIO_meth_free(made);
            made = nullptr;
        }
        return made;
    }();
    return method;
}

bool IsIpAddress(const std::string &host)
{
    unsigned char address[sizeof(in6_addr)];
    return ::inet_pton(AF_INET, host.c_str(), address) == 1
        || ::inet_pton(AF_INET6, host.c_str(), address) == 1;
}

struct ContextFree
{
    void operator()(SSL_CTX *context) const { Ssl().SSL_CTX_free(context); }
};

// The client side with verification on, TLS 1.2 at least, and the default trust store. A
// connection that closes without close_notify is not an error to OpenSSL: the stream itself
// tells that end apart from a confirmed one.
std::unique_ptr<SSL_CTX, ContextFree> MakeContext()
{
    const OpenSslLibrary &ssl = Ssl();
    std::unique_ptr<SSL_CTX, ContextFree> context(ssl.SSL_CTX_new(ssl.TLS_client_method()));
    // SSL_CTX_set_min_proto_version.
    if (!context
        || !ssl.SSL_CTX_ctrl(context.get(), SSL_CTRL_SET_MIN_PROTO_VERSION, TLS1_2_VERSION, nullptr)
        || !ssl.SSL_CTX_set_default_verify_paths(context.get()))
        return nullptr;
    ssl.SSL_CTX_set_verify(context.get(), SSL_VERIFY_PEER, nullptr);
    ssl.SSL_CTX_set_options(context.get(), SSL_OP_IGNORE_UNEXPECTED_EOF);
    // Whole records at a time off the socket rather than a header and a body apiece
    // (SSL_CTX_set_read_ahead), as many as have come, up to kSocketReadAhead bytes a receive.
    ssl.SSL_CTX_ctrl(context.get(), SSL_CTRL_SET_READ_AHEAD, 1, nullptr);
    ssl.SSL_CTX_set_default_read_buffer_len(context.get(), TlsStream::kSocketReadAhead);
    return context;
}

} // namespace

TlsStream::TlsStream(Socket &socket, SocketWaits &waits)
    : m_transport {socket, waits}
{ }

TlsStream::~TlsStream()
{
    // A stream that never began a handshake has nothing of OpenSSL's, which may not be loaded.
    if (!m_begun)
        return;
    Ssl().SSL_free(m_ssl);
    Ssl().ERR_clear_error();
}

IoResult TlsStream::Broken(IoResult result)
{
    m_open = false;
    Ssl().ERR_clear_error();
    return result;
}

Step TlsStream::Handshake(const std::string &address)
{
    // libssl and libcrypto are loaded here, at the first secure connection of the run.
    const OpenSslLibrary *const loaded = OpenSsl();
    if (!loaded || m_begun)
        return Step::Failed(kSecureConnectionFailed);
    const OpenSslLibrary &ssl = *loaded;
    m_begun = true;
    ssl.ERR_clear_error();
    BIO_METHOD *const method = SocketWaitsMethod();
    const auto context = MakeContext();
    if (!method || !context)
        return Step::Failed(kSecureConnectionFailed);
    m_ssl = ssl.SSL_new(context.get()); // holds its own reference to the context
    BIO *const bio = ssl.BIO_new(method);
    if (!m_ssl || !bio) {
        ssl.BIO_free(bio);
        Broken(IoResult::Failed);
        return Step::Failed(kSecureConnectionFailed);
    }
    ssl.BIO_set_data(bio, &m_transport);
    ssl.BIO_set_init(bio, 1);
    ssl.SSL_set_bio(m_ssl, bio, bio);

    // A name written with its final dot is the same name.
    std::string host = address;
    if (!host.empty() && host.back() == '.')
        host.pop_back();
    bool named = false;
    if (host.empty()) {
        named = false;
    } else if (IsIpAddress(host)) {
        named = ssl.X509_VERIFY_PARAM_set1_ip_asc(ssl.SSL_get0_param(m_ssl), host.c_str()) == 1;
    } else {
        // A name only in the certificate's subject is not taken for the site's: it must stand
        // among its subject alternative names.
        ssl.SSL_set_hostflags(
            m_ssl, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS | X509_CHECK_FLAG_NEVER_CHECK_SUBJECT);
        // SSL_set_tlsext_host_name.
        named = ssl.SSL_ctrl(m_ssl, SSL_CTRL_SET_TLSEXT_HOSTNAME, TLSEXT_NAMETYPE_host_name,
                    const_cast<char *>(host.c_str()))
                == 1
            && ssl.SSL_set1_host(m_ssl, host.c_str()) == 1;
    }
    if (!named) {
        Broken(IoResult::Failed);
        return Step::Failed(kSecureConnectionFailed);
    }

    if (ssl.SSL_connect(m_ssl) == 1) {
        m_open = true;
        ssl.ERR_clear_error();
        return Step::GoOn();
    }
    // A cancel wins; a failed verification comes next, even when the alert that OpenSSL sends
    // about it could not be written.
    const long verified = ssl.SSL_get_verify_result(m_ssl);
    const IoResult transport = m_transport.failure;
    Broken(IoResult::Failed);
    if (transport == IoResult::Cancelled)
        return Step::Cancelled();
    if (verified != X509_V_OK)
        return Step::Failed(CertificateRefusal(verified), true);
    return Step::Failed(kSecureConnectionFailed);
}

IoResult TlsStream::Read(void *buffer, std::size_t size, std::size_t &received)
{
    received = 0;
    if (m_next == m_end) {
        if (m_ended)
            return IoResult::Ok;
        if (!m_open)
            return IoResult::Failed;
        if (!m_readAhead)
            m_readAhead = std::make_unique_for_overwrite<char[]>(kReadAhead);
        const OpenSslLibrary &ssl = Ssl();
        ssl.ERR_clear_error();
        m_transport.failure = IoResult::Ok;
        std::size_t count = 0;
        if (ssl.SSL_read_ex(m_ssl, m_readAhead.get(), kReadAhead, &count) != 1)
            return ReadFailed();
        m_next = 0;
        m_end = count;
    }
    received = std::min({size, kMaxRead, m_end - m_next});
    std::memcpy(buffer, m_readAhead.get() + m_next, received);
    m_next += received;
    return IoResult::Ok;
}

IoResult TlsStream::ReadFailed()
{
    const OpenSslLibrary &ssl = Ssl();
    const int error = ssl.SSL_get_error(m_ssl, 0);
    if (m_transport.failure != IoResult::Ok)
        return Broken(m_transport.failure);
    if (error == SSL_ERROR_ZERO_RETURN) {
        // Either the server's close_notify, or (OpenSSL being told to take it so) a bare close.
        m_ended = true;
        m_endConfirmed = !m_transport.closed;
        Broken(IoResult::Ok);
        return IoResult::Ok;
    }
    return Broken(IoResult::Failed);
}

IoResult TlsStream::Write(const void *data, std::size_t size)
{
    if (!m_open)
        return IoResult::Failed;
    const OpenSslLibrary &ssl = Ssl();
    const char *next = static_cast<const char *>(data);
    while (size > 0) {
        ssl.ERR_clear_error();
        m_transport.failure = IoResult::Ok;
        std::size_t written = 0;
        if (ssl.SSL_write_ex(m_ssl, next, size, &written) != 1) {
            const IoResult failure = m_transport.failure;
            return Broken(failure != IoResult::Ok ? failure : IoResult::Failed);
        }
        next += written;
        size -= written;
    }
    return IoResult::Ok;
}
