#include "transfer/net/ByteStream.h"

bool BodyIsWhole(
    bool endConfirmed, std::optional<std::uint64_t> contentLength, std::uint64_t bodyBytes)
{
    if (contentLength)
        return bodyBytes >= *contentLength;
    return endConfirmed;
}
