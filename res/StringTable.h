#pragma once

#include <string>

// The string table: the program's fixed texts by number, UTF-8.

// The text with the number `id`, or nullptr.
const char *FindResourceString(int id);

// The text with the number `id`; a number the table lacks is a fault of the program and stops it
// with a message naming the number.
std::string ResourceString(int id);

// Part `index` (from 0) of a text whose parts are separated by line feeds, as the document-type
// string is; the empty text past the last part.
std::string ResourceStringPart(int id, int index);
