#include "res/AcceleratorTable.h"
#include "res/ResourceIds.h"

namespace {

const AcceleratorTemplate kEntries[] = {
    {"Ctrl+N", kIdCmdFileNew},
    {"Ctrl+O", kIdCmdFileOpen},
    {"Ctrl+S", kIdCmdFileSave},
    {"Ctrl+Z", kIdCmdEditUndo},
    {"Alt+Backspace", kIdCmdEditUndo},
    {"Ctrl+X", kIdCmdEditCut},
    {"Shift+Del", kIdCmdEditCut},
    {"Ctrl+C", kIdCmdEditCopy},
    {"Ctrl+Ins", kIdCmdEditCopy},
    {"Ctrl+V", kIdCmdEditPaste},
    {"Shift+Ins", kIdCmdEditPaste},
    {"Ctrl+Q", kIdCmdAppExit},
    {"F6", kIdCmdNextPane},
    {"Shift+F6", kIdCmdPrevPane},
};

} // namespace

const AcceleratorTable kAcceleratorsMainFrame {kIdrMainFrame, kEntries};
