#pragma once
// The main window headless for tests: the headless forms back end with a
// work area of its own that counts the ends of the loop, the null browser,
// stepped fake time, message boxes answered by the test, a temporary
// launcher folder and component registry, and a clean-up whose two system
// effects are only recorded.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "launcher/launcher_environment.h"
#include "launcher/tmain_form.h"
#include "platform/base/message_box_interceptor.h"
#include "platform/base/tick.h"
#include "platform/forms/persistent.h"
#include "platform/forms/trect.h"
#include "platform/web/null_browser.h"
#include "tests/support/temp_dir.h"

namespace launcher_test {

// The work area the fixture's back end reports.
inline const platform::forms::TRect kWorkArea = platform::forms::TRect{0, 24, 1024, 740};

class MainFormFixture : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The launcher in `app_` with these parameters; named "kvd-lesson".
    launcher::LauncherEnvironment Environment(std::vector<std::string> parameters = {});
    // Makes the window (its start-up runs) and shows it, as the loop would.
    void Start(launcher::LauncherEnvironment environment);
    // Lets `ms` milliseconds pass in 10 ms steps, running what falls due.
    void Advance(uint32_t ms);

    platform::web::NullBrowser& Browser();
    const std::vector<std::string>& Navigations() { return Browser().Navigations(); }
    std::vector<platform::MessageBoxCall> Boxes() const { return boxes_.Calls(); }
    // How often the application's loop was told to end.
    int Quits() const;

    testsupport::TempDir temp_;
    std::filesystem::path app_ = temp_ / "app";
    std::filesystem::path tmp_ = temp_ / "tmp";
    std::filesystem::path registry_ = temp_ / "registry";
    platform::ScopedFakeTime time_{1000};
    int answer_ = 0;  // IDYES or IDNO for questions
    platform::MessageBoxInterceptor boxes_{[this](const platform::MessageBoxCall&) { return answer_; }};
    std::vector<std::string> removed_;  // folders the clean-up removed
    std::vector<std::string> killed_;   // program names whose processes it ended
    platform::forms::ObjectPtr<launcher::TMainForm> form_;
};

}  // namespace launcher_test
