#pragma once

// What the computer does once a download is done: nothing, or it is put away.
enum class WhenDone {
    Nothing,
    Suspend,
    PowerOff,
};
