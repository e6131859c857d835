#pragma once

#include <cctype>
#include <string>
#include <string_view>

// A row's description as a parameterized test's name, which takes only letters, digits and
// underscores: each run of other characters becomes one underscore.
//   INSTANTIATE_TEST_SUITE_P(…, testing::ValuesIn(kCases),
//       [](const auto &row) { return CaseName(row.param.name); });
inline std::string CaseName(std::string_view description)
{
    std::string name;
    bool gap = false;
    for (const char c : description) {
        if (std::isalnum(static_cast<unsigned char>(c)) == 0) {
            gap = !name.empty();
            continue;
        }
        if (gap)
            name += '_';
        gap = false;
        name += c;
    }
    return name;
}
