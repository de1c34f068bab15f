// Expecting an exception, checked where the test stands:
//   EXPECT_TRUE(ThrowsWithMessage<EReadError>([&] { desc::Parse(text); }, "Line 3: no container"));
//   EXPECT_TRUE(Throws<EDBEngineError>([&] { table->Open(); }, [&](const EDBEngineError& e) {
//       EXPECT_EQ(e.ErrorCode(), DBE_E_WRONG_PASSWORD);
//   }));
// E matches the class and those derived from it; the message is what() (Message() of the class
// library's exceptions).
#pragma once

#include <gtest/gtest.h>

#include <exception>
#include <string>
#include <string_view>
#include <utility>

namespace test_support {

// Passes when fn throws an E; check(const E&) then adds its own expectations on it.
template <class E, class Fn, class Check>
::testing::AssertionResult Throws(Fn&& fn, Check&& check) {
    try {
        std::forward<Fn>(fn)();
    } catch (const E& e) {
        std::forward<Check>(check)(e);
        return ::testing::AssertionSuccess();
    } catch (const std::exception& e) {
        return ::testing::AssertionFailure() << "threw another exception: " << e.what();
    } catch (...) {
        return ::testing::AssertionFailure() << "threw something that is not a std::exception";
    }
    return ::testing::AssertionFailure() << "threw nothing";
}

// Passes when fn throws an E whose message is `message`.
template <class E, class Fn>
::testing::AssertionResult ThrowsWithMessage(Fn&& fn, std::string_view message) {
    std::string got;
    ::testing::AssertionResult thrown = Throws<E>(std::forward<Fn>(fn), [&](const E& e) { got = e.what(); });
    if (!thrown)
        return thrown;
    if (got != message)
        return ::testing::AssertionFailure() << "message \"" << got << "\", expected \"" << message << "\"";
    return ::testing::AssertionSuccess();
}

}  // namespace test_support
