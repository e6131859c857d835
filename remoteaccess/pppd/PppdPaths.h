#pragma once

#include <string>

#include <unistd.h>

// Where pppd and the files around it live, and whether pppd takes privileged options from the
// program. A default-made value holds the standard places and the truth about the user who runs
// the program; tests point every path into a temporary tree with a pppd of their own and say
// which user pppd should take them for.
struct PppdPaths
{
    std::string pppd = "/usr/sbin/pppd";
    // One options file per phone-book entry, named after the entry.
    std::string peersDir = "/etc/ppp/peers";
    std::string papSecrets = "/etc/ppp/pap-secrets";
    std::string chapSecrets = "/etc/ppp/chap-secrets";
    // Where pppd writes <interface>.pid for every link, and ppp-<link name>.pid for a named one.
    std::string runDir = "/var/run";
    // The kernel's network interfaces, one folder each.
    std::string netDir = "/sys/class/net";
    // pppd, setuid root, grants privileged options such as `linkname` only when the real user
    // who runs it is root, and it inherits the program's real user.
    bool privileged = ::getuid() == 0;
};
