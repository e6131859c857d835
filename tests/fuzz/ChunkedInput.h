#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A fuzzer's input read as a byte stream cut into the pieces in which it arrives from a peer,
// with the way the stream ends. Read with libFuzzer's FuzzedDataProvider:
//   - the last byte: bit 0 set means a receive error after the last piece, clear means the peer
//     closes the connection;
//   - then, walking backwards from the end, the length of each piece less one (one byte when
//     maxPiece is at most 256, two otherwise, the high byte nearer the end);
//   - the pieces' bytes, in order, from the front.
// seeds.py writes inputs in this form.
class ChunkedInput
{
public:
    ChunkedInput(const std::uint8_t *data, std::size_t size, std::size_t maxPiece);

    const std::vector<std::string> &Pieces() const { return m_pieces; }
    bool EndsInError() const { return m_bEndsInError; }
    // All pieces, joined.
    std::string Stream() const;

    // One receive call of at most `room` bytes over what has arrived: the rest of the current
    // piece, up to `room`. After the last piece: false for an error, or true with `count` 0 for
    // a closed connection.
    bool Receive(char *buffer, std::size_t room, std::size_t &count);

private:
    std::vector<std::string> m_pieces;
    bool m_bEndsInError = false;
    std::size_t m_nPiece = 0;
    std::size_t m_nOffset = 0;
};
