#pragma once

// The host's answers to the extension: the "error" of a refused message.
namespace HostTexts {

inline constexpr const char *kTooLarge = "The message is larger than 1 MiB";
inline constexpr const char *kCutShort = "The message is cut short";
inline constexpr const char *kNotUtf8 = "The message is not UTF-8 text";
inline constexpr const char *kNotJson = "The message is not JSON";
inline constexpr const char *kNoAddress = "The message names no address";
inline constexpr const char *kNotDownloadScheme =
    "Dawnfetch downloads only http, https and ftp addresses";
inline constexpr const char *kAddressTooLong = "The address is longer than 2,048 characters";
inline constexpr const char *kBadAddress = "The address holds a blank or a control character";
inline constexpr const char *kBadReferrer = "The page's address is not a valid text";
inline constexpr const char *kBadUserAgent = "The user agent is not a valid text";
inline constexpr const char *kBadCookies = "The cookies are not valid";
inline constexpr const char *kNoSessionBus = "There is no session bus to reach Dawnfetch over";
inline constexpr const char *kNotStarted = "Dawnfetch could not be started";
inline constexpr const char *kNoAnswer = "Dawnfetch did not answer";

} // namespace HostTexts
