// A page's message text as the native side of hosted controls reads it:
// parsed and checked (also as a frame watcher's message); a box then places a control frame of the headless ui,
// and a call or put is checked against the members of the com stand-in's
// test object, converted and invoked on it. Whatever
// the text, the result is a message or a refusal, never a crash or a leak.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/com/com_ptr.h"
#include "platform/web/control_members.h"
#include "platform/web/dispatch_arguments.h"
#include "platform/web/frame_message.h"
#include "platform/web/object_class_id.h"
#include "platform/web/page_message.h"
#include "platform/web/top_level_frames.h"
#include "tests/platform/com/test_object.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace platform::com;
    using namespace platform::web;
    static const ControlMembers members =
        *ControlMembers::FromTypeInfo(comtest::TestTypeLib().InfoOf(comtest::kTestObjectTable));

    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string frameError;
    if (!ParseFrameMessage(text, frameError) && frameError.empty()) std::abort();  // a refusal always says why
    std::string error;
    const auto message = ParsePageMessage(text, error);
    if (!message) {
        if (error.empty()) std::abort();  // a refusal always says why
        return 0;
    }
    if (message->kind == PageMessageKind::Create) (void)ParseObjectClassId(message->classId);
    if (message->kind == PageMessageKind::Box) {
        // The frame's surface takes the box's size, as a hosted control's does.
        static TopLevelFrames frames;
        static const platform::ui::Window frame = frames.Create(PageBox{});
        frames.Place(frame, message->box);
        return 0;
    }
    if (message->kind != PageMessageKind::Call && message->kind != PageMessageKind::Put) return 0;
    const ControlMember* member = members.Find(message->member);
    if (!member) return 0;
    DispatchArguments arguments;
    if (!arguments.Build(*member, message->kind == PageMessageKind::Put, message->arguments, error)) return 0;
    ComPtr<IDispatch> object;
    if (comtest::TestObjectFactory().CreateInstance(nullptr, IID_IDispatch, object.PutVoid()) != S_OK) std::abort();
    VARIANT result;
    VariantInit(&result);
    object->Invoke(member->id, IID_NULL, LOCALE_USER_DEFAULT, arguments.Flags(), arguments.Params(),
                   member->hasResult && message->kind == PageMessageKind::Call ? &result : nullptr, nullptr, nullptr);
    VariantClear(&result);
    return 0;
}
