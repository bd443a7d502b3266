// Server addresses as the profile, the installer and the launcher give
// them: the host before the first colon, a port of 1 to 65535 in decimal
// digits, and a refusal that quotes the text it refuses.
#include "common/siteaddress.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ServerAddress, HostAndPortAsWritten)
{
    const struct {
        const char* text;
        const char* host;
        int port;
        bool hasPort;
    } cases[] = {
        {"127.0.0.1:9070", "127.0.0.1", 9070, true},
        {"  login.example :1 ", "login.example", 1, true},
        {"host:65535", "host", 65535, true},
        {"host:8000:extra", "host", 8000, true},
        {"host", "host", 42, false},   // no colon: the host alone
        {"host:", "host", 42, false},  // no port text: the port stays
        {"host: 0080 ", "host", 80, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string host, why;
        int port = 42;
        bool hasPort = true;
        ASSERT_TRUE(ParseServerAddress(c.text, host, port, hasPort, why)) << why;
        EXPECT_EQ(host, c.host);
        EXPECT_EQ(port, c.port);
        EXPECT_EQ(hasPort, c.hasPort);
    }
}

TEST(ServerAddress, OutOfRangeOrNotANumberIsRefusedNamingTheText)
{
    const struct {
        const char* text;
        const char* why;
    } cases[] = {
        {"127.0.0.1:99999", "the port \"99999\" is not a number from 1 to 65535"},
        {"127.0.0.1:abc", "the port \"abc\" is not a number from 1 to 65535"},
        {"127.0.0.1:0", "the port \"0\" is not a number from 1 to 65535"},
        {"127.0.0.1:65536", "the port \"65536\" is not a number from 1 to 65535"},
        {"127.0.0.1:-1", "the port \"-1\" is not a number from 1 to 65535"},
        {"127.0.0.1:80x", "the port \"80x\" is not a number from 1 to 65535"},
        {"127.0.0.1:4294967377", "the port \"4294967377\" is not a number from 1 to 65535"},
        {":9070", "the server address \":9070\" names no host"},
        {"   ", "the server address \"   \" names no host"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string host = "kept", why;
        int port = 42;
        bool hasPort = false;
        EXPECT_FALSE(ParseServerAddress(c.text, host, port, hasPort, why));
        EXPECT_EQ(why, c.why);
        EXPECT_EQ(host, "kept");
        EXPECT_EQ(port, 42);
    }
}

}  // namespace
