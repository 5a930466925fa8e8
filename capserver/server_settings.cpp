/*
 * Parses the listen and allow lists and judges connecting peers. Addresses are compared as text,
 * so both sides go through inet_ntop's canonical form: CanonicalAddress for each allow entry, and
 * Ipv4Text or Ipv6Text for the peer. In both places an IPv4-mapped IPv6 address is reduced to
 * plain IPv4, so the two forms match.
 */
#include "capserver/server_settings.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace capserver {
namespace {

std::vector<std::string> SplitList(std::string_view text) {
    std::vector<std::string> items;
    size_t at = 0;
    // Commas, blanks and tabs all separate entries, and a run of them yields no empty item. For
    // example, "a,, b" gives "a" and "b".
    while (at < text.size()) {
        const size_t end = text.find_first_of(", \t", at);
        const size_t stop = end == std::string_view::npos ? text.size() : end;
        if (stop > at) items.emplace_back(text.substr(at, stop - at));
        at = stop + 1;
    }
    return items;
}

std::string Ipv4Text(const in_addr& address) {
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &address, text, sizeof text);
    return text;
}

std::string Ipv6Text(const in6_addr& address) {
    char text[INET6_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET6, &address, text, sizeof text);
    return text;
}

// True, with the IPv4 address in `v4`, when `v6` maps one (::ffff:a.b.c.d).
bool UnmapV4(const in6_addr& v6, in_addr& v4) {
    if (!IN6_IS_ADDR_V4MAPPED(&v6)) return false;
    std::memcpy(&v4, v6.s6_addr + 12, sizeof v4);
    return true;
}

bool IsLoopbackV4(const in_addr& address) { return (ntohl(address.s_addr) >> 24) == 127; }

}  // namespace

std::string CanonicalAddress(std::string_view text) {
    // inet_pton needs a NUL-terminated string, which a string_view does not promise.
    const std::string copy(text);
    in_addr v4{};
    if (::inet_pton(AF_INET, copy.c_str(), &v4) == 1) return Ipv4Text(v4);
    in6_addr v6{};
    if (::inet_pton(AF_INET6, copy.c_str(), &v6) == 1) return UnmapV4(v6, v4) ? Ipv4Text(v4) : Ipv6Text(v6);
    return {};
}

ServerSettings ServerSettings::FromText(std::string_view listen, std::string_view allow) {
    ServerSettings settings;
    std::vector<std::string> addresses;
    for (const std::string& item : SplitList(listen)) {
        if (CanonicalAddress(item).empty()) {
            settings.rejectedEntries.push_back(item);
        } else {
            // Listen entries are checked but kept as written, not in canonical form.
            addresses.push_back(item);
        }
    }
    // A setting that names nothing usable leaves the safe default.
    if (!addresses.empty()) settings.listenAddresses = std::move(addresses);
    for (const std::string& item : SplitList(allow)) {
        const std::string canonical = CanonicalAddress(item);
        if (canonical.empty()) {
            settings.rejectedEntries.push_back(item);
        } else {
            settings.allowedPeers.push_back(canonical);
        }
    }
    return settings;
}

ServerSettings ServerSettings::FromEnvironment() {
    const char* listen = std::getenv(kListenVariable);
    const char* allow = std::getenv(kAllowVariable);
    return FromText(listen ? listen : "", allow ? allow : "");
}

bool ServerSettings::IsPeerAllowed(const sockaddr* address) const {
    if (address == nullptr) return false;
    const auto listed = [this](const std::string& text) {
        return std::find(allowedPeers.begin(), allowedPeers.end(), text) != allowedPeers.end();
    };
    in_addr v4{};
    if (address->sa_family == AF_INET) {
        // The family's own structure is read from `address`, so the caller's buffer must be at
        // least that large.
        std::memcpy(&v4, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, sizeof v4);
    } else if (address->sa_family == AF_INET6) {
        in6_addr v6{};
        std::memcpy(&v6, &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr, sizeof v6);
        if (IN6_IS_ADDR_LOOPBACK(&v6)) return true;
        if (!UnmapV4(v6, v4)) return listed(Ipv6Text(v6));
    } else {
        return false;
    }
    return IsLoopbackV4(v4) || listed(Ipv4Text(v4));
}

}  // namespace capserver
