#include "tests/fuzz/ChunkedInput.h"

#include <algorithm>
#include <cstring>
#include <fuzzer/FuzzedDataProvider.h>

ChunkedInput::ChunkedInput(const std::uint8_t *data, std::size_t size, std::size_t maxPiece)
{
    FuzzedDataProvider provider(data, size);
    m_bEndsInError = provider.ConsumeBool();
    while (provider.remaining_bytes() > 0) {
        const std::size_t length = provider.ConsumeIntegralInRange<std::size_t>(1, maxPiece);
        std::string piece = provider.ConsumeBytesAsString(length);
        if (piece.empty())
            break;
        m_pieces.push_back(std::move(piece));
    }
}

std::string ChunkedInput::Stream() const
{
    std::string stream;
    for (const std::string &piece : m_pieces)
        stream += piece;
    return stream;
}

bool ChunkedInput::Receive(char *buffer, std::size_t room, std::size_t &count)
{
    count = 0;
    if (m_nPiece == m_pieces.size())
        return !m_bEndsInError;
    if (room == 0)
        return true;
    const std::string &piece = m_pieces[m_nPiece];
    count = std::min(room, piece.size() - m_nOffset);
    std::memcpy(buffer, piece.data() + m_nOffset, count);
    m_nOffset += count;
    if (m_nOffset == piece.size()) {
        ++m_nPiece;
        m_nOffset = 0;
    }
    return true;
}
