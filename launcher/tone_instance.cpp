/*
 * Keeps one process-wide guard behind a pointer that static destruction never frees, so only
 * FinalizeOneInstance ends it. Building the guard claims the mutex name at once. Check then either
 * sends this start's parameters to the running instance or reports that there is none.
 * StartAnswering makes an InstanceServer on an ApplicationEventLoop, and that server hands each
 * later start's message to ReceiveParams.
 */
#include "launcher/tone_instance.h"

#include "launcher/application_event_loop.h"
#include "launcher/instance_params.h"
#include "platform/base/command_line.h"
#include "platform/base/debug_output.h"
#include "platform/base/program_folder.h"
#include "platform/forms/tapplication.h"
#include "platform/forms/tform.h"
#include "platform/ipc/instance_server.h"
#include "platform/ipc/single_instance.h"
#include "qnutils/text_case.h"

namespace launcher {
namespace {

std::unique_ptr<TOneInstance>& Guard() {
    // Never destroyed: freed by FinalizeOneInstance only.
    static auto* guard = new std::unique_ptr<TOneInstance>();
    return *guard;
}

}  // namespace

TOneInstance::TOneInstance(std::string_view programFileName)
    : mutexName_(qnutils::UpperCase(std::string(kMutexGuid) + std::string(programFileName))) {
    CheckMutex();
}

TOneInstance::~TOneInstance() {
    FreeMutex();
    OnMessage = nullptr;
}

bool TOneInstance::Check(bool activate) {
    TOneInstance* guard = OneInstance();
    if (guard == nullptr) return false;
    // Stored even when no other instance runs, because ReceiveParams reads it later in the first
    // instance.
    guard->activate_ = activate;
    if (guard->anotherInstance_) guard->SendParams();
    return guard->anotherInstance_;
}

void TOneInstance::AddParams(std::vector<std::string>& list) { list = platform::CommandLineParameters(); }

void TOneInstance::CheckMutex() {
    mutex_ = std::make_unique<platform::ipc::SingleInstance>(mutexName_);
    anotherInstance_ = mutex_->AnotherInstance();
}

void TOneInstance::SendParams() {
    std::vector<std::string> lines;
    AddParams(lines);
    lines.insert(lines.begin(), mutexName_);
    if (mutex_) mutex_->Send(EncodeInstanceParams(lines));
}

void TOneInstance::StartAnswering() {
    // Nothing happens without a mutex or a listening descriptor, and a second call makes no second
    // server.
    if (!mutex_ || mutex_->ListenFd() < 0 || server_) return;
    loop_ = std::make_unique<ApplicationEventLoop>();
    server_ = std::make_unique<platform::ipc::InstanceServer>(mutex_->ListenFd(), *loop_,
                                                               [this](const std::string& m) { ReceiveParams(m); });
}

void TOneInstance::ReceiveParams(std::string_view message) {
    std::optional<std::vector<std::string>> lines = DecodeInstanceParams(message);
    // SameText ignores case, so the comparison matches the upper-cased name the sender wrote.
    if (!lines || lines->empty() || !qnutils::SameText(lines->front(), mutexName_)) return;
    if (activate_) ActivateApp();
    // The name line is removed, so OnMessage gets only the parameters.
    lines->erase(lines->begin());
    if (OnMessage) OnMessage(*lines);
}

void TOneInstance::ActivateApp() {
    platform::DebugOutput("one instance: a later start brings this one to the front");
    if (platform::forms::TForm* form = platform::forms::Application().MainForm()) form->BringToFront();
}

void TOneInstance::FreeMutex() {
    // The server goes first: it was built on loop_ and on mutex_'s listening descriptor.
    server_.reset();
    loop_.reset();
    mutex_.reset();
}

TOneInstance* OneInstance() { return Guard().get(); }

void InitializeOneInstance() {
    // Only the first call makes a guard; a repeated call keeps the existing one.
    if (!Guard()) Guard() = std::make_unique<TOneInstance>(platform::ProgramPath().filename().string());
}

void FinalizeOneInstance() { Guard().reset(); }

}  // namespace launcher
