#include "res/StringTable.h"

#include "res/ResourceIds.h"

#include <cstdio>
#include <cstdlib>

namespace {

struct StringEntry
{
    int id;
    const char *text;
};

const StringEntry kStrings[] = {
    {kIdsSocketsInitFailed, "Windows sockets initialization failed."},
    {kIdsDocumentType, "Dawnfetch\n\nNimb\n\n\nNimb.Document\nNimb Document"},
    {kIdsAppTitle, "Dawnfetch"},
    {kIdsIdleMessage, "Ready"},
    {kIdsPageNew, "New Addresses"},
    {kIdsPageFailed, "Failed Downloads"},
    {kIdsPageCancelled, "Cancelled Downloads"},
    {kIdsClipboardTitle, "Dawnfetch \u2013 Clipboard"},
    {kIdsListColumns, "Name\nHost\nStart\nProgress\nSpeed\nTime left\nState"},
};

} // namespace

const char *FindResourceString(int id)
{
    for (const StringEntry &entry : kStrings) {
        if (entry.id == id)
            return entry.text;
    }
    return nullptr;
}

std::string ResourceString(int id)
{
    const char *text = FindResourceString(id);
    if (!text) {
        std::fprintf(stderr, "Dawnfetch: the string table has no string %d\n", id);
        std::abort();
    }
    return text;
}

std::string ResourceStringPart(int id, int index)
{
    const std::string text = ResourceString(id);
    std::size_t begin = 0;
    for (int part = 0; part < index; ++part) {
        begin = text.find('\n', begin);
        if (begin == std::string::npos)
            return {};
        ++begin;
    }
    return text.substr(begin, text.find('\n', begin) - begin);
}
