#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

// Whether downloads wait because the connection is metered, as NetworkManager's Metered
// property says: 1 (yes) and 3 (guessed yes) hold them, 2 (no) and 4 (guessed no) let them go;
// 0 (unknown) and no answer at all change nothing. The first answer counts at once; a change
// counts once it has stood for kDebounce, so a connection that flaps does not stop and start
// the download each time. User-interface thread only.
class MeteredRule
{
public:
    static constexpr std::chrono::seconds kDebounce {5};

    // `allowed`: the user lets downloads run over metered connections; nothing is ever held.
    explicit MeteredRule(bool allowed);

    // Takes the property as read at `now` (a steady time), none when NetworkManager did not
    // answer, and gives whether downloads are held.
    bool Judge(std::optional<std::uint32_t> metered, std::chrono::milliseconds now);
    bool Held() const { return m_bHeld; }

private:
    bool m_bAllowed;
    bool m_bHeld = false;
    bool m_bAnswered = false; // an answer that counts has come
    std::optional<bool> m_pending; // a change not yet counted, and since when it stands
    std::chrono::milliseconds m_pendingSince {0};
};
