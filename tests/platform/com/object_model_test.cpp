// Identity, aggregation and the class factory's counts, on the test object.
// Counts are compared exactly; AddressSanitizer sees any object left over.
#include <gtest/gtest.h>

#include <atomic>

#include "platform/com/class_info.h"
#include "platform/com/com_ptr.h"
#include "platform/com/connectable.h"
#include "platform/com/object_safety.h"
#include "tests/platform/com/test_object.h"
#include "tests/platform/com/test_outer.h"

namespace {

using namespace platform::com;
using comtest::ITestObject;

using comtest::IID_IOuterOnly;
using comtest::TestOuter;

// The test object's factory as an outer's inner maker.
HRESULT CreateTestObject(IUnknown* outer, const IID& iid, void** object) {
    // Passes the outer through, so the factory builds the test object as its inner.
    return comtest::TestObjectFactory().CreateInstance(outer, iid, object);
}

TEST(ObjectModelTest, OneIdentityAcrossInterfaces) {
    ComPtr<ITestObject> object;
    ASSERT_EQ(comtest::TestObjectFactory().CreateInstance(nullptr, comtest::IID_ITestObject, object.PutVoid()), S_OK);
    ComPtr<IUnknown> a;
    ComPtr<IConnectionPointContainer> container;
    ComPtr<IUnknown> b;
    ASSERT_EQ(object.As(IID_IUnknown, a), S_OK);
    ASSERT_EQ(object.As(IID_IConnectionPointContainer, container), S_OK);
    ASSERT_EQ(container.As(IID_IUnknown, b), S_OK);
    // IUnknown is one pointer whichever interface it is asked from.
    EXPECT_EQ(a.Get(), b.Get());
    // Every interface reaches every other; unknown ones are refused.
    for (const IID& iid : {IID_IDispatch, comtest::IID_ITestObject, IID_IConnectionPointContainer,
                           IID_IProvideClassInfo, IID_IProvideClassInfo2, IID_IObjectSafety}) {
        ComPtr<IUnknown> other;
        EXPECT_EQ(container.As(iid, other), S_OK);
    }
    ComPtr<IUnknown> none;
    EXPECT_EQ(object.As(IID_IClassFactory, none), E_NOINTERFACE);
    EXPECT_EQ(object->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
    // Five references: object, a, container, b, and the one added here.
    EXPECT_EQ(object->AddRef(), 5u);
    EXPECT_EQ(object->Release(), 4u);
}

TEST(ObjectModelTest, SafetyOptionsForOfferedInterfacesOnly) {
    ComPtr<IObjectSafety> safety;
    ASSERT_EQ(comtest::TestObjectFactory().CreateInstance(nullptr, IID_IObjectSafety, safety.PutVoid()), S_OK);
    uint32_t supported = 9;
    uint32_t enabled = 9;
    ASSERT_EQ(safety->GetInterfaceSafetyOptions(IID_IDispatch, &supported, &enabled), S_OK);
    // Only UNTRUSTED_CALLER is supported, and nothing is enabled until set.
    EXPECT_EQ(supported, INTERFACESAFE_FOR_UNTRUSTED_CALLER);
    EXPECT_EQ(enabled, 0u);
    // Asking for an unsupported option fails whole with E_FAIL.
    EXPECT_EQ(safety->SetInterfaceSafetyOptions(IID_IDispatch, INTERFACESAFE_FOR_UNTRUSTED_DATA,
                                                INTERFACESAFE_FOR_UNTRUSTED_DATA),
              E_FAIL);
    // The mask limits the change to UNTRUSTED_CALLER, so the DATA bit in the enabled argument is
    // dropped and the call succeeds.
    EXPECT_EQ(safety->SetInterfaceSafetyOptions(IID_IDispatch, INTERFACESAFE_FOR_UNTRUSTED_CALLER,
                                                INTERFACESAFE_FOR_UNTRUSTED_CALLER | INTERFACESAFE_FOR_UNTRUSTED_DATA),
              S_OK);
    ASSERT_EQ(safety->GetInterfaceSafetyOptions(comtest::IID_ITestObject, &supported, &enabled), S_OK);
    // The option set through IID_IDispatch also shows when asking for ITestObject.
    EXPECT_EQ(enabled, INTERFACESAFE_FOR_UNTRUSTED_CALLER);
    EXPECT_EQ(safety->GetInterfaceSafetyOptions(IID_IClassFactory, &supported, &enabled), E_NOINTERFACE);
    // For an interface the object does not offer, both outs are zeroed.
    EXPECT_EQ(supported, 0u);
    EXPECT_EQ(enabled, 0u);
    EXPECT_EQ(safety->SetInterfaceSafetyOptions(IID_IClassFactory, 1, 1), E_NOINTERFACE);
    EXPECT_EQ(safety->GetInterfaceSafetyOptions(IID_IDispatch, nullptr, &enabled), E_POINTER);
}

TEST(ObjectModelTest, AggregatedObjectCountsOnTheOuter) {
    ASSERT_EQ(comtest::TestModule().Objects(), 0);
    auto* outer = new TestOuter();
    // Aggregate calls CreateTestObject with the outer as outer.
    ASSERT_EQ(outer->Aggregate(&CreateTestObject), S_OK);
    // The inner object counts in the test module while it lives, even aggregated.
    EXPECT_EQ(comtest::TestModule().Objects(), 1);

    // The inner object's interfaces count on the outer and give its identity.
    ITestObject* inner = nullptr;
    ASSERT_EQ(outer->QueryInterface(comtest::IID_ITestObject, reinterpret_cast<void**>(&inner)), S_OK);
    EXPECT_EQ(inner->AddRef(), 3u);  // outer: ours, the query's, this one
    EXPECT_EQ(inner->Release(), 2u);
    IUnknown* identity = nullptr;
    ASSERT_EQ(inner->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
    EXPECT_EQ(identity, outer);
    // Release through the identity returns the outer's count, 2.
    EXPECT_EQ(identity->Release(), 2u);
    // What only the outer offers is reached from the inner object too.
    IUnknown* outerOnly = nullptr;
    ASSERT_EQ(inner->QueryInterface(IID_IOuterOnly, reinterpret_cast<void**>(&outerOnly)), S_OK);
    EXPECT_EQ(outerOnly->Release(), 2u);
    // The inner unknown itself keeps its own count: the outer's one.
    EXPECT_EQ(outer->Inner()->AddRef(), 2u);
    EXPECT_EQ(outer->Inner()->Release(), 1u);

    EXPECT_EQ(inner->Release(), 1u);
    EXPECT_EQ(outer->Release(), 0u);
    // The last outer Release freed the outer and the inner with it, leaving both counts at zero.
    EXPECT_EQ(TestOuter::live, 0);
    EXPECT_EQ(comtest::TestModule().Objects(), 0);
}

TEST(ObjectModelTest, AggregationOnlyThroughIUnknown) {
    auto* outer = new TestOuter();
    void* object = reinterpret_cast<void*>(1);
    // An outer may only ask for IID_IUnknown; anything else is refused, the out pointer nulled
    // over its preset 1, and no object counted.
    EXPECT_EQ(comtest::TestObjectFactory().CreateInstance(outer, IID_IDispatch, &object), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(comtest::TestModule().Objects(), 0);
    EXPECT_EQ(comtest::TestObjectFactory().CreateInstance(nullptr, IID_IUnknown, nullptr), E_POINTER);
    // The test object does not offer IClassFactory.
    EXPECT_EQ(comtest::TestObjectFactory().CreateInstance(nullptr, IID_IClassFactory, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(comtest::TestModule().Objects(), 0);
    outer->Release();
    // A class that refuses aggregation refuses every outer.
    ModuleCounter module;
    // The creator would give E_FAIL; getting CLASS_E_NOAGGREGATION instead shows the refusal comes
    // before the creator is called.
    ClassFactory refusing(comtest::CLSID_TestObject, module, [](IUnknown*, const IID&, void**) { return E_FAIL; },
                          ClassFactory::Aggregation::Refused);
    auto* other = new TestOuter();
    EXPECT_EQ(refusing.CreateInstance(other, IID_IUnknown, &object), CLASS_E_NOAGGREGATION);
    other->Release();
}

TEST(ObjectModelTest, FactoryCountsObjectsAndLocks) {
    ModuleCounter& module = comtest::TestModule();
    ClassFactory& factory = comtest::TestObjectFactory();
    // Unloading needs no locks and no live objects; either one blocks it.
    EXPECT_TRUE(module.CanUnloadNow());
    EXPECT_EQ(factory.LockServer(true), S_OK);
    EXPECT_FALSE(module.CanUnloadNow());
    EXPECT_EQ(factory.LockServer(false), S_OK);
    EXPECT_EQ(factory.LockServer(false), S_OK);  // one too many: ignored
    EXPECT_EQ(module.Locks(), 0);
    {
        ComPtr<IUnknown> object;
        ASSERT_EQ(factory.CreateInstance(nullptr, IID_IUnknown, object.PutVoid()), S_OK);
        EXPECT_FALSE(module.CanUnloadNow());
        EXPECT_EQ(factory.LockServer(true), S_OK);
        object.Reset();
        // The object is gone, but the lock still holds the module.
        EXPECT_FALSE(module.CanUnloadNow());
        EXPECT_EQ(factory.LockServer(false), S_OK);
    }
    // With the object and the lock both gone, unloading is allowed again.
    EXPECT_TRUE(module.CanUnloadNow());

    ClassFactory* const factories[] = {&factory};
    ComPtr<IClassFactory> served;
    // The factory is found by CLSID and handed back as itself.
    EXPECT_EQ(ServeClassFactory(factories, comtest::CLSID_TestObject, IID_IClassFactory, served.PutVoid()), S_OK);
    EXPECT_EQ(served.Get(), &factory);
    void* none = reinterpret_cast<void*>(1);
    // An IID in the CLSID's place matches no factory; the out pointer is nulled.
    EXPECT_EQ(ServeClassFactory(factories, comtest::IID_ITestObject, IID_IClassFactory, &none),
              CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(ServeClassFactory(factories, comtest::CLSID_TestObject, IID_IClassFactory, nullptr), E_POINTER);
}

}  // namespace
