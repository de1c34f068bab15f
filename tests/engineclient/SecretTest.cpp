#include <gtest/gtest.h>

#include <string>

#include <engineclient/Secret.h>

// An edited password leaves its old bytes past size(): the wipe reaches them too.
TEST(EngineClientSecret, WipeClearsTheWholeBufferOfAString) {
    std::string s;
    s.reserve(100);
    s = "a-password-typed-then-shortened";
    s.resize(4);
    const char* buffer = s.data();
    const std::size_t capacity = s.capacity();
    engineclient::Wipe(s);
    EXPECT_TRUE(s.empty());
    ASSERT_EQ(s.data(), buffer);
    ASSERT_EQ(s.capacity(), capacity);
    EXPECT_EQ(std::string(buffer, capacity), std::string(capacity, '\0'));

    char raw[] = "Tajna-7";
    engineclient::Wipe(raw, sizeof raw);
    EXPECT_EQ(std::string(raw, sizeof raw), std::string(sizeof raw, '\0'));
}
