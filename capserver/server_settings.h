#pragma once
// ServerSettings: where the capture server listens and whom it serves.
//
// By default the server listens on the loopback address 127.0.0.1 only, so
// the teaching PC's screen reaches no other machine. Two environment
// variables widen that, each a list of numeric IPv4 or IPv6 addresses
// separated by commas or blanks:
//   ORVANDEL_LISTEN  the local addresses to listen on, e.g. "0.0.0.0" or
//                    "192.168.1.20,127.0.0.1";
//   ORVANDEL_ALLOW   the peers that may connect, e.g. "192.168.1.31".
// A peer on a loopback address (127.0.0.0/8, ::1) is always allowed; any
// other peer must be listed in ORVANDEL_ALLOW, whatever ORVANDEL_LISTEN says.
// Entries that are not numeric addresses are ignored and reported.

#include <string>
#include <string_view>
#include <vector>

struct sockaddr;

namespace capserver {

struct ServerSettings {
    static constexpr const char* kListenVariable = "ORVANDEL_LISTEN";
    static constexpr const char* kAllowVariable = "ORVANDEL_ALLOW";
    static constexpr const char* kDefaultListenAddress = "127.0.0.1";

    // Numeric addresses to listen on, in order; never empty.
    std::vector<std::string> listenAddresses{kDefaultListenAddress};
    // Allowed peers, each in canonical numeric form (inet_ntop's).
    std::vector<std::string> allowedPeers;
    // Entries of either variable that were not numeric addresses.
    std::vector<std::string> rejectedEntries;

    // From the two environment variables (unset or empty: the defaults).
    static ServerSettings FromEnvironment();
    // From the two texts as the variables would hold them.
    static ServerSettings FromText(std::string_view listen, std::string_view allow);

    // True when a peer at `address` (AF_INET or AF_INET6) may connect. An
    // IPv6 address that maps an IPv4 one is judged as that IPv4 address.
    bool IsPeerAllowed(const sockaddr* address) const;
};

// The canonical numeric text of an address, "" when it is not one.
std::string CanonicalAddress(std::string_view text);

}  // namespace capserver
