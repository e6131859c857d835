#pragma once

#include "DialogTemplate.h"

#include <span>

// The templates of the program's windows, each in a file of its own.
extern const DialogTemplate kDialogForm; // 130, the scheduling form
extern const DialogTemplate kDialogAboutBox; // 100
extern const DialogTemplate kDialogHelp; // 103

// Every template, in the order of their numbers.
std::span<const DialogTemplate *const> AllDialogTemplates();

// The template with the number `id`, or nullptr.
const DialogTemplate *FindDialogTemplate(int id);
