#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// What the part file's name adds to the name of the file it becomes.
inline constexpr std::string_view kPartSuffix = ".part";

// The name a download gets as the `number`th choice: the name itself for 1, otherwise the name
// with " (number)" before its extension, the form browsers use: "setup-2.5 (2).zip",
// "top_dir (3).html". A name without an extension gets the number at its end ("directory (2)");
// so does a name whose only dot leads it (".profile (2)") or whose last dot ends it, or is
// followed by a blank ("file. (2)", "v1.2 final (2)"). A ".tar" before the last extension stays
// with it: "linux-6.1 (2).tar.xz".
std::string NumberedFileName(const std::string &name, unsigned number);

// The part file a download is written into until it is complete: "setup-2.5 (2).zip.part".
std::string PartFileName(const std::string &finalName);

// `name`, shortened where needed so that the longest form the program writes of it, the
// numbered part file name ("name (9999).ext.part"), has at most `nameMax` bytes: cut before its
// extension, at a UTF-8 character boundary, the extension kept. The name as it is when it fits.
std::string FittingFileName(const std::string &name, std::size_t nameMax);
