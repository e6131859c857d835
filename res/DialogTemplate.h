#pragma once

#include <span>

// A dialog template as data: the window and its controls in dialog units, in creation order
// (which is also the keyboard's tab order). Built into widgets by BuildDialog (DialogBuilder.h).

// The id of a control that code never looks up (labels, frames, pictures).
inline constexpr int kNoControlId = -1;

enum class ControlKind {
    Label, // static text
    Picture, // a bitmap resource, drawn to fill the control
    Icon, // an icon resource
    GroupFrame, // a frame around other controls, with an optional title
    PushButton,
    DefaultPushButton,
    CheckBox,
    RadioButton,
    EditBox,
    ListBox,
    ListView, // rows in columns with a header, a whole row selected at a time; its model is code's
};

// Styles of a control; several may be combined.
namespace ControlStyle {
inline constexpr unsigned kNone = 0;
inline constexpr unsigned kGroup = 1u << 0; // starts a new group (radio buttons: a new choice)
inline constexpr unsigned kTabStop = 1u << 1;
inline constexpr unsigned kBorder = 1u << 2;
inline constexpr unsigned kAutoHScroll = 1u << 3; // an edit box scrolls sideways as text grows
inline constexpr unsigned kAutoVScroll = 1u << 4;
inline constexpr unsigned kHScroll = 1u << 5; // horizontal scroll bar
inline constexpr unsigned kVScroll = 1u << 6; // vertical scroll bar
inline constexpr unsigned kMultiline = 1u << 7; // edit box of several lines; button text on lines
inline constexpr unsigned kReadOnly = 1u << 8;
inline constexpr unsigned kPassword = 1u << 9; // masked entry
inline constexpr unsigned kNoPrefix = 1u << 10; // '&' is shown as itself, not as an access key
inline constexpr unsigned kSorted = 1u << 11;
inline constexpr unsigned kNotify = 1u << 12; // a list box tells its parent of clicks
inline constexpr unsigned kNoIntegralHeight = 1u << 13;
} // namespace ControlStyle

// Styles of the window a template describes.
namespace DialogStyle {
inline constexpr unsigned kNone = 0;
inline constexpr unsigned kChild = 1u << 0; // a form inside another window
inline constexpr unsigned kPopup = 1u << 1; // a window of its own
inline constexpr unsigned kCaption = 1u << 2;
inline constexpr unsigned kSysMenu = 1u << 3;
inline constexpr unsigned kModalFrame = 1u << 4;
inline constexpr unsigned kThickFrame = 1u << 5; // the user may resize it
inline constexpr unsigned kMinimizeBox = 1u << 6;
inline constexpr unsigned kMaximizeBox = 1u << 7;
inline constexpr unsigned kVisible = 1u << 8;
inline constexpr unsigned kClientEdge = 1u << 9; // sunken edge around the client area
} // namespace DialogStyle

struct ControlTemplate
{
    int id;
    ControlKind kind;
    const char *text; // UTF-8; for a picture or icon, unused
    int x, y, width, height; // dialog units
    unsigned style = ControlStyle::kNone;
    int resource = 0; // the bitmap or icon of a picture or icon
    // The name a screen reader gives the control where the label in front of it does not fit.
    const char *accessibleName = nullptr;
};

struct DialogTemplate
{
    int id;
    const char *caption; // UTF-8; empty for none
    int x, y, width, height; // dialog units; the size of the client area
    const char *fontFace;
    int fontPointSize;
    unsigned style;
    std::span<const ControlTemplate> controls;
};
