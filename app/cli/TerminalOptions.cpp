#include "app/cli/TerminalOptions.h"

#include "app/cli/AddressFile.h"
#include "app/cli/RateOption.h"
#include "app/cli/RunLogin.h"
#include "app/cli/UntilOption.h"
#include "digest/InputLine.h"
#include "transfer/auth/AddressUserinfo.h"

#include <cstring>

const char *const kTerminalUsage =
    R"(Usage: dawnfetch-cli [--at HH:MM [AM|PM]] [--until HH:MM [AM|PM]] [--retries N]
                    [--limit-rate RATE] [--allow-metered] [--save-failed]
                    [--input FILE] [--then suspend|poweroff] [--checksum SUM] [--find-checksum]
                    [--user NAME [--password-file FILE]] [--output-folder DIR] ADDRESS...

Downloads https://, http:// and ftp:// files into the folder the desktop program's "Save
downloads in:" setting names (your Desktop folder unless it says otherwise), one after another,
the way the Dawnfetch desktop program does, and prints their progress report line by line.
Every address is checked before the first download starts.

  --at HH:MM [AM|PM]  start the first download at this time of day instead of now (the
                      others follow one after another). With AM or PM the hour is on
                      the 12-hour clock; without, on the 24-hour clock (12 then still counts
                      as 12 AM, midnight). A time already past today is reached tomorrow;
                      one no clock shows (25:00, 12:99, 13:00 PM) is refused. While the
                      job waits, standard error says until when ("Waiting to start at
                      12:30 AM tomorrow").
  --until HH:MM [AM|PM]
                      stop the running download at this time of day (read as --at reads
                      its time; the first such time after the first download's start):
                      its .part file is kept, the report says how far it came ("Stopped at
                      7:00 AM: 2.1 GB of 4.0 GB of setup.iso"), the downloads after it are
                      not started and the program ends with status 3; the same command
                      run again goes on from the .part file
  --limit-rate RATE   hold every download to RATE bytes a second: a whole number, alone
                      or followed by k (1024 bytes) or M (1024 k), such as 500k or 2M; 0 is
                      no limit. Without it the settings' two limits apply: the night's
                      between --at and --until while nobody uses the computer, the day's
                      otherwise
  --allow-metered     download over a connection that NetworkManager says is metered;
                      without it a download waits to start until the connection is not
                      ("Waiting: the connection is metered")
  --retries N         retry a failed download N times, 60 seconds apart: a whole number
                      from 0 to 9999 (default 3)
  --save-failed       after a final failure, save the address in the Clipboard's
                      "Failed Downloads" list (otherwise nothing is saved); an address that
                      could not be stored is said on standard error
  --input FILE        also download the addresses in FILE, one a line, after those given;
                      blank lines and lines beginning with # are skipped. FILE is a file
                      (through its links) or a pipe, or - for standard input; at most
                      100,000 lines of at most 64 KiB each. A line may give the file's
                      checksum: "ADDRESS sha256:HEX", or "HEX  ADDRESS" as sha256sum
                      writes it
  --checksum SUM      the checksum the file of the address after it must match:
                      sha256:HEX, sha512:HEX, or bare hex of 64 or 128 digits (md5:HEX
                      and sha1:HEX are taken too, but they are weak). A file that does
                      not match is downloaded once more from the start; a second mismatch
                      fails, and its part file is kept. A Repr-Digest or Digest the
                      server sends is checked too
  --find-checksum     also look for the checksum its publisher put beside each file:
                      ADDRESS.sha256, ADDRESS.sha512, else SHA256SUMS or SHA512SUMS in
                      its folder, on the same server by the same scheme, in the form
                      sha256sum writes or the BSD form ("SHA256 (NAME) = HEX")
  --then suspend|poweroff
                      when the last download is done (or has finally failed), suspend or
                      power off the computer after a countdown of 60 seconds on
                      standard error, which Ctrl-C cancels; never after a cancel
  --user NAME         log in as NAME where a website asks for a login (a 401): for the
                      sites of the addresses given alone, never one a redirect leads to.
                      The password is asked on the terminal without echo; without a
                      terminal or --password-file, nothing is started
  --password-file FILE
                      read the password of --user from FILE instead: a regular file, of
                      at most 4096 bytes, one line end at its end not counted
  --output-folder DIR save this run's downloads in DIR instead (a relative DIR is taken from
                      the current folder). DIR is never made: where it is missing or can't
                      be written to, each download fails "Could not create file in DIR"
  --help              show this text
  --version           show the version number

The connection and proxy settings are those of the desktop program. Ctrl-C cancels the
running download; the ones after it are not started. With several addresses a summary line
for each follows the last download.

Where a website asks for a login that --user does not give, the login kept for exactly its
site (scheme, host and port) in the desktop program's Logins dialog answers, else the entry for
its host in ~/.netrc (or the file $NETRC names), on the protocol's default port; its "default"
entry never does. The user part of an address (ftp://user:password@host/...) is taken out of it at once:
the address is named without it, and it answers that address's site alone. A password is
never shown, written to the report or kept.

On a terminal, a line under the report says how the running download is going, as the
desktop program's status bar does ("Downloading setup.zip: 45% of 120 MB, 900 kB/s, about
1 minute left"), rewritten in place; where standard error is not a terminal, nothing of it
is written.

Exit status: 0 every download succeeded, 1 one of them failed, 2 refused address, checksum,
start time or bad option (nothing is started), 3 --until stopped a download, 130 canceled.
)";

namespace {

bool IsTimeOfDay(const std::string &text, std::string &hour, std::string &minute)
{
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos || colon == 0 || colon > 2 || text.size() - colon - 1 != 2)
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (i != colon && (text[i] < '0' || text[i] > '9'))
            return false;
    }
    hour = text.substr(0, colon);
    minute = text.substr(colon + 1);
    return true;
}

// An AM or PM after a time of day, taken when it is there; kAmPmNone otherwise.
int ReadAmPm(int argc, char *argv[], int &i)
{
    if (i + 1 < argc
        && (std::strcmp(argv[i + 1], "AM") == 0 || std::strcmp(argv[i + 1], "am") == 0)) {
        ++i;
        return kAmPmAm;
    }
    if (i + 1 < argc
        && (std::strcmp(argv[i + 1], "PM") == 0 || std::strcmp(argv[i + 1], "pm") == 0)) {
        ++i;
        return kAmPmPm;
    }
    return kAmPmNone;
}

// A whole number of retries from 0 to 9999, in decimal digits alone.
bool IsRetryCount(const std::string &text)
{
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const std::size_t firstDigit = text.find_first_not_of('0');
    return firstDigit == std::string::npos || text.size() - firstDigit <= 4;
}

} // namespace

TerminalOptions ReadTerminalOptions(int argc, char *argv[])
{
    TerminalOptions options;
    options.form.m_bNow = true;
    std::string inputFile;
    std::string checksum; // --checksum's, for the address after it
    bool checksumWaiting = false;
    std::string user;
    std::string passwordFile;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--help" || argument == "-h") {
            options.help = true;
            return options;
        }
        if (argument == "--version") {
            options.version = true;
            return options;
        }
        if (argument == "--at") {
            if (i + 1 >= argc
                || !IsTimeOfDay(
                    argv[++i], options.form.m_strHourText, options.form.m_strMinuteText)) {
                options.error = "--at needs a time of day such as 07:30";
                return options;
            }
            options.form.m_bNow = false;
            options.form.m_nAmPm = ReadAmPm(argc, argv, i);
        } else if (argument == "--until") {
            std::string hour;
            std::string minute;
            if (i + 1 >= argc || !IsTimeOfDay(argv[++i], hour, minute)) {
                options.error = UntilOption::kBadTime;
                return options;
            }
            options.until = UntilOption::Read(hour, minute, ReadAmPm(argc, argv, i));
            if (!options.until) {
                options.error = UntilOption::kBadTime;
                return options;
            }
        } else if (argument == "--limit-rate") {
            if (i + 1 >= argc) {
                options.error = RateOption::kMissing;
                return options;
            }
            options.limitRate = RateOption::Parse(argv[++i]);
            if (!options.limitRate) {
                options.error = RateOption::kBadRate;
                return options;
            }
        } else if (argument == "--output-folder") {
            if (i + 1 >= argc || !*argv[i + 1]) {
                options.error = "--output-folder needs a folder";
                return options;
            }
            options.outputFolder = argv[++i];
        } else if (argument == "--allow-metered") {
            options.allowMetered = true;
        } else if (argument == "--retries") {
            if (i + 1 >= argc) {
                options.error = "--retries needs a number";
                return options;
            }
            options.form.m_strRetriesText = argv[++i];
            if (!IsRetryCount(options.form.m_strRetriesText)) {
                options.error = "--retries needs a whole number from 0 to 9999";
                return options;
            }
        } else if (argument == "--input") {
            if (i + 1 >= argc) {
                options.error = "--input needs a file";
                return options;
            }
            inputFile = argv[++i];
        } else if (argument == "--checksum") {
            if (i + 1 >= argc) {
                options.error = "--checksum needs a value such as sha256:HEX";
                return options;
            }
            checksum = argv[++i];
            checksumWaiting = true;
        } else if (argument == "--find-checksum") {
            options.form.m_bFindChecksum = true;
        } else if (argument == "--then") {
            const std::string then = i + 1 < argc ? argv[++i] : "";
            if (then == "suspend") {
                options.form.m_whenDone = WhenDone::Suspend;
            } else if (then == "poweroff") {
                options.form.m_whenDone = WhenDone::PowerOff;
            } else {
                options.error = "--then needs suspend or poweroff";
                return options;
            }
        } else if (argument == "--save-failed") {
            options.saveFailed = true;
        } else if (argument == "--user") {
            if (i + 1 >= argc || !IsCredentialText(argv[i + 1]) || !*argv[i + 1]) {
                options.error = "--user needs a name without a line break";
                return options;
            }
            user = argv[++i];
        } else if (argument == "--password-file") {
            if (i + 1 >= argc) {
                options.error = "--password-file needs a file";
                return options;
            }
            passwordFile = argv[++i];
        } else if (argument.starts_with("-") && argument != "-") {
            options.error = "unknown option " + argument;
            return options;
        } else {
            options.addresses.push_back(argument);
            options.checksums.push_back(checksumWaiting ? checksum : std::string());
            checksumWaiting = false;
        }
    }
    if (checksumWaiting) {
        options.error = "--checksum applies to the address after it, and none follows";
        return options;
    }
    if (!passwordFile.empty() && user.empty()) {
        options.error = "--password-file needs --user";
        return options;
    }
    if (!inputFile.empty() && !AddressFile::Read(inputFile, options.addresses, options.error)) {
        options.usageError = false;
        return options;
    }
    // A line of the file may give its address's checksum.
    for (std::size_t index = options.checksums.size(); index < options.addresses.size(); ++index) {
        InputLine split = SplitInputLine(options.addresses[index]);
        options.addresses[index] = std::move(split.address);
        options.checksums.push_back(std::move(split.checksum));
    }
    // The user part of an address is taken out at once: the address is named, reported and
    // summed up without it, and its login counts for that address's site.
    for (std::string &address : options.addresses) {
        UserinfoSplit split = SplitUserinfo(address);
        if (split.refused) {
            options.error = "the user part of an address holds a line break or a NUL character";
            options.usageError = false;
            return options;
        }
        if (split.credentials) {
            for (const SiteOrigin &site : SitesOf({split.address}))
                options.typedLogins.emplace_back(site, *split.credentials);
        }
        address = std::move(split.address);
    }
    if (!user.empty()) {
        std::string password;
        const bool read = passwordFile.empty()
            ? AskPassword(user, password, options.error)
            : ReadPasswordFile(passwordFile, password, options.error);
        if (!read) {
            options.usageError = false;
            return options;
        }
        options.login.emplace(user, std::move(password));
        WipeText(password);
    }
    if (options.addresses.empty()) {
        options.error = "no address given";
    } else {
        options.form.m_strAddressText = options.addresses.front();
        options.form.m_strChecksumText = options.checksums.front();
    }
    return options;
}
