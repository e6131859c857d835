#pragma once

#include <string>

// Where pppd and the files around it live. A default-made value holds the standard places;
// tests point every path into a temporary tree with a pppd of their own.
struct PppdPaths
{
    std::string pppd = "/usr/sbin/pppd";
    // One options file per phone-book entry, named after the entry.
    std::string peersDir = "/etc/ppp/peers";
    std::string papSecrets = "/etc/ppp/pap-secrets";
    std::string chapSecrets = "/etc/ppp/chap-secrets";
    // Where pppd writes ppp-<link name>.pid for a named link.
    std::string runDir = "/var/run";
    // The kernel's network interfaces, one folder each.
    std::string netDir = "/sys/class/net";
};
