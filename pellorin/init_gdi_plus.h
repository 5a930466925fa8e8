#pragma once
// InitGDIPlus: keeps the drawing library started while at least one play
// engine exists in the process. This platform's drawing needs no start-up,
// so "starting" is the bookkeeping alone: the first engine of the process
// marks the start with a named marker of its own and writes "Inited
// GDIPlus"; the last one going writes "GDIPlus shutdown".
//
// The marker is named after the process ("GDIPlusInitID=<pid in hex>"), so
// that of several modules in one process, each with its own holder, only
// the first starts and only that one shuts down. The marker is a bound
// socket in the abstract namespace: it exists exactly as long as its holder
// keeps it open and vanishes with the process.
//
// One holder exists per process (Holder()), made without starting; engines
// call Startup when they are made and Shutdown when they go. Safe from any
// thread.

#include <cstdint>
#include <mutex>

namespace pellorin {

class InitGDIPlus {
public:
    // startAtConstruction: Startup now, and Shutdown in the destructor.
    explicit InitGDIPlus(bool startAtConstruction);
    virtual ~InitGDIPlus();
    InitGDIPlus(const InitGDIPlus&) = delete;
    InitGDIPlus& operator=(const InitGDIPlus&) = delete;

    // The process's holder.
    static InitGDIPlus& Holder();

    // Counts one more user; the first user of the process starts.
    void Startup();
    // Counts one user less; the holder that started shuts down with its
    // last user.
    void Shutdown();

    bool started() const;
    int32_t users() const;

private:
    mutable std::mutex mutex_;
    int marker_ = -1;  // the named marker while this holder started
    bool started_ = false;
    const bool startAtConstruction_;
    int32_t users_ = 0;
};

}  // namespace pellorin
