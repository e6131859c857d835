#pragma once

#include "LockKeyState.h"

// The lock keys' indicators of the X keyboard extension, on the X display the program runs on.
class XkbLockKeyState final : public LockKeyState
{
public:
    // nullptr when the program is not on an X display or it has no keyboard extension.
    static std::unique_ptr<XkbLockKeyState> Open();

    bool Read(Locks &locks) override;

private:
    XkbLockKeyState(void *display, unsigned long caps, unsigned long num, unsigned long scroll);

    void *m_pDisplay; // the X display; owned by the toolkit
    unsigned long m_capsAtom;
    unsigned long m_numAtom;
    unsigned long m_scrollAtom;
};
