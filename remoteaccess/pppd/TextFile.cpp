#include "remoteaccess/pppd/TextFile.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

bool ReadTextFile(const std::string &path, std::string &text)
{
    text.clear();
    std::error_code error;
    if (std::filesystem::is_directory(path, error))
        return false;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
        text.clear();
        return false;
    }
    return true;
}
