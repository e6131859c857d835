#pragma once

#include <string>

// What the user entered on the scheduling form, as the form's data exchange last took it from
// the controls. Texts are UTF-8.
struct FormValues
{
    std::string address; // box 1002, at most 100 characters
    int amPm = 0; // 0 AM, 1 PM, -1 neither
    int now = 0; // the " Now" box: 0 or 1
    std::string hour; // box 1000, at most 2 characters
    std::string minute; // box 1001, at most 2 characters
    std::string retries; // box 1003, at most 4 characters
};
