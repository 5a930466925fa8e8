/*
 * Runs the call on its own async thread and waits at most the limit; if the call is still running,
 * it runs unblock and then joins it.
 */
#include "tests/support/bounded_wait.h"

#include <future>

namespace testsupport {

bool FinishesWithin(std::chrono::milliseconds limit, const std::function<void()>& call,
                    const std::function<void()>& unblock) {
    std::future<void> done = std::async(std::launch::async, call);
    const bool prompt = done.wait_for(limit) == std::future_status::ready;
    if (!prompt) unblock();
    done.get();
    return prompt;
}

}  // namespace testsupport
