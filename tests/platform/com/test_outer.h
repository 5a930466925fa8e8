#pragma once
// An object that aggregates one inner object: it answers IUnknown and
// IID_IOuterOnly itself and hands every other interface to the inner
// object's non-delegating unknown, releasing that once at its end. For the
// aggregation tests of any aggregatable class.

#include "platform/com/unknown.h"

namespace comtest {

// {6A3E0C5F-2B7D-4F19-9C42-7D1E5B8A0F31}
inline constexpr platform::com::IID IID_IOuterOnly{
    0x6A3E0C5F, 0x2B7D, 0x4F19, {0x9C, 0x42, 0x7D, 0x1E, 0x5B, 0x8A, 0x0F, 0x31}};

class TestOuter final : public platform::com::IUnknown {
public:
    // Outers alive.
    static inline int live = 0;
    // ClassFactory::Create's shape.
    using Create = platform::com::HRESULT (*)(platform::com::IUnknown* outer, const platform::com::IID& iid,
                                              void** object);

    // One reference, the caller's.
    TestOuter() { ++live; }
    // Makes the inner object through `create`, aggregated in this one.
    platform::com::HRESULT Aggregate(Create create);
    platform::com::IUnknown* Inner() const { return inner_; }

    platform::com::HRESULT QueryInterface(const platform::com::IID& iid, void** object) override;
    uint32_t AddRef() override { return ++references_; }
    uint32_t Release() override;

private:
    ~TestOuter() = default;

    uint32_t references_ = 1;
    platform::com::IUnknown* inner_ = nullptr;
};

}  // namespace comtest
