#include "transfer/http/HttpResume.h"

#include "text/Characters.h"

#include "text/LeadingNumber.h"
#include "transfer/http/HttpHeaderField.h"
#include "transfer/http/HttpResponseHead.h"

namespace {

constexpr std::string_view kStatusLinePrefix = "HTTP/1.";

bool IsUsableValidator(std::string_view value)
{
    if (value.empty() || value.size() > kMaxValidatorLength)
        return false;
    // A tab is a blank inside a field's value, not a control character there: it goes back to
    // the server as it came.
    for (const char c : value) {
        if (IsControlCharacter(c) && c != '\t')
            return false;
    }
    return true;
}

// Reads a decimal number at the front of `text` and moves past it. None when there is no digit
// or the number does not fit.
std::optional<std::uint64_t> TakeNumber(std::string_view &text)
{
    const LeadingNumber number = ReadLeadingNumber(text, {});
    if (!number.found)
        return std::nullopt;
    text.remove_prefix(number.end);
    return number.magnitude;
}

bool TakePrefix(std::string_view &text, std::string_view prefix)
{
    if (!text.starts_with(prefix))
        return false;
    text.remove_prefix(prefix.size());
    return true;
}

// The unit and the blank that follow it: "bytes ", in any letter case.
bool TakeBytesUnit(std::string_view &text)
{
    constexpr std::string_view kUnit = "bytes";
    if (text.size() <= kUnit.size() || !StartsWithIgnoringCase(text, kUnit))
        return false;
    text.remove_prefix(kUnit.size());
    if (text.front() != ' ')
        return false;
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    return true;
}

// Whether a 206 names another version of the file than the validator sent: its own validator of
// the same kind differs. One that carries none is taken on its Content-Range alone.
bool NamesAnotherVersion(std::string_view header, std::string_view validator)
{
    const bool entityTag = validator.starts_with('"');
    const auto own = FindHeaderField(header, entityTag ? "ETag" : "Last-Modified");
    return own && *own != validator;
}

// Whether a Content-Range names the empty range at the offset, "bytes N-(N-1)/*" (or "/N"): the
// server has nothing past the part file, which then holds the whole file, when no size said
// otherwise.
bool IsEmptyRangeAt(std::string_view value, const ResumeRequest &request)
{
    if (request.offset == 0 || (request.wholeSize && *request.wholeSize != request.offset)
        || !TakeBytesUnit(value))
        return false;
    const auto first = TakeNumber(value);
    if (first != request.offset || !TakePrefix(value, "-"))
        return false;
    const auto last = TakeNumber(value);
    if (last != request.offset - 1 || !TakePrefix(value, "/"))
        return false;
    if (value == "*")
        return true;
    const auto total = TakeNumber(value);
    return total == request.offset && value.empty();
}

ResumeVerdict ClassifyPartialContent(std::string_view collected, const ResumeRequest &request)
{
    ResumeVerdict verdict;
    verdict.answer = ResumeAnswer::Mismatch;
    const auto value = FindHeaderField(collected, "Content-Range");
    if (value && IsEmptyRangeAt(*value, request)) {
        verdict.answer = ResumeAnswer::Complete;
        return verdict;
    }
    const auto range = value ? ParseContentRange(*value) : std::nullopt;
    if (!range || range->first != request.offset)
        return verdict;
    if (!request.validator.empty() && NamesAnotherVersion(collected, request.validator))
        return verdict;
    // The file's size: the first answer's, which a range's total must agree with.
    std::optional<std::uint64_t> wholeSize = request.wholeSize;
    if (range->total && wholeSize && *range->total != *wholeSize)
        return verdict;
    if (!wholeSize)
        wholeSize = range->total;
    if (wholeSize && range->last >= *wholeSize)
        return verdict;
    const std::uint64_t rangeLength = range->last - range->first + 1;
    // A chunked range says its length only by its chunks.
    const ContentLength length = FindTransferCoding(collected) == TransferCoding::None
        ? FindContentLength(collected)
        : ContentLength {};
    if (length.kind == ContentLength::Kind::Invalid
        || (length.kind == ContentLength::Kind::Length && length.length != rangeLength)) {
        verdict.answer = ResumeAnswer::Contradiction;
        return verdict;
    }
    verdict.answer = ResumeAnswer::Append;
    verdict.rangeLength = rangeLength;
    verdict.wholeSize = wholeSize;
    return verdict;
}

} // namespace

std::string FindResumeValidator(std::string_view header)
{
    if (const auto tag = FindHeaderField(header, "ETag");
        tag && !tag->starts_with("W/") && IsUsableValidator(*tag))
        return std::string(*tag);
    if (const auto modified = FindHeaderField(header, "Last-Modified");
        modified && IsUsableValidator(*modified))
        return std::string(*modified);
    return {};
}

std::string ResumeRequestLines(std::uint64_t offset, std::string_view validator)
{
    if (offset == 0 || (!validator.empty() && !IsUsableValidator(validator)))
        return {};
    std::string range = "Range: bytes=" + std::to_string(offset) + "-\r\n";
    // Without a validator the bytes asked for again (OverlapCheck.h) vouch for the file.
    if (validator.empty())
        return range;
    return range + "If-Range: " + std::string(validator) + "\r\n";
}

std::optional<ContentRange> ParseContentRange(std::string_view value)
{
    ContentRange range;
    if (!TakeBytesUnit(value))
        return std::nullopt;
    const auto first = TakeNumber(value);
    if (!first || !TakePrefix(value, "-"))
        return std::nullopt;
    const auto last = TakeNumber(value);
    if (!last || *last < *first || !TakePrefix(value, "/"))
        return std::nullopt;
    range.first = *first;
    range.last = *last;
    if (value == "*")
        return range;
    range.total = TakeNumber(value);
    if (!range.total || !value.empty() || *range.total <= range.last)
        return std::nullopt;
    return range;
}

std::optional<std::uint64_t> ParseUnsatisfiedRange(std::string_view value)
{
    if (!TakeBytesUnit(value) || !TakePrefix(value, "*/"))
        return std::nullopt;
    const auto total = TakeNumber(value);
    if (!total || !value.empty())
        return std::nullopt;
    return total;
}

ResumeVerdict ClassifyResumeAnswer(std::string_view collected, const ResumeRequest &request)
{
    const auto verdict = [](ResumeAnswer answer) {
        return ResumeVerdict {answer, 0, std::nullopt};
    };
    // Whatever would be written as the file from its first byte is a whole file.
    if (!collected.starts_with(kStatusLinePrefix))
        return verdict(ResumeAnswer::Afresh);
    const std::optional<int> code = StatusCode(collected);
    if (code == 206)
        return ClassifyPartialContent(collected, request);
    if (code == 416) {
        // The part file holds the whole file only when it is as long as the file the first
        // answer announced.
        const auto value = FindHeaderField(collected, "Content-Range");
        const auto total = value ? ParseUnsatisfiedRange(*value) : std::nullopt;
        if (total != request.offset)
            return verdict(ResumeAnswer::Other);
        if (request.wholeSize && *request.wholeSize != request.offset)
            return verdict(ResumeAnswer::Mismatch);
        return verdict(ResumeAnswer::Complete);
    }
    // The status check fails a line without an end or a space, and a code that begins with 1,
    // 3, 4 or 5; anything else goes on to the body.
    const HeadLine line = ReadHeadLine(collected, 0);
    const std::size_t space = line.text.find(' ');
    if (line.next == std::string_view::npos || space == std::string_view::npos)
        return verdict(ResumeAnswer::Other);
    const std::string_view lead = line.text.substr(space + 1, 1);
    if (!lead.empty() && std::string_view("1345").find(lead.front()) != std::string_view::npos)
        return verdict(ResumeAnswer::Other);
    return verdict(ResumeAnswer::Afresh);
}
