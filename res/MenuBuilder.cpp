#include "res/MenuBuilder.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QWidget>

namespace {

QAction *MakeCommand(const MenuItemTemplate &item, QObject &owner,
    const std::function<void(int)> &onCommand, std::map<int, QAction *> &actions)
{
    auto *action = new QAction(QString::fromUtf8(item.text), &owner);
    const int command = item.command;
    QObject::connect(
        action, &QAction::triggered, &owner, [onCommand, command] { onCommand(command); });
    actions[command] = action;
    return action;
}

void FillMenu(std::span<const MenuItemTemplate> items, QMenu &menu,
    const std::function<void(int)> &onCommand, std::map<int, QAction *> &actions)
{
    for (const MenuItemTemplate &item : items) {
        switch (item.kind) {
        case MenuItemKind::Command:
            menu.addAction(MakeCommand(item, menu, onCommand, actions));
            break;
        case MenuItemKind::Separator:
            menu.addSeparator();
            break;
        case MenuItemKind::Popup: {
            QMenu *popup = menu.addMenu(QString::fromUtf8(item.text));
            FillMenu(item.items, *popup, onCommand, actions);
            break;
        }
        }
    }
}

} // namespace

std::map<int, QAction *> BuildMenu(
    const MenuTemplate &items, QMenu &menu, const std::function<void(int command)> &onCommand)
{
    std::map<int, QAction *> actions;
    FillMenu(items.items, menu, onCommand, actions);
    return actions;
}

std::map<int, QAction *> BuildMenuBar(
    const MenuTemplate &menu, QMenuBar &bar, const std::function<void(int command)> &onCommand)
{
    std::map<int, QAction *> actions;
    for (const MenuItemTemplate &item : menu.items) {
        switch (item.kind) {
        case MenuItemKind::Command:
            bar.addAction(MakeCommand(item, bar, onCommand, actions));
            break;
        case MenuItemKind::Separator:
            bar.addSeparator();
            break;
        case MenuItemKind::Popup: {
            QMenu *popup = bar.addMenu(QString::fromUtf8(item.text));
            FillMenu(item.items, *popup, onCommand, actions);
            break;
        }
        }
    }
    return actions;
}

int InstallAccelerators(const AcceleratorTable &table, QWidget &window,
    const std::function<bool(int command)> &handles,
    const std::function<void(int command)> &onCommand)
{
    int bound = 0;
    for (const AcceleratorTemplate &entry : table.entries) {
        if (!handles(entry.command))
            continue;
        auto *shortcut = new QShortcut(
            QKeySequence(QString::fromLatin1(entry.keys), QKeySequence::PortableText), &window);
        const int command = entry.command;
        QObject::connect(
            shortcut, &QShortcut::activated, &window, [onCommand, command] { onCommand(command); });
        ++bound;
    }
    return bound;
}
