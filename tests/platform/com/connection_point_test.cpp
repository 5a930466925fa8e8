// Events through the test object's connection point, with sinks that
// change the connections or let go of the source inside an event.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/com/com_object.h"
#include "platform/com/com_ptr.h"
#include "platform/com/connection_point.h"
#include "tests/platform/com/test_object.h"

namespace {

using namespace platform::com;
using comtest::ITestObject;

// A sink of _ITestEvents that logs "name:event" and then runs its action.
class Sink : public ObjectRoot, public IDispatch {
public:
    // Counts the sinks alive.
    static ModuleCounter& Live() {
        // A function-local static, made on first use; TearDown expects it back at zero, so every
        // sink a test makes must have been released by then, by the test or by the connection
        // point.
        static ModuleCounter live;
        return live;
    }
    // A new sink (one reference) that logs as `name`.
    static Sink* Make(const std::string& name, std::vector<std::string>& log, bool answersEvents = true) {
        IDispatch* sink = nullptr;
        // CreateComObject passes name, log and answersEvents on to the constructor; the IDispatch
        // it hands back can be cast down to Sink because FindInterface returns
        // static_cast<IDispatch*>(this). The caller owns that one reference.
        EXPECT_EQ(CreateComObject<Sink>(nullptr, IID_IDispatch, reinterpret_cast<void**>(&sink), name, log,
                                        answersEvents),
                  S_OK);
        return static_cast<Sink*>(sink);
    }

    Sink(IUnknown* outer, std::string name, std::vector<std::string>& log, bool answersEvents)
        : ObjectRoot(outer, &Live()), name_(std::move(name)), log_(log), answersEvents_(answersEvents) {}
    // Runs after the entry is logged, with the event's DISPID; tests use it to unadvise, advise or
    // release the source while an event is being fired.
    std::function<void(DISPID)> action;

    HRESULT GetTypeInfoCount(uint32_t* count) override { return *count = 0, S_OK; }
    HRESULT GetTypeInfo(uint32_t, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(const IID&, const char16_t* const*, uint32_t, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID id, const IID& iid, LCID, uint16_t flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO*, uint32_t*) override {
        // Events are expected as plain method calls: IID_NULL, DISPATCH_METHOD and no result slot.
        EXPECT_EQ(iid, IID_NULL);
        EXPECT_EQ(flags, DISPATCH_METHOD);
        EXPECT_EQ(result, nullptr);
        // DISPID 1 logs as Ping followed by its I4 argument, so Ring(5) gives "a:Ping5"; any other
        // DISPID logs as Bang with no argument.
        std::string entry = name_ + (id == 1 ? ":Ping" : ":Bang");
        if (id == 1 && params->cArgs == 1 && params->rgvarg[0].vt == VT_I4) {
            entry += std::to_string(params->rgvarg[0].lVal);
        }
        log_.push_back(entry);
        if (action) action(id);
        return S_OK;
    }

protected:
    void* FindInterface(const IID& iid) override {
        // With answersEvents false only IID_IDispatch is answered, so a connection point asking
        // for DIID_ITestEvents is refused.
        if (iid == IID_IDispatch || (answersEvents_ && iid == comtest::DIID_ITestEvents)) {
            return static_cast<IDispatch*>(this);
        }
        return nullptr;
    }

private:
    std::string name_;
    // Shared with the fixture, so every sink appends to one log in the order the events reach it.
    std::vector<std::string>& log_;
    bool answersEvents_;
};

class ConnectionPointTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(comtest::TestObjectFactory().CreateInstance(nullptr, comtest::IID_ITestObject,
                                                              reinterpret_cast<void**>(&object_)),
                  S_OK);
        ComPtr<IConnectionPointContainer> container;
        ASSERT_EQ(object_->QueryInterface(IID_IConnectionPointContainer, container.PutVoid()), S_OK);
        ASSERT_EQ(container->FindConnectionPoint(comtest::DIID_ITestEvents, &point_), S_OK);
    }
    void TearDown() override {
        // ReleaseSource may already have cleared these; the zero counts afterwards show the source
        // and every sink it held were freed.
        if (point_) point_->Release();
        if (object_) object_->Release();
        EXPECT_EQ(comtest::TestModule().Objects(), 0);
        EXPECT_EQ(Sink::Live().Objects(), 0);
    }
    // A new sink, advised; the point holds it, so ours is released.
    uint32_t Advise(const std::string& name, Sink** sink = nullptr) {
        Sink* created = Sink::Make(name, log_);
        uint32_t cookie = 0;
        EXPECT_EQ(point_->Advise(created, &cookie), S_OK);
        if (sink) *sink = created;
        // After this the connection point holds the only reference, so the pointer given back
        // through sink is borrowed and lasts only while the sink is advised.
        created->Release();
        return cookie;
    }
    // Lets go of the test's own references; the sinks' actions may hold
    // the source's last one.
    void ReleaseSource() {
        // Cleared so TearDown skips them.
        point_->Release();
        point_ = nullptr;
        object_->Release();
        object_ = nullptr;
    }

    ITestObject* object_ = nullptr;
    IConnectionPoint* point_ = nullptr;
    std::vector<std::string> log_;
};

TEST_F(ConnectionPointTest, AdviseAsksForTheSourceInterfaceAndNeverReusesCookies) {
    IID iid;
    ASSERT_EQ(point_->GetConnectionInterface(&iid), S_OK);
    EXPECT_EQ(iid, comtest::DIID_ITestEvents);
    IConnectionPointContainer* container = nullptr;
    ASSERT_EQ(point_->GetConnectionPointContainer(&container), S_OK);
    // Released at once; it stays usable below because object_ keeps the same object alive.
    container->Release();
    IConnectionPoint* other = nullptr;
    EXPECT_EQ(container->FindConnectionPoint(IID_IDispatch, &other), CONNECT_E_NOCONNECTION);
    EXPECT_EQ(other, nullptr);
    EXPECT_EQ(container->FindConnectionPoint(IID_IDispatch, nullptr), E_POINTER);

    const uint32_t first = Advise("a");
    const uint32_t second = Advise("b");
    EXPECT_NE(first, 0u);
    // Cookies rise: after Unadvise(second), the next Advise still gets a larger one, so a freed
    // cookie is not handed out again, and 0 is never a live cookie.
    EXPECT_GT(second, first);
    EXPECT_EQ(point_->Unadvise(second), S_OK);
    EXPECT_EQ(point_->Unadvise(second), CONNECT_E_NOCONNECTION);
    EXPECT_GT(Advise("c"), second);
    EXPECT_EQ(point_->Unadvise(0), CONNECT_E_NOCONNECTION);

    // A plain IDispatch that is not the event interface is refused: the
    // point does not fall back to IDispatch.
    Sink* plain = Sink::Make("plain", log_, false);
    uint32_t cookie = 7;
    EXPECT_EQ(point_->Advise(plain, &cookie), CONNECT_E_CANNOTCONNECT);
    // A refused Advise writes 0 over the caller's 7.
    EXPECT_EQ(cookie, 0u);
    plain->Release();
    EXPECT_EQ(point_->Advise(nullptr, &cookie), E_POINTER);
    EXPECT_EQ(point_->Advise(plain, nullptr), E_POINTER);

    ASSERT_EQ(object_->Ring(5), S_OK);
    // Ring(5) sends Ping with 5 to the sinks in advise order, then Bang; b was unadvised, so only
    // a and c appear.
    EXPECT_EQ(log_, (std::vector<std::string>{"a:Ping5", "c:Ping5", "a:Bang", "c:Bang"}));
}

enum class Action { UnadviseSelf, UnadviseOther, AdviseNew, ReleaseSource };

struct EventCase {
    const char* name;
    Action action;
    std::vector<std::string> expected;
};

void PrintTo(const EventCase& c, std::ostream* out) { *out << c.name; }

class SinkActionTest : public ConnectionPointTest, public ::testing::WithParamInterface<EventCase> {};

// Sink a acts on its first Ping only. In every row all three sinks still get Ping; what a did
// shows only in who gets Bang.
TEST_P(SinkActionTest, EverySinkOfTheEventIsStillCalled) {
    const EventCase& c = GetParam();
    Sink* first = nullptr;
    const uint32_t firstCookie = Advise("a", &first);
    Advise("b");
    const uint32_t thirdCookie = Advise("c");
    // Copied to locals: ReleaseSource clears point_ and object_ in the middle of Ring, while the
    // action and the Ring call still need them.
    IConnectionPoint* point = point_;
    // done is captured by value in a mutable lambda, so the action runs once even though a gets
    // both Ping and Bang.
    first->action = [&, done = false](DISPID id) mutable {
        if (id != 1 || done) return;
        done = true;
        switch (c.action) {
            case Action::UnadviseSelf: EXPECT_EQ(point->Unadvise(firstCookie), S_OK); break;
            case Action::UnadviseOther: EXPECT_EQ(point->Unadvise(thirdCookie), S_OK); break;
            case Action::AdviseNew: Advise("d"); break;
            case Action::ReleaseSource: ReleaseSource(); break;
        }
    };
    ITestObject* object = object_;
    ASSERT_EQ(object->Ring(3), S_OK);
    EXPECT_EQ(log_, c.expected);
}

// Rows: unadvising a drops a:Bang, unadvising c drops c:Bang, a sink advised during Ping gets only
// Bang, and releasing the source still lets all three get both events.
INSTANTIATE_TEST_SUITE_P(
    Table, SinkActionTest,
    ::testing::Values(
        EventCase{"UnadviseSelf", Action::UnadviseSelf, {"a:Ping3", "b:Ping3", "c:Ping3", "b:Bang", "c:Bang"}},
        EventCase{"UnadviseOther", Action::UnadviseOther, {"a:Ping3", "b:Ping3", "c:Ping3", "a:Bang", "b:Bang"}},
        EventCase{"AdviseNew",
                  Action::AdviseNew,
                  {"a:Ping3", "b:Ping3", "c:Ping3", "a:Bang", "b:Bang", "c:Bang", "d:Bang"}},
        // The source lives to the end of the member that fires; then it goes,
        // and its sinks with it.
        EventCase{"ReleaseSource",
                  Action::ReleaseSource,
                  {"a:Ping3", "b:Ping3", "c:Ping3", "a:Bang", "b:Bang", "c:Bang"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConnectionPointTest, SourceReleasedThroughDispatchInAnEvent) {
    Sink* sink = nullptr;
    Advise("a", &sink);
    sink->action = [&](DISPID id) {
        // ReleaseSource clears object_, so this guard makes it run once.
        if (id == 1 && object_) ReleaseSource();
    };
    IDispatch* dispatch = object_;
    VARIANT argument = MakeI4(8);
    DISPPARAMS params{&argument, nullptr, 1, 0};
    // DISPID 6 takes one I4 and, as the expected log shows, fires Ping with it and then Bang; the
    // source is released during Ping, yet Invoke returns S_OK.
    EXPECT_EQ(dispatch->Invoke(6, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(log_, (std::vector<std::string>{"a:Ping8", "a:Bang"}));
}

}  // namespace
