// Which outside paths may be opened: every form that reaches another machine or a device is
// refused, in any letter case and with either slash, and ordinary local names are not.
#include <gtest/gtest.h>

#include "toolcommon/OutsidePath.h"

namespace {

using toolcommon::PathReach;
using toolcommon::PathRules;

// Results are compared as words, so a failed check prints "network" against "local" instead of
// bare numbers. The switch has no default, which lets a compiler warn when a new enumerator is not
// handled; the last return serves values outside the enum.
const char* Name(PathReach r) {
    switch (r) {
    case PathReach::kLocal: return "local";
    case PathReach::kNetwork: return "network";
    case PathReach::kDevice: return "device";
    case PathReach::kUrl: return "url";
    }
    return "?";
}

struct Case {
    const char* path;
    PathReach windows;  // under the rules of each system
    PathReach posix;
};

constexpr PathReach L = PathReach::kLocal, N = PathReach::kNetwork, D = PathReach::kDevice, U = PathReach::kUrl;

const Case kCases[] = {
    // another machine
    {"\\\\server\\share\\x.mp3", N, N},
    {"//server/share/x.mp3", N, N},
    {"\\/server/share/x.mp3", N, N},
    {"\\\\", N, N},
    {"\\\\?\\UNC\\server\\share\\x.mp3", N, N},
    {"\\\\?\\unc\\server\\share\\x.mp3", N, N},
    {"//?/UNC/server/share/x.mp3", N, N},
    {"\\\\.\\UNC\\server\\share\\x.mp3", N, N},
    {"\\??\\UNC\\server\\share\\x.mp3", N, N},
    {"\\??\\unc\\server\\share\\x.mp3", N, N},
    {"\\??\\Unc/server/share/x.mp3", N, N},
    {"/?\?/UNC/server/share/x.mp3", N, N},
    {"\\\\;LanmanRedirector\\server\\share\\x.mp3", N, N},
    {"file://server/share/x.mp3", N, N},
    {"FILE://Server/share/x.mp3", N, N},
    {"file:////server/share/x.mp3", N, N},
    {"file://%5C%5Cserver/share/x.mp3", N, N},
    {"file:///%5C%5Cserver/share/x.mp3", N, N},
    {"file:///%2F%2Fserver/share/x.mp3", N, N},
    {"file:///%5C%3F%3F%5CUNC%5Cserver%5Cx.mp3", N, N},
    // devices and the system's namespaces
    {"\\\\.\\C:\\music\\x.mp3", D, D},
    {"\\\\.\\pipe\\player", D, D},
    {"\\\\.\\PhysicalDrive0", D, D},
    {"\\\\?\\C:\\music\\x.mp3", D, D},
    {"\\\\?\\GLOBALROOT\\Device\\Mup\\server\\x.mp3", D, D},
    {"\\\\?\\Volume{01234567-89ab-cdef-0123-456789abcdef}\\x.mp3", D, D},
    {"\\??\\C:\\music\\x.mp3", D, D},
    {"\\??\\uncle\\x.mp3", D, D},
    {"/?\?/c:/music/x.mp3", D, D},
    {"\\\\?", D, D},
    {"file:///%5C%5C.%5Cpipe%5Cplayer", N, N},
    {"CON", D, L},
    {"nul.mp3", D, L},
    {"C:\\music\\Aux.mp3", D, L},
    {"music/com1.wav", D, L},
    {"music\\LPT9", D, L},
    {"C:con", D, L},
    {"conin$", D, L},
    {"CONOUT$.txt", D, L},
    {"com\xC2\xB9.mp3", D, L},
    {"nul .mp3", D, L},
    {"file:///C:/music/nul.mp3", D, L},
    // URLs: stored, never opened
    {"http://radio.example/live.mp3", U, U},
    {"HTTPS://radio.example/", U, U},
    {"http://", U, U},
    {"smb://server/share/x.mp3", U, U},
    {"rtsp:/x", U, U},
    // local names
    {"C:\\music\\x.mp3", L, L},
    {"C:/music/x.mp3", L, L},
    {"c:x.mp3", L, L},
    {"\\music\\x.mp3", L, L},
    {"/home/me/x.mp3", L, L},
    {"../music/x.mp3", L, L},
    {"music\\\\server\\x.mp3", L, L},
    {"?\\x.mp3", L, L},
    {"\\?\\x.mp3", L, L},
    {"console.mp3", L, L},
    {"com10.mp3", L, L},
    {"lpt.mp3", L, L},
    {"x.mp3:con", L, L},
    {"file:///home/me/x.mp3", L, L},
    {"file:/home/me/x.mp3", L, L},
    {"file://localhost/home/me/x.mp3", L, L},
    {"file://LOCALHOST/C:/x.mp3", L, L},
    {"file:///C|/music/x.mp3", L, L},
    {"", L, L},
};

TEST(OutsidePath, EveryFormThatReachesAnotherMachineOrADeviceIsRefused) {
    for (const Case& c : kCases) {
        // The trace adds the path to the message of any check that fails in this round.
        SCOPED_TRACE(c.path);
        EXPECT_STREQ(Name(toolcommon::Reach(c.path, PathRules::kWindows)), Name(c.windows)) << "Windows rules";
        EXPECT_STREQ(Name(toolcommon::Reach(c.path, PathRules::kPosix)), Name(c.posix)) << "POSIX rules";
        // The call without rules has to follow kHostRules, so its expected value comes from the
        // column of the system the test runs on.
        const PathReach host = toolcommon::kHostRules == PathRules::kWindows ? c.windows : c.posix;
        EXPECT_STREQ(Name(toolcommon::Reach(c.path)), Name(host))
            << "this system's rules";
    }
}

TEST(OutsidePath, FileUrlsGiveTheirPaths) {
    // The slash before a drive letter is dropped and "c|" becomes "c:". A host other than
    // localhost is put back as //server. An encoded zero byte is left out and an incomplete escape
    // stays as written, so /a%00b%2 gives /ab%2.
    const std::pair<const char*, const char*> cases[] = {
        {"file:///C:/My%20Music/x.mp3", "C:/My Music/x.mp3"},
        {"file:///c|/x.mp3", "c:/x.mp3"},
        {"file:///home/me/%D0%BF.mp3", "/home/me/\xD0\xBF.mp3"},
        {"file://localhost/tmp/x.mp3", "/tmp/x.mp3"},
        {"file:/tmp/x.mp3", "/tmp/x.mp3"},
        {"file://server/share/x.mp3", "//server/share/x.mp3"},
        {"file:///a%00b%2", "/ab%2"},
        {"file://", ""},
        {"file:///", "/"},
    };
    for (const auto& [url, path] : cases) {
        SCOPED_TRACE(url);
        const auto got = toolcommon::FileUrlPath(url);
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(*got, path);
    }
    // No path comes back for another scheme, for "file:" without a slash after it, or for a plain
    // drive path.
    EXPECT_FALSE(toolcommon::FileUrlPath("http://x/y"));
    EXPECT_FALSE(toolcommon::FileUrlPath("file:x.mp3"));
    EXPECT_FALSE(toolcommon::FileUrlPath("C:/x.mp3"));
    EXPECT_TRUE(toolcommon::IsUrl("file://"));
    // A single letter before the colon is a drive, not a scheme, and a scheme cannot begin with a
    // digit.
    EXPECT_FALSE(toolcommon::IsUrl("C://x"));
    EXPECT_FALSE(toolcommon::IsUrl("1a://x"));
}

}  // namespace
