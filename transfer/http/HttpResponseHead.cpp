#include "transfer/http/HttpResponseHead.h"

#include "text/Characters.h"
#include "text/LeadingNumber.h"
#include "text/NetworkText.h"
#include "transfer/http/HttpHeaderField.h"
#include "transfer/texts/WorkerTexts.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::string_view kStatusLinePrefix = "HTTP/1.";
using WorkerTexts::kInvalidResponse;

// The largest length taken: a 64-bit count, short of the last six values.
constexpr std::uint64_t kLargestLength = 18'446'744'073'709'551'609U;

// A decimal number and nothing else, or none.
std::optional<std::uint64_t> ReadLength(std::string_view digits)
{
    const LeadingNumber length = ReadLeadingNumber(digits, {.most = kLargestLength, .whole = true});
    if (!length.found)
        return std::nullopt;
    return length.magnitude;
}

} // namespace

HttpResponseHead::HttpResponseHead()
{
    std::memset(m_buffer, 0, sizeof m_buffer);
}

HttpResponseHead::Progress HttpResponseHead::Add(const char *chunk, std::size_t size)
{
    m_nLastTaken = 0;
    if (m_nCollected == 0 && m_nPassed == 0
        && !std::string_view(chunk, size).starts_with(kStatusLinePrefix))
        return Progress::NoStatusLine;
    const std::size_t taken = std::min(size, kCapacity - m_nPassed - m_nCollected);
    // The line feed before the empty line may have come at the end of the bytes collected
    // before, with the CR of the empty line after it.
    std::size_t searchFrom = m_nCollected - std::min<std::size_t>(m_nCollected, 2);
    std::memcpy(m_buffer + m_nCollected, chunk, taken);
    m_nCollected += taken;
    m_nLastTaken = taken;
    for (;;) {
        // After an interim answer the response must follow, as far as it has come.
        if (m_nPassed > 0) {
            const std::size_t shown = std::min(m_nCollected, kStatusLinePrefix.size());
            if (Collected().substr(0, shown) != kStatusLinePrefix.substr(0, shown))
                return Progress::InvalidAfterInterim;
        }
        const std::optional<std::size_t> end = FindHeadEnd(Collected(), searchFrom);
        if (!end)
            return taken < size ? Progress::TooLong : Progress::NeedMore;
        if (!PassInterim(*end)) {
            m_bodyStart = *end;
            return Progress::HeaderEnded;
        }
        searchFrom = 0;
    }
}

bool HttpResponseHead::PassInterim(std::size_t end)
{
    const std::optional<int> code = StatusCode(Collected());
    if (!code || *code < 100 || *code > 199 || *code == 101)
        return false;
    m_nPassed += end;
    m_nCollected -= end;
    std::memmove(m_buffer, m_buffer + end, m_nCollected);
    return true;
}

std::string_view HttpResponseHead::Header() const
{
    return m_bodyStart ? Collected().substr(0, *m_bodyStart) : Collected();
}

std::string_view HttpResponseHead::Body() const
{
    if (!m_bodyStart)
        return {};
    return Collected().substr(*m_bodyStart);
}

bool EndsTheJobAtOnce(int code)
{
    return code >= 400 && code <= 499 && code != 408 && code != 416 && code != 425 && code != 429;
}

Step CheckStatusLine(std::string_view collected, bool rangeRequested)
{
    if (ReadHeadLine(collected, 0).next == std::string_view::npos)
        return Step::Failed(kInvalidResponse);
    const std::optional<StatusLineParts> parts = SplitStatusLine(collected);
    if (!parts)
        return Step::Failed(kInvalidResponse);
    const auto [code, reason] = *parts;
    if (code.size() != 3 || !std::all_of(code.begin(), code.end(), IsDigit))
        return Step::Failed(kInvalidResponse);
    if (code.front() == '2') {
        // A part of the file is no file, unless a part was what the request asked for.
        if (code == "206" && !rangeRequested)
            return Step::Failed(kInvalidResponse);
        return Step::GoOn();
    }
    if (std::string_view("1345").find(code.front()) != std::string_view::npos)
        return Step::Failed(WorkerTexts::DownloadError(ReasonPhraseText(reason)),
            EndsTheJobAtOnce(StatusCode(collected).value_or(0)));
    return Step::Failed(kInvalidResponse);
}

ContentLength FindContentLength(std::string_view header)
{
    constexpr std::string_view kName = "content-length";
    ContentLength found;
    ForEachHeaderField(header, [&](std::string_view name, std::string_view values) {
        if (!EqualsIgnoringCase(name, kName))
            return true;
        for (;;) {
            const std::size_t comma = values.find(',');
            const std::optional<std::uint64_t> length =
                ReadLength(TrimBlanks(values.substr(0, comma)));
            if (!length || (found.kind == ContentLength::Kind::Length && found.length != *length)) {
                found = {ContentLength::Kind::Invalid, 0};
                return false;
            }
            found = {ContentLength::Kind::Length, *length};
            if (comma == std::string_view::npos)
                return true;
            values.remove_prefix(comma + 1);
        }
    });
    return found;
}

TransferCoding FindTransferCoding(std::string_view header)
{
    constexpr std::string_view kName = "transfer-encoding";
    std::size_t codings = 0;
    bool onlyChunked = true;
    ForEachHeaderField(header, [&](std::string_view name, std::string_view values) {
        if (!EqualsIgnoringCase(name, kName))
            return true;
        for (;;) {
            const std::size_t comma = values.find(',');
            const std::string_view coding = TrimBlanks(values.substr(0, comma));
            if (!coding.empty()) {
                ++codings;
                onlyChunked = onlyChunked && EqualsIgnoringCase(coding, "chunked");
            }
            if (comma == std::string_view::npos)
                return true;
            values.remove_prefix(comma + 1);
        }
    });
    if (codings == 0)
        return TransferCoding::None;
    return codings == 1 && onlyChunked ? TransferCoding::Chunked : TransferCoding::Other;
}

bool IsHttp10(std::string_view collected)
{
    return collected.starts_with("HTTP/1.0 ");
}
