#pragma once

#include "schedule/DownloadList.h"
#include "schedule/JobFormValues.h"

// The boxes of the list's entry dialog for an entry as it was given: its address, retries left
// and checksum, and its start as it stands in the list (" Now", "after the one before", or its
// time on the 12-hour clock with AM or PM).
JobFormValues EntryFormValues(const ListEntry &entry);
