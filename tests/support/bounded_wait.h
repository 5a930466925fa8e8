#pragma once
// FinishesWithin: for tests that a blocking call returns promptly (a stop
// while a server stalls, a wait woken by another thread). The call runs on
// a thread of its own and the test waits for it at most `limit` of real
// time; a call that has not returned by then fails the check instead of
// hanging the test, and `unblock` (which makes the call return, for
// instance by letting a held server answer) is run so that its thread can
// be joined. The call has always returned when FinishesWithin returns.

#include <chrono>
#include <functional>

namespace testsupport {

// Generous: a prompt call takes milliseconds, even under a sanitizer on a
// loaded machine.
inline constexpr std::chrono::milliseconds kPromptLimit{10'000};

bool FinishesWithin(std::chrono::milliseconds limit, const std::function<void()>& call,
                    const std::function<void()>& unblock);

}  // namespace testsupport
