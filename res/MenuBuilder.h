#pragma once

#include "res/AcceleratorTable.h"
#include "res/MenuTemplate.h"

#include <functional>
#include <map>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

// Fills `bar` from `menu`. Choosing a command calls `onCommand` with its number. Returns every
// command's action by number.
std::map<int, QAction *> BuildMenuBar(
    const MenuTemplate &menu, QMenuBar &bar, const std::function<void(int command)> &onCommand);

// Fills the pop-up `menu` from the items of `menu` in the same way.
std::map<int, QAction *> BuildMenu(
    const MenuTemplate &items, QMenu &menu, const std::function<void(int command)> &onCommand);
// Binds the keys of `table` on `window` for the commands `handles` answers true for; keys of
// commands nobody handles stay with the control that has the focus. Returns how many were bound.
int InstallAccelerators(const AcceleratorTable &table, QWidget &window,
    const std::function<bool(int command)> &handles,
    const std::function<void(int command)> &onCommand);
