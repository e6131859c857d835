#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

class CNimbDoc;
class CheckpointStore;
struct DownloadList;

// A part file of ours that no download holds: left by a run that ended without finishing it.
struct LeftoverPart
{
    std::string partName;
    std::uint64_t size = 0;

    friend bool operator==(const LeftoverPart &, const LeftoverPart &) = default;
};

// The part files in `folder` that hold a record of ours, are not named in `heldNames` (the part
// files the job and the list's entries hold), whose record names none of `heldAddresses` (the
// addresses they will download, which find their part files again) and that no running
// download holds locked, in the order of their names. Changes nothing.
std::vector<LeftoverPart> FindLeftoverParts(const std::string &folder, const CheckpointStore &store,
    const std::set<std::string> &heldNames, const std::set<std::string> &heldAddresses = {});

// The report's line for one: "Left from an earlier download: setup.zip.part, 1.2 MB".
std::string LeftoverPartLine(const LeftoverPart &part);

// What the job and the list's entries hold: their part files' names, and the addresses that will
// find theirs again.
struct HeldParts
{
    std::set<std::string> names;
    std::set<std::string> addresses;
};
HeldParts PartsHeldBy(const CNimbDoc &job, const DownloadList &list);

// Removes the part file `partName` in `folder` and its record, only while it is still a leftover
// of ours: a regular file with our record that no download holds (it is held locked while it
// goes). False, with nothing removed, otherwise.
bool RemoveLeftoverPart(
    const std::string &folder, CheckpointStore &store, const std::string &partName);
