#include "app/HelpText.h"

// The pieces are written with plain line feeds; joining gives every line its "\r\r\n".
const std::array<std::string_view, 4> kHelpText {
    R"(HOW  TO  USE  Dawnfetch 2.5

WHAT DAWNFETCH IS FOR
    Keep Dawnfetch running while you browse the Web. Whenever you find a file you
    want, copy its download address into Dawnfetch instead of downloading it there
    and then. When you have finished browsing, schedule the downloads: Dawnfetch
    fetches the files for you, now or at a time you choose, while you do something
    else or sleep.

USING THIS HELP
    Read this guide once before you start browsing. You need two skills, and both
    are explained below:
      - running two programs at the same time and switching between them;
      - copying a download address from a web page.

GETTING STARTED
1.  Move this help window so that you can still see the Dawnfetch main window
    beside it. Drag its edges to make it smaller if you need the room.

2.  Start your web browser, and leave Dawnfetch running.

    IMPORTANT:
    To switch between running programs, hold down the Alt key and press Tab.
    Every press of Tab, while Alt stays down, moves on to the next program; let go
    of both keys when the one you want is chosen. Most desktops also show every
    running program in a task bar or an overview, where one click brings it to
    the front.

3.  Practise it now: switch from Dawnfetch to the browser and back again a few
    times, until it comes easily.
)",
    R"(
4.  Browse for files you would like to have. As soon as you have found one, come
    back to this help and read on. If you do not know where to begin, these sites
    offer a great deal of free software:
        http://ftp.gnu.org/gnu/                     the GNU Project's programs
        http://deb.debian.org/debian/               the Debian archive
        http://mirrors.kernel.org/                  mirrors of many free projects
        http://download.savannah.gnu.org/releases/  projects hosted on Savannah
    Dawnfetch fetches addresses that begin with https://, http:// or ftp://.

COLLECTING DOWNLOAD ADDRESSES
5.  Do not download the file with the browser. Copy its download address into
    Dawnfetch's address book instead, which Dawnfetch calls the "Clipboard". This
    works even when the web page shows only a download icon and no address.

6.  IMPORTANT: this is how it is done.
    A.  In the browser, click the download icon or link with the right mouse
        button.
    B.  From the menu that opens, choose "Copy Link" (some browsers call it
        "Copy Link Location", "Copy Link Address" or "Copy Shortcut").
    C.  Switch to Dawnfetch (Alt+Tab).
    D.  Press the "Clipboard" button, then press Add.
    E.  Click into the box of the window that opens with the right mouse button
        and choose Paste. The address appears in the box.
    F.  Press OK. The address now stands in the list of new addresses.

7.  Go back to the browser and collect more addresses in the same way. When you
    have all you want, close the browser and disconnect from the Internet as you
    always do.
)",
    R"(
If this is your first time with Dawnfetch, go on with BEGINNER SCHEDULING.
Otherwise you may go straight on to ADVANCED SCHEDULING.

BEGINNER SCHEDULING
8.  If you connect by modem, leave the modem connected to the telephone line.

9.  Press the "Clipboard" button, choose an address in the list and press Send.
    The Clipboard closes, and the address now stands in the "Download Address"
    box of the main window.

10. Tick " Now".

11. Press OK.

12. Dawnfetch now connects to the Internet (it dials, if you use a modem) and
    downloads the file.

    WARNING!!
    Leave the computer alone while it downloads. Watching does not make the
    download any faster, and using other programs meanwhile can slow it down or
    break the connection.

    YOU MUST:
      - leave the computer switched on (you may switch the screen off);
      - leave the modem connected to the telephone line.

13. To see how the download is getting on, read the Progress Report at the
    bottom of the main window: every step shows there as a line of its own.

14. When the download has finished, the Progress Report says so.

15. You will find the file on your Desktop.
)",
    R"(
ADVANCED SCHEDULING
    Schedule a download for later when a file is hard to get (from a busy site
    that keeps turning you away), or when you want it at a time when the Internet
    is quiet, such as the middle of the night.

8.  Press the "Clipboard" button, choose an address in the list and press Send.

9.  Choose when the download starts: type the hour and the minute into the two
    boxes after "Later at:" and choose AM or PM; leave " Now" unticked. If you
    like, change the number of retries: how often Dawnfetch tries again after an
    attempt has failed.

    WARNING!!
    As before: leave the computer alone while it downloads.

10. Press OK. Dawnfetch now waits quietly until the time you set; then it
    connects and downloads the file.

    YOU MUST:
      - leave the computer switched on (when the download starts more than
        2 hours from now, you may switch the screen off);
      - leave the modem connected to the telephone line.

11. Read the Progress Report to follow the download.

12. You will find the file on your Desktop.

CONTACT
    Dawnfetch is developed in the open. To report a problem or to suggest an
    improvement, please write to the project's issue tracker, and include the
    lines of the Progress Report.
)",
};

std::string JoinedHelpText()
{
    std::string joined;
    for (const std::string_view piece : kHelpText) {
        for (const char c : piece) {
            if (c == '\n')
                joined += "\r\r\n";
            else
                joined += c;
        }
    }
    return joined;
}
