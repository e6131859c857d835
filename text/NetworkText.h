#pragma once

#include <string>
#include <string_view>

// Text a server sent, made fit for a report line: it can't move the cursor, clear the screen,
// colour or break the line in a terminal or in the window. Control characters (bytes 0 to 31 and
// 127) and bytes that are no UTF-8 become "\x" and two hexadecimal digits ("\x1b"); the C1
// controls U+0080 to U+009F and the line and paragraph separators U+2028 and U+2029 become "\u"
// and four ("\u009b"); a backslash becomes two, so that an escape always reads as one. Every
// other character stays as it is.
std::string EscapeControlCharacters(std::string_view text);
