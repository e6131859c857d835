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

    IMPORTANT: to switch between running programs, hold Alt and press Tab.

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

15. You will find the file on your Desktop, or in the folder you chose under
    Save In (see WHERE YOUR FILES GO).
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

12. You will find the file on your Desktop, or in the folder you chose under
    Save In.

THE DOWNLOAD LIST
    A night is rarely one file. Press "Download List" (or Alt+L) to plan several
    downloads: Add opens a small form for one address and its start ("Now", a
    time, or after the one before); "Add to List" on the Clipboard adds the
    addresses you chose there. The list runs one entry at a time, top to bottom,
    each in the main window as if you had pressed OK there. Waiting entries can be
    moved, removed and given another start. "Stop List" cancels the running
    entry and holds the rest until "Start List", even across a restart. The list
    is kept when Dawnfetch ends, and a list with entries still to run starts
    Dawnfetch again at your next login.

THE NIGHT'S SETTINGS
    While a download waits or runs, Dawnfetch keeps the computer from going to
    sleep, and a download for later wakes the computer from suspend a minute
    before its start. Under "When the download is done:" choose Suspend or Power
    off to put the computer away after the job ends (never after a cancel): a
    countdown of 60 seconds comes first, with a Cancel beside it. The choice
    belongs to that one job. The settings file may hold rate limits for the
    night and the day (NightRateKB, DayRateKB) and whether a metered connection
    may be used (AllowMetered).

WHERE YOUR FILES GO
    Save In on the menu bar chooses where downloads are saved: the Desktop (at
    first), your Download folder, or a folder you pick with Browse. A download
    already begun stays in its folder; the next ones go to the new one.

WHEN THE DOWNLOAD IS DONE
    A download is done only when the whole file has come: until then it is
    called NAME.part, and only then does it get its name (or the first free name
    such as "NAME (2).zip" when a file has the name already). The Progress Report
    says where to find it ("You will find it in Downloads"), and a notification
    says so too: click it to see the file in its folder. A failure's
    notification gives the reason.

RESUMING
    A download that failed, was canceled, or was cut off because the computer
    slept or Dawnfetch ended keeps its .part file. The next attempt, or the same
    address scheduled again, goes on from where it stopped instead of starting
    over, and checks that the file on the server is still the same. "Remove
    Leftover Parts..." in the Download List removes part files you no longer
    want, asking about each.

CHECKSUMS
    When the web site gives the file's checksum (a long line of letters and
    digits, often called SHA-256), paste it into the "Checksum:" box. Tick "Look
    for a checksum file" to let Dawnfetch find one the site publishes beside the
    file. A file that does not match is downloaded once more; a second mismatch
    fails, and the Progress Report says so.

OTHER WAYS IN
    Besides the Clipboard's Add button:
      - drag a link from the browser onto the main window or the Clipboard;
      - under Copied Links in the menu, tick "Add copied download links to the
        Clipboard": links you copy in the browser are then added by themselves;
      - in a terminal, "dawnfetch ADDRESS" adds the address to the running
        Dawnfetch (or starts it).

THE PANEL ICON
    Where your desktop's panel shows status icons, Dawnfetch puts its icon there
    while it runs. Point at it to see what it is doing ("Waiting to start at 1:00
    AM", "Downloading setup.iso: 45%"); its menu shows the window, opens the
    Download List, stops or starts the list, and quits. While a download or the
    list waits, closing the main window can keep Dawnfetch running in the panel.

THE NIGHT'S SUMMARY
    When the list has ended (or at its stop time), one notification sums up the
    night: how many downloads were done, how much came, and what failed and why.
    Last Night in the menu shows the same summary, file by file, for the last
    nights.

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
