#pragma once
// The reference count and identity of a component object, aggregatable.
//
// An object class derives from ObjectRoot and from the interfaces it
// offers, implements FindInterface, and is made as ComObject<T>
// (com_object.h), which routes every interface's IUnknown methods to the
// controlling unknown:
//   - not aggregated: the controlling unknown is the object's own inner
//     unknown, which holds the count and is the object's identity;
//   - aggregated: the outer object's IUnknown. The outer holds the inner
//     unknown (InnerUnknown, non-delegating), through which it asks for the
//     inner object's interfaces and which it releases once at its end.
// The inner unknown's last Release deletes the object; AddRef and Release
// made while the destructor runs do nothing, so the destructor may hand
// itself out safely.
//
// Threads: counts are atomic; everything else as the object's class says.

#include <atomic>
#include <cstdint>

#include "platform/com/module_counter.h"
#include "platform/com/unknown.h"

namespace platform::com {

class ObjectRoot {
public:
    ObjectRoot(const ObjectRoot&) = delete;
    ObjectRoot& operator=(const ObjectRoot&) = delete;

    // The non-delegating unknown (no reference added).
    IUnknown* InnerUnknown() { return &inner_; }
    // The outer object's unknown when aggregated, else InnerUnknown().
    IUnknown* ControllingUnknown() { return outer_ ? outer_ : &inner_; }
    bool IsAggregated() const { return outer_ != nullptr; }

protected:
    // `outer`: the aggregating object's unknown, or null. `module`: the
    // library's counter of live objects, or null.
    explicit ObjectRoot(IUnknown* outer, ModuleCounter* module = nullptr);
    virtual ~ObjectRoot();

    // The interface `iid` of this object (IUnknown excepted), as a pointer
    // of that interface's type converted to void*, without a reference; null
    // when it is not offered.
    virtual void* FindInterface(const IID& iid) = 0;

private:
    class Inner final : public IUnknown {
    public:
        explicit Inner(ObjectRoot& owner) : owner_(owner) {}
        HRESULT QueryInterface(const IID& iid, void** object) override;
        uint32_t AddRef() override;
        uint32_t Release() override;

    private:
        ObjectRoot& owner_;
    };

    Inner inner_{*this};
    IUnknown* const outer_;
    ModuleCounter* const module_;
    std::atomic<uint32_t> references_{0};
};

}  // namespace platform::com
