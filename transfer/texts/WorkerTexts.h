#pragma once

#include <string>
#include <string_view>

// The texts the download worker adds to the report. A failure's text is the message of the
// attempt's failure line (SchedulingTexts::AttemptFailureLine, job/JobReportTexts.h). Texts that
// belong to one part of the worker alone stay beside it: the FTP replies' (FtpReplyClass.h), a
// redirect's refusals (Redirect.cpp), the certificate's (CertificateCheck.cpp), the dial-up link's
// (BringUpLink.cpp), kNotEnoughDiskSpace (DiskSpace.h) and kSecureConnectionFailed
// (TlsStream.h).
namespace WorkerTexts {

// What a server's refusal begins with, before its own words ("Download error: Not Found").
inline constexpr std::string_view kDownloadErrorPrefix = "Download error: ";

// The lines an attempt begins with: the one that finds a cancel request still standing, and the
// one that goes on.
inline constexpr const char *kRequestInProgress = "It will take a moment to process your request";
inline constexpr const char *kLocating = "Locating specified file on the Web. Please wait.";

// This machine: its network, its sockets, its disk.
inline constexpr const char *kSystemProblem =
    "There is a problem with your system. You may have to restart your computer";
inline constexpr const char *kCouldNotCreateSocket = "Could not create socket";
inline constexpr const char *kSocketBindFailed = "Socket bind failed";
inline constexpr const char *kSocketListenFailed = "Socket listen failed";
inline constexpr const char *kNoBoundSocket = "Could not get a bound socket";
inline constexpr const char *kNoLocalAddress = "Could not get your computer's information";
inline constexpr const char *kCouldNotCreateFile = "Could not create file";
inline constexpr const char *kCouldNotWriteFile = "Could not write to file";

// The server, or the way to it.
inline constexpr const char *kNoSuchWebsite = "Website does not exist";
inline constexpr const char *kNotResponding = "Website is not responding";
// The connect that failed was to the proxy, not to the website.
inline constexpr const char *kProxyNotResponding = "The proxy server is not responding";
// A 407 from the proxy, to which no login is given: final.
inline constexpr const char *kProxyAsksForLogin =
    "The proxy server asks for a user name and password";
// A 407 to a request that carried the proxy's own login: final.
inline constexpr const char *kProxyRefusedLogin =
    "The proxy server refused the user name and password";
// A 401 with no login given for the site, or none that may be sent: final.
inline constexpr const char *kWebsiteAsksForLogin = "The website asks for a user name and password";
// A 401 to a request that carried the site's login: final.
inline constexpr const char *kWebsiteRefusedLogin =
    "The website refused the user name and password";
// A 401 that asks for Basic alone over plain http, where the site's "allow over http" is not
// ticked: the password would go in the clear.
inline constexpr const char *kLoginNotOverHttp =
    "The website asks for a user name and password without encryption";
// A login whose user name or password holds a CR, LF or NUL is never sent: final.
inline constexpr const char *kLoginHasLineBreak =
    "The user name or password holds a line break and is not sent";
inline constexpr const char *kCouldNotDownload = "Could not download from Website";
inline constexpr const char *kNoDataFromServer = "Did not receive data from server";
inline constexpr const char *kNoDataFromWebsite = "Did not receive data from Website";
inline constexpr const char *kInvalidResponse = "Invalid response from the server";
// A resume asked again for bytes the part file holds, and they came back different: the part
// file is emptied, and the next attempt asks for the whole file.
inline constexpr const char *kFileChangedOnServer = "The file changed on the server";
// A resume was answered by a whole file that can't be the one the part file began (another
// length, or a web page): the part file stays as it is.
inline constexpr const char *kNoLongerSameFile = "The address no longer gives the same file";
// An HTTP body in a transfer coding other than chunked (gzip, say), which is not read.
inline constexpr const char *kUnknownTransferCoding =
    "The server sent the file in an unknown transfer coding";
// Nothing came after the computer woke: its connection died with the sleep.
inline constexpr const char *kSleptDuringDownload = "the computer slept during the download";

// An HTTP server's or proxy's refusal, with the reason phrase of its status line.
std::string DownloadError(std::string_view reason);
// kCouldNotCreateFile, with "in FOLDER" where the job's folder is not the Desktop (its
// CNimbDoc::m_strFolderName is not empty): `folder` is the folder's path.
std::string CouldNotCreateFile(std::string_view folder, std::string_view folderName);

// An attempt over a direct connection found the network down and waits for it.
std::string NetworkWaitLine(const std::string &fileName, const std::string &host);

} // namespace WorkerTexts
