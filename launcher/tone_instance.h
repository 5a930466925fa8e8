#pragma once
// TOneInstance: the launcher's single-instance guard. The launcher runs at
// most once per program file name (letter case ignored): a later start
// hands its command line to the first and ends, and the first comes to the
// front.
//
// The guard's unit makes one process-wide guard when it starts
// (InitializeOneInstance, after the language-file choice) and frees it
// when it ends (FinalizeOneInstance); the program block asks Check whether
// to go on. The first instance answers later starts once StartAnswering
// has put it on the application's loop. Main thread only.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform::ipc {
class InstanceServer;
class SingleInstance;
}  // namespace platform::ipc

namespace launcher {

class ApplicationEventLoop;

class TOneInstance {
public:
    static constexpr std::string_view kMutexGuid = "{BE9D5229-A0E6-4B31-803E-31CC01DECDB2}";

    // The mutex name is the upper-case form of kMutexGuid followed by
    // `programFileName` (the program's file name without its folder); the
    // name is claimed at once (CheckMutex).
    explicit TOneInstance(std::string_view programFileName);
    ~TOneInstance();
    TOneInstance(const TOneInstance&) = delete;
    TOneInstance& operator=(const TOneInstance&) = delete;

    // On the process-wide guard: stores `activate`, and when another
    // instance runs sends it this start's parameters. True when another
    // instance runs; false also when there is no guard.
    static bool Check(bool activate);
    // Fills `list` with the command-line parameters 1 to n.
    static void AddParams(std::vector<std::string>& list);

    // Claims the mutex name: another instance runs when it is taken.
    // Failures count as no other instance (see platform::ipc::SingleInstance).
    void CheckMutex();
    // Hands the mutex name and the parameters to the first instance
    // (instance_params.h); nothing travels when the text passes 255 units.
    void SendParams();
    // Starts answering later starts on the application's loop; once the
    // forms back end is in place. Does nothing in a later instance.
    void StartAnswering();
    // One later start's message: when its line 0 is this guard's mutex name
    // (case ignored), brings the application to the front (when activate is
    // set) and gives the other lines to OnMessage. Anything else is left
    // alone.
    void ReceiveParams(std::string_view message);
    // Restores and raises the application's main form.
    void ActivateApp();
    // Lets the name go (the first instance) and stops answering.
    void FreeMutex();

    const std::string& MutexName() const { return mutexName_; }
    bool AnotherInstance() const { return anotherInstance_; }
    bool Activate() const { return activate_; }

    // The parameter lines of each later start; the launcher leaves it empty.
    std::function<void(const std::vector<std::string>& params)> OnMessage;

private:
    std::string mutexName_;
    std::unique_ptr<platform::ipc::SingleInstance> mutex_;
    std::unique_ptr<ApplicationEventLoop> loop_;
    std::unique_ptr<platform::ipc::InstanceServer> server_;
    bool activate_ = false;
    bool anotherInstance_ = false;
};

// The process-wide guard; null outside the unit's life.
TOneInstance* OneInstance();
// Makes the guard for the running program's file name.
void InitializeOneInstance();
void FinalizeOneInstance();

}  // namespace launcher
