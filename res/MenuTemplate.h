#pragma once

#include <span>

// A menu bar as data. An item on the bar itself may be a command of its own.
enum class MenuItemKind {
    Command,
    Popup, // opens `items`
    Separator,
};

struct MenuItemTemplate
{
    MenuItemKind kind;
    const char *text; // UTF-8, '&' before the access key
    int command = 0; // for a command
    std::span<const MenuItemTemplate> items = {}; // for a pop-up
};

struct MenuTemplate
{
    int id;
    std::span<const MenuItemTemplate> items;
};

extern const MenuTemplate kMenuMainFrame; // 128
extern const MenuTemplate kMenuPanel; // 129, the panel icon's
