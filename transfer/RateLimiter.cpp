#include "transfer/RateLimiter.h"

#include "system/LocalClock.h"
#include "transfer/Sleeper.h"

#include <algorithm>

namespace {

// One second in the bucket's thousandths: a rate in bytes a second fills it by the rate for
// every millisecond.
constexpr std::int64_t kMillisecondsPerSecond = 1000;
// Rates beyond this are no limit anyone can reach, and keep the bucket's arithmetic in range.
constexpr std::uint64_t kHighestRate = std::uint64_t {1} << 40;

bool IsNoLimit(std::uint64_t bytesPerSecond)
{
    return bytesPerSecond == 0 || bytesPerSecond > kHighestRate;
}

} // namespace

RateLimiter::RateLimiter(const LocalClock &clock, Sleeper &sleeper)
    : m_clock(clock)
    , m_sleeper(sleeper)
{ }

bool RateLimiter::Take(std::size_t count, std::uint64_t bytesPerSecond)
{
    // Without a limit every receive passes this way: it needs no clock.
    if (IsNoLimit(bytesPerSecond)) {
        m_bLimited = false;
        return true;
    }
    const std::chrono::milliseconds wait = Debit(count, bytesPerSecond, m_clock.Steady());
    return wait.count() <= 0 || m_sleeper.Sleep(wait);
}

std::chrono::milliseconds RateLimiter::Debit(
    std::size_t count, std::uint64_t bytesPerSecond, std::chrono::milliseconds now)
{
    if (IsNoLimit(bytesPerSecond)) {
        m_bLimited = false;
        return std::chrono::milliseconds(0);
    }
    const auto rate = static_cast<std::int64_t>(bytesPerSecond);
    const std::int64_t capacity = rate * kMillisecondsPerSecond;
    if (!m_bLimited) {
        m_bLimited = true;
        m_tokens = 0;
    } else {
        // Only as long as it takes to fill the bucket counts, so a long pause can't overflow.
        const std::int64_t toFill = (capacity - std::min(m_tokens, capacity) + rate - 1) / rate;
        const std::int64_t elapsed =
            std::clamp<std::int64_t>((now - m_filledAt).count(), 0, toFill);
        m_tokens += elapsed * rate;
    }
    m_filledAt = now;
    m_tokens = std::min(m_tokens, capacity);
    m_tokens -= static_cast<std::int64_t>(count) * kMillisecondsPerSecond;
    if (m_tokens >= 0)
        return std::chrono::milliseconds(0);
    return std::chrono::milliseconds((-m_tokens + rate - 1) / rate);
}
