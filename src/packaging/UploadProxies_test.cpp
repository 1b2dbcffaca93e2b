#include "packaging/UploadProxies.h"

#include "platform/Bundle.h"
#include "test_support/Isolation.h"
#include "test_support/ProgramRun.h"
#include "test_support/ScratchHome.h"

#include <gmock/gmock.h>
#include <thread>

namespace {

using test_support::ScopedEnvironment;
using testing::ElementsAre;

class UploadProxies : public testing::Test {
protected:
    std::vector<QByteArray> ways(const char *url = "https://desk.brennic.example/log") const {
        return proxiesFor(url, cancelled);
    }

    std::atomic<bool> cancelled = false;
};

TEST_F(UploadProxies, AreTheFirstThatTheEnvironmentNames) {
    EXPECT_THAT(ways(), ElementsAre("")) << "a test's bundle has no program that could ask the desktop";
    const ScopedEnvironment http("http_proxy", "other:1");
    const ScopedEnvironment last("ALL_PROXY", "socks5://last:4");
    EXPECT_THAT(ways(), ElementsAre("socks5://last:4"));
    const ScopedEnvironment upper("HTTPS_PROXY", "upper:3");
    EXPECT_THAT(ways(), ElementsAre("upper:3"));
    const ScopedEnvironment empty("https_proxy", "");
    EXPECT_THAT(ways(), ElementsAre("upper:3"));
    const ScopedEnvironment first("https_proxy", "http://user:word@first:2");
    EXPECT_THAT(ways(), ElementsAre("http://user:word@first:2"));
}

TEST_F(UploadProxies, AreNotForTheHostsThatTheEnvironmentExcepts) {
    const ScopedEnvironment proxy("https_proxy", "proxy:1");
    const char *const host = "https://Desk.brennic.example/log";
    const char *const port = "https://desk.brennic.example:8443/log";
    const char *const four = "https://10.1.2.3:8443/log";
    const char *const six = "https://[2001:db8::5]:8443/log";
    const std::tuple<const char *, const char *, bool> cases[] = {
        {"*", host, true},
        {"desk.brennic.example", host, true},
        {"other.example, Brennic.Example", host, true},
        {"other.example .brennic.example", host, true},
        {"*.brennic.example", host, true},
        {"*.desk.brennic.example", host, false},
        {"nic.example", host, false},
        {"desk.brennic.example.org", host, false},
        {",", host, false},
        {"desk.brennic.example:443", host, true},
        {"desk.brennic.example:443", port, false},
        {"*.brennic.example:8443", port, true},
        {"*:8443", port, true},
        {"10.1.2.3", four, true},
        {"10.1.2.3:8443", four, true},
        {"10.1.2.3:443", four, false},
        {"10.0.0.0/8", four, true},
        {"10.1.2.128/25", four, false},
        {"10.0.0.0/x", four, false},
        {"2001:db8::5", six, true},
        {"2001:DB8:0::5", six, true},
        {"[2001:db8::5]:8443", six, true},
        {"[2001:db8::5]:443", six, false},
        {"2001:db8::/32", six, true},
        {"2001:db9::/32", six, false},
    };
    for (const auto &[exceptions, url, isDirect] : cases) {
        const ScopedEnvironment list("no_proxy", exceptions);
        EXPECT_THAT(ways(url), ElementsAre(isDirect ? "" : "proxy:1")) << exceptions << " for " << url;
    }
}

TEST_F(UploadProxies, AreOtherwiseThoseOfTheDesktopUntilTheUploadIsCancelled) {
    REQUIRE_OWN_NAMESPACES();
    const auto helpers = platform::Bundle::main()->path() / "Contents/Helpers";
    std::filesystem::create_directories(helpers);
    const auto own = test_support::Mount::memory(helpers, 1 << 20);
    const QByteArray shell = "#!/bin/sh\n";
    test_support::writeProgram(helpers / "proxies",
                               shell + "echo socks://$1\necho wpad://\necho http://h:2\necho direct://\n");
    EXPECT_THAT(ways("https://a/"), ElementsAre("socks5h://https://a/", "http://h:2", ""));
    const ScopedEnvironment exception("no_proxy", "a");
    EXPECT_THAT(ways("https://a/"), ElementsAre(""));
    test_support::writeProgram(helpers / "proxies", shell + "echo http://h:2; exit 1");
    EXPECT_THAT(ways(), ElementsAre(""));

    test_support::writeProgram(helpers / "proxies", shell + "exec sleep 1000");
    std::atomic<bool> isOver = false;
    std::thread looking([&] {
        EXPECT_THAT(ways(), ElementsAre(""));
        isOver = true;
    });
    cancelled = true;
    EXPECT_TRUE(test_support::soon([&] { return isOver.load(); }, std::chrono::milliseconds(500)));
    looking.join();
}

} // namespace
