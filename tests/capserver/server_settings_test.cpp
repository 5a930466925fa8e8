/*
 * Checks ServerSettings::FromText on listen and peer texts: the listen addresses it keeps, the
 * peers it stores or rejects, and IsPeerAllowed on socket addresses built from text by Address.
 */
#include "capserver/server_settings.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>

#include <string>

namespace {

using capserver::ServerSettings;

sockaddr_storage Address(const std::string& text) {
    sockaddr_storage storage{};
    auto* v4 = reinterpret_cast<sockaddr_in*>(&storage);
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&storage);
    if (::inet_pton(AF_INET, text.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
    } else if (::inet_pton(AF_INET6, text.c_str(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
    }
    return storage;
}

TEST(ServerSettings, DefaultsListenOnLoopbackAndServeOnlyLoopbackPeers) {
    const ServerSettings settings = ServerSettings::FromText("", "");
    EXPECT_EQ(settings.listenAddresses, std::vector<std::string>{"127.0.0.1"});
    struct Case {
        const char* peer;
        bool allowed;
    };
    // Any 127.x.y.z address counts as loopback here, and so does its v4-mapped IPv6 form; the
    // link-local fe80::1 does not.
    const Case cases[] = {
        {"127.0.0.1", true}, {"127.8.9.10", true},       {"::1", true},           {"::ffff:127.0.0.1", true},
        {"10.0.0.5", false}, {"192.168.1.31", false},    {"::ffff:10.0.0.5", false}, {"fe80::1", false},
    };
    for (const Case& c : cases) {
        const auto address = Address(c.peer);
        EXPECT_EQ(settings.IsPeerAllowed(reinterpret_cast<const sockaddr*>(&address)), c.allowed) << c.peer;
    }
}

TEST(ServerSettings, NamedAddressesAndPeers) {
    // The expected lists show that spaces and commas both separate peers, that fe80::0:1 is stored
    // in its shortest form, and that an unparseable entry goes to rejectedEntries.
    const ServerSettings settings = ServerSettings::FromText("0.0.0.0, ::", "192.168.1.31,fe80::0:1 bogus");
    EXPECT_EQ(settings.listenAddresses, (std::vector<std::string>{"0.0.0.0", "::"}));
    EXPECT_EQ(settings.allowedPeers, (std::vector<std::string>{"192.168.1.31", "fe80::1"}));
    EXPECT_EQ(settings.rejectedEntries, std::vector<std::string>{"bogus"});
    // Loopback stays allowed beside the named peers, and a named IPv4 peer also matches in its
    // v4-mapped form.
    for (const char* peer : {"192.168.1.31", "::ffff:192.168.1.31", "fe80::1", "127.0.0.1"}) {
        const auto address = Address(peer);
        EXPECT_TRUE(settings.IsPeerAllowed(reinterpret_cast<const sockaddr*>(&address))) << peer;
    }
    const auto other = Address("192.168.1.32");
    EXPECT_FALSE(settings.IsPeerAllowed(reinterpret_cast<const sockaddr*>(&other)));
}

TEST(ServerSettings, ListenSettingWithNothingUsableKeepsLoopback) {
    const ServerSettings settings = ServerSettings::FromText("example.org", "");
    EXPECT_EQ(settings.listenAddresses, std::vector<std::string>{"127.0.0.1"});
    EXPECT_EQ(settings.rejectedEntries, std::vector<std::string>{"example.org"});
}

}  // namespace
