#pragma once

#include <string>
#include <string_view>
#include <vector>

// Addresses that reach the address book from outside its own entry dialog: the command line, a
// second start of the program, a drop onto a window, a link copied to the system clipboard.

// Whether `word` is one http://, https:// or ftp:// address: the scheme in any letter case, then
// a host, no blank or control character anywhere, only UTF-8 text, and no character that turns
// the direction of text (see text/Utf8.h).
bool IsDownloadAddress(std::string_view word);

// The words of a plain text (separated by blanks and line ends) that are download addresses, in
// order, each without the brackets or quotes around it and the punctuation after it that a
// sentence gives it; the other words are left out.
std::vector<std::string> AddressesInText(std::string_view text);

// The addresses of a text/uri-list, in order: one a line, comment lines (#) and every line that
// is not a download address left out.
std::vector<std::string> AddressesInUriList(std::string_view list);

// The file name extensions a copied link is taken with until the user chooses others: archives,
// disk images, packages and media.
inline constexpr const char *kDefaultLinkExtensions =
    "zip 7z rar tar gz tgz bz2 xz zst iso img dmg deb rpm apk msi exe appimage flatpak "
    "mp3 mp4 m4a mkv avi mov webm ogg flac wav";

// The extensions of a list as the user writes it: separated by blanks or commas, each with or
// without its leading dot, in lower case. An empty list is the default one.
std::vector<std::string> ParseExtensionList(std::string_view text);

// Whether a copied text is a download link: blanks at its ends aside, one download address
// whose file name (the last part of its path) ends with "." and one of `extensions`, in any
// letter case.
bool IsCopiedDownloadLink(std::string_view text, const std::vector<std::string> &extensions);
