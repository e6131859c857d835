#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

// What is known to be on the disk of a part file at its last checkpoint, and what it is a part
// of: enough for a later run (after a Ctrl-C, a crash or a reboot) to know the part file as its
// own and to resume it without splicing another file's bytes onto it.
struct PartCheckpoint
{
    std::string address; // the download's address, as the job holds it
    std::string finalName; // the name the part file is renamed to when complete
    std::string validator; // the first answer's ETag or Last-Modified; may be empty
    std::string contentType; // the first answer's Content-Type; may be empty
    std::optional<std::uint64_t> wholeSize; // the whole file's size, where a server gave it
    std::uint64_t size = 0; // the part file's bytes that were on the disk at the checkpoint
    // The part file itself: a record beside another file is not that file's.
    dev_t device = 0;
    ino_t inode = 0;

    friend bool operator==(const PartCheckpoint &, const PartCheckpoint &) = default;
};

// The longest record text read back; anything longer is not one of ours.
inline constexpr std::size_t kMaxCheckpointText = std::size_t {16} * 1024;

// The record as text, one "key=value" line each after a first line naming the form; bytes of a
// value that could end or break a line (controls, DEL, '%') are written as %XX.
std::string EncodeCheckpoint(const PartCheckpoint &record);
// The same into `text`, replacing what it held: once `text` has the room, nothing is allocated,
// so that a running download's checkpoints allocate nothing.
void EncodeCheckpointInto(const PartCheckpoint &record, std::string &text);
// A value as the record text writes it, for lines of other records of ours.
std::string EscapeCheckpointValue(std::string_view value);

// The record the text holds; none when it is not a whole, well-formed record of ours. Keys of
// a later form that this one does not know are passed over.
std::optional<PartCheckpoint> DecodeCheckpoint(std::string_view text);
