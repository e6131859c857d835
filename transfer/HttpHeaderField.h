#pragma once

#include <optional>
#include <string_view>

// The value of the first line named `name` (in any letter case) in a response's header block,
// status line first, without the blanks around it. None when no line has that name.
std::optional<std::string_view> FindHeaderField(std::string_view header, std::string_view name);
