#pragma once

#include <optional>
#include <string_view>

// The data port a passive-mode reply names. The client connects to that port on the address
// of the control connection's peer, never to an address the reply names: a server behind a
// router often names its private address, and following it would let a server aim the client
// at another machine.

// "229 Entering Extended Passive Mode (|||6446|)": the port between the delimiters in
// parentheses (any one printable character, the same four times); none when there is no such
// port or it is outside 1 to 65535.
std::optional<int> ExtendedPassivePort(std::string_view reply);

// "227 Entering Passive Mode (h1,h2,h3,h4,p1,p2)": p1 × 256 + p2 of the six numbers that begin
// at the first digit after the code (the address they start with is not looked at); none when
// there are not six numbers of 0 to 255 or the port is 0.
std::optional<int> PassivePort(std::string_view reply);
