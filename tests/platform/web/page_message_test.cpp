// A page's messages to the native side: the five kinds read as the page
// side writes them, the classid forms of a hostable <object>, and a table of
// bad texts, each refused with a reason and never a crash.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/web/object_class_id.h"
#include "platform/web/page_message.h"

namespace {

using namespace platform::web;

// Sixteen letters and digits, the shortest frame key the key rule accepts; the badKeys table
// refuses the fifteen-character form of the same text.
constexpr const char* kFrameKey = "0123456789abcdef";
// Twenty-two letters and digits; Keyed sends it with every keyed text, though only creates and
// boxes need it.
constexpr const char* kPlacerKey = "ABCDEFabcdef0123456789";

// A message text with a frame's keys (placer keys count only in creates
// and boxes); other texts as they are.
std::string Keyed(const std::string& text) {
    // Only texts opening exactly with {"kind" get keys, so "", "not json", "[1,2]" and a text
    // without "kind" first stay as they are. The keys go right after the opening brace, so a text
    // cut short keeps them: {"kind":"release","proxy":"p1"} becomes {"frame":<frame
    // key>,"placer":<placer key>,"kind":"release","proxy":"p1"}.
    if (!text.starts_with("{\"kind\"")) return text;
    return std::string("{\"frame\":\"") + kFrameKey + "\",\"placer\":\"" + kPlacerKey + "\"," + text.substr(1);
}

// A refusal records a non-fatal failure with the first 100 characters and the parser's error, then
// returns a default PageMessage so the remaining checks still run.
PageMessage Parsed(const std::string& text) {
    std::string error;
    auto message = ParsePageMessage(Keyed(text), error);
    EXPECT_TRUE(message.has_value()) << text.substr(0, 100) << ": " << error;
    return message.value_or(PageMessage{});
}

TEST(PageMessageTest, ReadsEachKind) {
    const PageMessage create = Parsed(R"({"kind":"create","proxy":"f1:Player","classid":"clsid:ABC"})");
    EXPECT_EQ(create.kind, PageMessageKind::Create);
    EXPECT_EQ(create.proxy, "f1:Player");
    EXPECT_EQ(create.classId, "clsid:ABC");
    EXPECT_EQ(create.frame, kFrameKey);
    EXPECT_EQ(create.placer, kPlacerKey);

    const PageMessage call =
        Parsed(R"({"kind":"call","proxy":"p1","member":"SeekPos","args":[6000,true,"text",null,1.5],"extra":{"a":1}})");
    EXPECT_EQ(call.kind, PageMessageKind::Call);
    EXPECT_EQ(call.member, "SeekPos");
    // Numbers come back as doubles whatever their JSON form (6000 as 6000.0), null as a default
    // PageValue, and the unknown "extra" key with an object value is passed over, not refused.
    const std::vector<PageValue> expected{6000.0, true, std::string("text"), PageValue{}, 1.5};
    EXPECT_EQ(call.arguments, expected);
    // Without "args" a call has an empty argument list.
    EXPECT_TRUE(Parsed(R"({"kind":"call","proxy":"p1","member":"Start"})").arguments.empty());

    const PageMessage put = Parsed(R"({"kind":"put","proxy":"p1","member":"FileName","args":["/a/b.kvd"]})");
    EXPECT_EQ(put.kind, PageMessageKind::Put);
    EXPECT_EQ(put.arguments, std::vector<PageValue>{std::string("/a/b.kvd")});

    const PageMessage box =
        Parsed(R"({"kind":"box","proxy":"p1","left":40.4,"top":-60.6,"width":320,"height":260,"visible":true})");
    EXPECT_EQ(box.kind, PageMessageKind::Box);
    // Box numbers are rounded to the nearest integer: 40.4 gives 40 and -60.6 gives -61, where
    // truncation would give -60.
    EXPECT_EQ(box.box.left, 40);
    EXPECT_EQ(box.box.top, -61);
    EXPECT_EQ(box.box.width, 320);
    EXPECT_EQ(box.box.height, 260);
    EXPECT_TRUE(box.box.visible);
    EXPECT_EQ(box.placer, kPlacerKey);
    // 8192 is kept while 8193 in the bad table is refused, so the size limit includes 8192.
    EXPECT_EQ(Parsed(R"({"kind":"box","proxy":"p1","left":0,"top":0,"width":8192,"height":8192,"visible":false})")
                  .box.width,
              8192);

    EXPECT_EQ(Parsed(R"({"kind":"release","proxy":"p1"})").kind, PageMessageKind::Release);
}

TEST(PageMessageTest, RefusesBadTexts) {
    // One character over kMaxPageText; TextAtTheLimitIsKept checks that exactly kMaxPageText is
    // kept.
    const std::string longText(kMaxPageText + 1, 'a');
    // Seventeen arguments after 32 spaces of whitespace inside the array.
    const std::string tooMany = R"({"kind":"call","proxy":"p","member":"M","args":[)" + std::string(16 * 2, ' ') +
                                "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0]}";
    // 100000 nested arrays inside the argument list, which must be refused with an error and not
    // crash the parser.
    const std::string deep = R"({"kind":"call","proxy":"p","member":"M","args":[)" + std::string(100000, '[') +
                             std::string(100000, ']') + "]}";
    const std::vector<std::string> bad{
        "",
        "not json",
        "[1,2]",
        "\"text\"",
        R"({"kind":"call","proxy":"p","member":"M","args":[1])",  // cut short
        R"({"proxy":"p"})",
        R"({"kind":"jump","proxy":"p"})",
        R"({"kind":7,"proxy":"p"})",
        R"({"kind":"release"})",
        R"({"kind":"release","proxy":""})",
        R"({"kind":"release","proxy":"a b"})",
        R"({"kind":"release","proxy":12})",
        R"({"kind":"release","proxy":")" + std::string(65, 'x') + "\"}",
        R"({"kind":"create","proxy":"p"})",
        R"({"kind":"create","proxy":"p","classid":)" + std::string("\"") + std::string(300, 'c') + "\"}",
        R"({"kind":"call","proxy":"p"})",
        R"({"kind":"call","proxy":"p","member":"Seek Pos"})",
        R"({"kind":"call","proxy":"p","member":"1st"})",
        R"({"kind":"call","proxy":"p","member":"__proto__.x"})",
        R"({"kind":"call","proxy":"p","member":"M","args":5})",
        R"({"kind":"call","proxy":"p","member":"M","args":[[1]]})",
        R"({"kind":"call","proxy":"p","member":"M","args":[{"a":1}]})",
        R"({"kind":"call","proxy":"p","member":"M","args":[")" + longText + "\"]}",
        R"({"kind":"call","proxy":"p","member":"M","args":[1e999]})",
        tooMany,
        deep,
        R"({"kind":"put","proxy":"p","member":"M","args":[]})",
        R"({"kind":"put","proxy":"p","member":"M","args":[1,2]})",
        R"({"kind":"box","proxy":"p","left":0,"top":0,"width":1,"height":1})",
        R"({"kind":"box","proxy":"p","left":0,"top":0,"width":-1,"height":1,"visible":true})",
        R"({"kind":"box","proxy":"p","left":2e6,"top":0,"width":1,"height":1,"visible":true})",
        R"({"kind":"box","proxy":"p","left":0,"top":0,"width":8193,"height":1,"visible":true})",
        R"({"kind":"box","proxy":"p","left":0,"top":0,"width":1,"height":1e6,"visible":true})",
        R"({"kind":"box","proxy":"p","left":"0","top":0,"width":1,"height":1,"visible":true})",
        R"({"kind":"box","proxy":"p","left":0,"top":0,"width":1,"height":1,"visible":1})",
        "{\"kind\":\"call\",\"proxy\":\"p\",\"member\":\"M\",\"args\":[\"\xff\xfe\"]}",  // not UTF-8
    };
    // Each text goes through Keyed, so its keys are valid and the refusal, with a non-empty error,
    // comes from the text itself.
    for (const std::string& text : bad) {
        std::string error;
        EXPECT_FALSE(ParsePageMessage(Keyed(text), error).has_value()) << text.substr(0, 120);
        EXPECT_FALSE(error.empty()) << text.substr(0, 120);
    }
    // A frame's keys: 16 to 64 letters and digits; a placer key with each
    // create and box.
    const std::vector<std::string> badKeys{
        R"({"kind":"release","proxy":"p"})",
        R"({"kind":"release","proxy":"p","frame":"0123456789abcde"})",
        R"({"kind":"release","proxy":"p","frame":")" + std::string(65, 'k') + "\"}",
        R"({"kind":"release","proxy":"p","frame":"0123456789abcdef-"})",
        R"({"kind":"release","proxy":"p","frame":16})",
        R"({"kind":"create","proxy":"p","classid":"x","frame":"0123456789abcdef"})",
        R"({"kind":"box","proxy":"p","left":0,"top":0,"width":1,"height":1,"visible":true,"frame":"0123456789abcdef",)"
        R"("placer":"short"})",
    };
    // These skip Keyed and carry their own keys or none: no frame, a 15-character one, a
    // 65-character one, one with a hyphen, a number, a create with no placer, a box with a short
    // placer; each error must name a key.
    for (const std::string& text : badKeys) {
        std::string error;
        EXPECT_FALSE(ParsePageMessage(text, error).has_value()) << text;
        EXPECT_NE(error.find(" key"), std::string::npos) << text << ": " << error;
    }
}

// With longText in RefusesBadTexts this pins the limit: kMaxPageText characters kept, one more
// refused.
TEST(PageMessageTest, TextAtTheLimitIsKept) {
    const std::string text(kMaxPageText, 'a');
    const PageMessage put = Parsed(R"({"kind":"put","proxy":"p","member":"FileName","args":[")" + text + "\"]}");
    EXPECT_EQ(put.arguments, std::vector<PageValue>{text});
}

// Accepted forms show the prefix read in any case, braces optional, hex digits in either case and
// outer whitespace ignored; refused are an empty text, no prefix, the prefix alone, an unclosed
// brace, one hex digit short, another scheme and a space for a hyphen.
TEST(ObjectClassIdTest, ReadsTheClassidForms) {
    const platform::com::CLSID player{0xBF478CE6, 0x5492, 0x4BD1, {0x8D, 0xC7, 0xC4, 0xE5, 0xB5, 0x6A, 0xA3, 0x9C}};
    for (const char* text : {"clsid:BF478CE6-5492-4BD1-8DC7-C4E5B56AA39C", "CLSID:bf478ce6-5492-4bd1-8dc7-c4e5b56aa39c",
                             "clsid:{BF478CE6-5492-4BD1-8DC7-C4E5B56AA39C}", " ClSiD:{bf478ce6-5492-4BD1-8DC7-C4E5B56AA39C}\n"}) {
        EXPECT_EQ(ParseObjectClassId(text), player) << text;
    }
    for (const char* text : {"", "BF478CE6-5492-4BD1-8DC7-C4E5B56AA39C", "clsid:", "clsid:{BF478CE6-5492-4BD1-8DC7-C4E5B56AA39C",
                             "clsid:BF478CE6-5492-4BD1-8DC7-C4E5B56AA39", "java:BF478CE6-5492-4BD1-8DC7-C4E5B56AA39C",
                             "clsid:BF478CE6 5492-4BD1-8DC7-C4E5B56AA39C"}) {
        EXPECT_FALSE(ParseObjectClassId(text).has_value()) << text;
    }
}

}  // namespace
