#pragma once

#include <string_view>

// Every section and key the program reads or writes, spelled exactly as stored.
namespace SettingsKeys {

inline constexpr const char *kCompanyName = "Orrin Software Corporation";
inline constexpr const char *kApplicationName = "Dawnfetch";

inline constexpr const char *kSectionProduct = "Dawnfetch";
inline constexpr const char *kSectionSettings = "Settings";
inline constexpr const char *kSectionSavedURLs = "SavedURLs";
inline constexpr const char *kSectionLogins = "Logins";

// "Dawnfetch"
inline constexpr const char *kIsDialUp = "isDialUp";
inline constexpr const char *kConnection = "Connection";
inline constexpr const char *kUserName = "UserName";
inline constexpr const char *kPassword = "Password";
inline constexpr const char *kUseProxy = "UseProxy";
inline constexpr const char *kHttpProxyAddress = "HTTPaddr";
inline constexpr const char *kFtpProxyAddress = "FTPaddr";
inline constexpr const char *kHttpProxyPort = "HTTPport";
inline constexpr const char *kFtpProxyPort = "FTPport";
// The proxies' own logins: the user name in the clear, the password only under data protection.
// No user name: nothing is sent to that proxy.
inline constexpr const char *kHttpProxyUser = "HTTPuser";
inline constexpr const char *kHttpProxyPassword = "HTTPpassword";
inline constexpr const char *kFtpProxyUser = "FTPuser";
inline constexpr const char *kFtpProxyPassword = "FTPpassword";
// A switch: FTP in active mode only (the client listens, announced by PORT or EPRT), for a
// server that takes no passive mode. Off, or missing, FTP goes passive first.
inline constexpr const char *kUseActiveFtp = "UseActiveFTP";

// "Settings"
inline constexpr const char *kWindowPos = "WindowPos";
// Whether a download list with entries still to run starts the program at login: on unless
// it is exactly "NO".
inline constexpr const char *kStartWithList = "StartWithList";
// Whether links copied to the system clipboard go to the address book (a switch), and the file
// name extensions that make a copied address a download link (separated by spaces; empty: the
// default list).
inline constexpr const char *kWatchClipboard = "WatchClipboard";
inline constexpr const char *kLinkExtensions = "LinkExtensions";
// The help window's, in the same format; only its size is used.
inline constexpr const char *kHelpWindowPos = "HelpWindowPos";
// The rate limits of a download, in KB a second (1 KB is 1024 bytes; 0 or missing: no limit):
// inside the list's night while the user's session is idle, and otherwise.
inline constexpr const char *kNightRate = "NightRateKB";
inline constexpr const char *kDayRate = "DayRateKB";
// A switch: downloads run over a connection NetworkManager says is metered. Off, or missing,
// they wait for one that is not.
inline constexpr const char *kAllowMetered = "AllowMetered";
// Where downloads are saved: "Desktop" (or missing), "Downloads" (the Download folder) or
// "Folder", the absolute path in "SaveFolder".
inline constexpr const char *kSaveIn = "SaveIn";
inline constexpr const char *kSaveFolder = "SaveFolder";
// A switch: closing the main window while a job or the list waits keeps the program in the
// panel, as the user once answered.
inline constexpr const char *kKeepInPanel = "KeepInPanel";

// "Logins": the number of sites, then for each, numbered from 1, its group of keys (LoginStore).
inline constexpr const char *kLoginCount = "Count";
inline constexpr const char *kLoginScheme = "Scheme";
inline constexpr const char *kLoginHost = "Host";
inline constexpr const char *kLoginPort = "Port";
inline constexpr const char *kLoginUser = "User";
inline constexpr const char *kLoginPassword = "Password";
inline constexpr const char *kLoginAllowHttp = "AllowHttp";
inline constexpr const char *kLoginAllowFtp = "AllowFtp";

inline constexpr std::string_view kSwitchOn = "YES";
inline constexpr std::string_view kSwitchOff = "NO";

// A switch is on only when its value is exactly "YES".
inline bool IsSwitchOn(std::string_view value)
{
    return value == kSwitchOn;
}

} // namespace SettingsKeys
