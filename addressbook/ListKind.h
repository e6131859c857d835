#pragma once

// The number of an address list. Any other number names no list.
enum ListKind : int {
    kListNew = 0, // "New Addresses": BinURL0 … BinURL9
    kListFailed = 1, // "Failed Downloads": FailedURL0 … FailedURL9
    kListCancelled = 2, // "Cancelled Downloads": CancelURL0 … CancelURL9
};

// Every list holds at most this many addresses.
inline constexpr int kMaxSavedURLs = 10;
