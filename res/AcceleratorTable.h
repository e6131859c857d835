#pragma once

#include <span>

// A keyboard table as data: a key combination, written the portable way ("Ctrl+N"), and the
// command it gives.
struct AcceleratorTemplate
{
    const char *keys;
    int command;
};

struct AcceleratorTable
{
    int id;
    std::span<const AcceleratorTemplate> entries;
};

// 128, the main window's: the standard document and editing keys.
extern const AcceleratorTable kAcceleratorsMainFrame;
