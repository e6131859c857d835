#pragma once

struct ListEntry;
class CheckpointStore;

// An entry read from the list of an earlier build keeps its part file's whole mark in the list:
// its device, inode, size and time, its validator and the whole file's size. The list keeps
// only the part file's name and leaves the rest to the part file's checkpoint record. This gives
// such a part file a record made from the mark, when the file is still as marked and has none
// (brought to the disk first, so that the record claims no byte that is not there), and then
// leaves the entry only the part's name. An entry without a whole mark is left as it is; whether
// the entry changed.
bool TakeOldPartMark(ListEntry &entry, CheckpointStore &store);
