#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The file of addresses that --input names: one address a line; blank lines and lines that begin
// with '#' (after blanks) are skipped, blanks around an address are dropped, and a UTF-8
// byte-order mark at the start is skipped. "-" is standard input, whatever it is; any other path
// is followed through its links and must be a regular file or a pipe.
class AddressFile
{
public:
    static constexpr std::size_t kMaxLines = 100'000;
    // Bytes of one line, its line break not counted.
    static constexpr std::size_t kMaxLineBytes = std::size_t {64} * 1024;

    // Appends the addresses of `path` to `addresses`. False, with `error` set to a message that
    // begins with the file's name ("list.txt: line 7 is too long"), when the file is not one to
    // read, can't be read, or goes past a limit. Reading stops at the first address longer than
    // any address may be, which the address check refuses: no more is kept than a run can use.
    static bool Read(
        const std::string &path, std::vector<std::string> &addresses, std::string &error);

    // The same from the open descriptor `fd`, named `name` in the messages.
    static bool ReadFrom(
        int fd, const std::string &name, std::vector<std::string> &addresses, std::string &error);
};
