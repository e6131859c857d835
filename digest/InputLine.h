#pragma once

#include <string>

// One line of an address file taken apart: the address and, where the line gives one, the
// checksum as it stands (to be read with ParseChecksum).
struct InputLine
{
    std::string address;
    std::string checksum; // empty when the line gives none
};

// Splits a line (blanks around it already dropped) in one of two places only, since an address
// may hold blanks: before its last word when that word begins with a checksum's label and a
// colon ("ADDRESS sha256:HEX"), or after its first word when that is 64 or 128 hex digits
// followed by two spaces ("HEX  ADDRESS", as sha256sum writes). Any other line is all address.
InputLine SplitInputLine(const std::string &line);
