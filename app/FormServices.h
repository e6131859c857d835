#pragma once

#include "app/JobDesktop.h"

#include <QCoreApplication>
#include <QObject>

#include <atomic>
#include <cstdint>

#include <functional>
#include <string>

class CNimbDoc;
class ListBoxReport;
class LocalClock;
class MessageBoxes;
class RemoteAccess;
class SettingsStore;
class WorkerStarter;

// What the scheduling form works with, handed in by whoever makes it (the program, or a test).
// Everything here outlives the form. Each callable starts as the program's own.
struct FormServices
{
    CNimbDoc &doc;
    SettingsStore &settings;
    ListBoxReport &report;
    MessageBoxes &messages;
    // Starts the download attempts.
    WorkerStarter &workers;
    // The dial-up service a link the program dialled is hung up with.
    RemoteAccess &remoteAccess;
    // The local time the one-second tick compares with a job's start time.
    const LocalClock &clock;
    // Starts a timer on `form` with the given interval in milliseconds, whose expiries come as
    // the form's timer events; returns its id, 0 when the system refuses.
    std::function<int(QObject &form, int intervalMs)> startTimer =
        [](QObject &form, int intervalMs) { return form.startTimer(intervalMs); };
    // Asks the program to end with an exit code, once control is back in the event loop.
    std::function<void(int exitCode)> requestExit = [](int exitCode) {
        QCoreApplication::exit(exitCode);
    };
    // The sleep lock, the wake-up, the power service and the word to the desktop that a job
    // ended and of the countdown before the computer is put away.
    JobDesktop desktop {};
    // The download list's file; empty: the list is not kept across restarts.
    std::string listFile {};
    // The folder of the nights' files and of a summary held over a power off; empty: nights
    // are not kept.
    std::string nightsFolder {};
    // The list has changed: `waiting` is whether it holds an entry still to run (the autostart
    // entry follows it).
    std::function<void(bool waiting)> listChanged = [](bool) {};
    // The rate limit the attempts keep to, set at each tick from the list's night; nullptr:
    // none is kept.
    std::atomic<std::uint64_t> *rateLimit = nullptr;
};
