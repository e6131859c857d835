#pragma once

#include "transfer/net/ByteStream.h"
#include "transfer/net/Step.h"

#include <cstddef>
#include <memory>
#include <string>

class Socket;
struct ssl_st;

// The message for a handshake that failed for anything but the certificate: the connection cut
// or silent past the inactivity limit, a server that speaks no TLS or none we accept.
inline constexpr const char *kSecureConnectionFailed =
    "Could not make a secure connection with the server";

// TLS (1.2 at least, OpenSSL, loaded at the first handshake of the run) over a connected socket,
// with the server's certificate always verified: its chain against the system's trust store, found
// where OpenSSL looks by default (SSL_CERT_FILE and SSL_CERT_DIR move it), and its name or IP
// address against the host of the address. There is no way to turn verification off.
//
// Every byte on the wire goes through SocketWaits, so the handshake, every read and every write
// honour the cancel request and the inactivity limit. Bytes arriving from the network count as
// activity (the handshake's answers, a record that arrives in pieces): the stream stamps the
// activity time as they come. One Read hands out at most kMaxRead bytes, while underneath TLS
// takes whole records (up to about 16 KiB) off the socket, since a record can only be decrypted
// whole (as many records as have come, up to kSocketReadAhead bytes a receive), and the stream
// takes up to a record's worth of plain bytes from TLS at a time (kReadAhead), handing them out
// without another call into OpenSSL.
//
// A connection that closes without the server's close_notify ends the stream too (Read gives
// 0), with EndConfirmed() false: see BodyIsWhole. The socket stays the caller's; the stream
// sends no close_notify of its own.
class TlsStream final : public ByteStream
{
public:
    static constexpr std::size_t kReadAhead = std::size_t {16} * 1024;
    // The most TLS takes off the socket with one receive: as the plain stream does.
    static constexpr std::size_t kSocketReadAhead = std::size_t {256} * 1024;

    TlsStream(Socket &socket, SocketWaits &waits);
    ~TlsStream() override;

    // Runs the handshake for host, a name (sent as SNI and matched against the certificate's
    // names) or an IPv4 or IPv6 address (matched against its addresses). Once only. Cancelled
    // when a cancel request broke it off (and has been cleared), as it breaks off a socket call.
    // A certificate that failed verification fails final with the reason in a user's words
    // (CertificateCheck.h), since the certificate will be the same a minute later; any other
    // failure is kSecureConnectionFailed, retryable.
    Step Handshake(const std::string &host);

    // Only after a handshake that went on; otherwise they fail.
    IoResult Read(void *buffer, std::size_t size, std::size_t &received) override;
    IoResult Write(const void *data, std::size_t size) override;
    bool EndConfirmed() const override { return m_endConfirmed; }

    // What the transport underneath the TLS layer has seen. For the stream's own use.
    struct Transport
    {
        Socket &socket;
        SocketWaits &waits;
        IoResult failure = IoResult::Ok; // how the latest socket call failed
        bool closed = false; // the connection closed under us
    };

private:
    IoResult Broken(IoResult result);
    // Why SSL_read_ex gave nothing: the stream's end, or how it broke.
    IoResult ReadFailed();

    Transport m_transport;
    ssl_st *m_ssl = nullptr;
    bool m_begun = false; // Handshake was called, with OpenSSL loaded
    bool m_open = false; // handshake done, not ended, not broken
    bool m_ended = false;
    bool m_endConfirmed = false;
    std::unique_ptr<char[]> m_readAhead; // made at the first Read that needs it
    std::size_t m_next = 0;
    std::size_t m_end = 0;
};
