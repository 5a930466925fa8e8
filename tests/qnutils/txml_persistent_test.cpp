/*
 * Tests of the XML persistence of TTestObject: writing every property kind to a file and reading
 * it back, reading a UTF-16 document with character codes and odd letter case, errors thrown while
 * reading, and Assign. Fill gives one object a value of each kind, and the tests check both the
 * bytes written and the fields read back. Several tests count OnChange calls. These counts show
 * that a load or an Assign is wrapped in one BeginUpdate/EndUpdate bracket, and that the bracket
 * is closed even when reading throws.
 */
#include "qnutils/txml_persistent.h"

#include "platform/base/text_error.h"
#include "tests/qnutils/test_objects.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

using qnutils_test::Shape;
using qnutils_test::TPlainChild;
using qnutils_test::TTestObject;

// Sets a value of each property kind that the persistence writes, so the tests can compare written
// and read objects field by field.
void Fill(TTestObject& object, TPlainChild& buddy) {
    object.count = -42;
    object.letter = 'Z';
    object.shape = Shape::Star;
    object.ratio = 0.1;
    object.ansiName = "\xC2\xBC\xCF\xF1";  // "录像" in GBK
    object.title = "课件 <\"&'>\r\n\t=#";
    // Bits 0 and 2 are set, which the writer names "shCircle,shStar"; bit 1 is shSquare, as the
    // UTF-16 test's 0b110 shows.
    object.shapes = 0b101;
    // An int64 inside a Variant is written as "12" but read back as the text "12", not as a
    // number.
    object.extra = platform::forms::Variant(int64_t{12});
    object.child->label = "子";
    buddy.width = 640;
    object.buddy = &buddy;
    // Close to the int64 minimum, so the number has to be written and parsed as 64-bit without
    // losing digits.
    object.big = -9'000'000'000'000'000'000;
}

TEST(TXmlPersistent, EveryKindRoundTripsThroughAFile) {
    testsupport::TempDir dir;
    TTestObject written;
    TPlainChild writtenBuddy;
    Fill(written, writtenBuddy);
    // Neither folder exists yet, so SaveToFile has to create them before the byte checks below can
    // pass.
    const auto path = dir / "nested" / "folder" / "object.xml";
    written.SaveToFile(path);

    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(bytes.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<TTestObject ")) << bytes;
    EXPECT_TRUE(bytes.ends_with("</TTestObject>\r\n")) << bytes;
    // Every LF in the file must follow a CR; this includes the CR LF inside the title.
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n') {
            ASSERT_TRUE(i > 0 && bytes[i - 1] == '\r') << "bare LF at byte " << i;
        }
    }
    // Attributes in sorted order, locale-free numbers, set names, the 8-bit
    // text as UTF-8, and neither the method nor an empty reference.
    EXPECT_NE(bytes.find("AnsiName=\"录像\" Big=\"-9000000000000000000\" Count=\"-42\" Extra=\"12\" Fixed=\"fixed\" "
                         "Letter=\"90\" Ratio=\"0.1\" Shape=\"2\" Shapes=\"shCircle,shStar\""),
              std::string::npos)
        << bytes;
    // OnClick is a method property and must never be written.
    EXPECT_EQ(bytes.find("OnClick"), std::string::npos);
    EXPECT_NE(bytes.find("<Buddy Width=\"640\" />"), std::string::npos) << bytes;
    EXPECT_NE(bytes.find("<Child Label=\"子\" />"), std::string::npos) << bytes;

    TTestObject read;
    TPlainChild readBuddy;
    // Loading fills the object that buddy already points to and keeps the pointer, as the check on
    // read.buddy shows.
    read.buddy = &readBuddy;
    read.LoadFromFile(path);
    EXPECT_EQ(read.count, -42);
    EXPECT_EQ(read.letter, 'Z');
    EXPECT_EQ(read.shape, Shape::Star);
    EXPECT_EQ(read.ratio, 0.1);
    EXPECT_EQ(read.ansiName, "录像");
    EXPECT_EQ(read.title, written.title);
    EXPECT_EQ(read.shapes, 0b101u);
    EXPECT_EQ(read.extra, platform::forms::Variant(std::string("12")));  // read back as text
    EXPECT_EQ(read.child->label, "子");
    // The owned child is loaded exactly once during the parent's load.
    EXPECT_EQ(read.child->loads, 1);
    EXPECT_EQ(read.buddy, &readBuddy);
    EXPECT_EQ(readBuddy.width, 640);
    EXPECT_EQ(read.big, written.big);

    // A text that begins with "#" is written in code form, so that it is
    // not taken for one when read.
    written.title = "#35#1";
    TTestObject again;
    again.LoadFromString(written.SaveToString());
    EXPECT_EQ(again.title, "#35#1");
}

// Reads a document saved in another encoding. The Title and Count attributes are '#'-prefixed
// decimal character codes, so Count="#52#50" becomes 42. "#x" is not a valid code and stays as
// literal text. Element and set names match in any letter case.
TEST(TXmlPersistent, ReadingFindsChildrenInAnyCaseAndDecodesCharCodes) {
    TTestObject object;
    int changes = 0;
    object.SetOnChange([&](platform::forms::Persistent&) { ++changes; });
    // UTF-16 little-endian, as another writer might have saved it.
    const std::u16string text =
        u"<?xml version=\"1.0\" encoding=\"UTF-16\"?><TTestObject Title=\"#27979#35797\" Count=\"#52#50\" "
        u"AnsiName=\"#x\" Fixed=\"changed\" Shapes=\"shSquare, SHSTAR\"><cHiLd Label=\"x\"/></TTestObject>";
    // Adds the little-endian byte order mark, then writes each UTF-16 unit low byte first.
    std::string bytes = "\xFF\xFE";
    for (char16_t unit : text) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    std::istringstream in(bytes);
    object.LoadFromStream(in);
    EXPECT_EQ(object.title, "测试");
    EXPECT_EQ(object.count, 42);
    EXPECT_EQ(object.ansiName, "#x");
    // "shSquare, SHSTAR" is accepted despite the space and the capitals, and gives bits 1 and 2,
    // which is 0b110.
    EXPECT_EQ(object.shapes, 0b110u);
    EXPECT_EQ(object.child->label, "x");
    // Fixed has no setter, so its attribute is ignored.
    EXPECT_EQ(object.Fixed(), "fixed");
    // Absent attributes leave their properties alone.
    EXPECT_EQ(object.letter, 'a');
    // One change for the whole load (the child's own bracket is its own).
    EXPECT_EQ(changes, 1);
}

// Malformed input throws TextError to the caller, and any change bracket that was opened is still
// closed.
TEST(TXmlPersistent, FaultsReachTheCallerAndCloseTheBracket) {
    TTestObject object;
    int changes = 0;
    object.SetOnChange([&](platform::forms::Persistent&) { ++changes; });
    // The root element is never closed, so this throws before the change bracket opens; that is
    // why only two changes are counted below.
    EXPECT_THROW(object.LoadFromString("<TTestObject Count=\"1\">"), platform::TextError);
    // "1x" is not an integer; this throws after reading has begun, and the change still fires.
    EXPECT_THROW(object.LoadFromString("<TTestObject Count=\"1x\"/>"), platform::TextError);
    EXPECT_THROW(object.LoadFromString("<TTestObject Shapes=\"shCube\"/>"), platform::TextError);
    EXPECT_EQ(changes, 2);  // the two that got as far as reading
    object.count = 3;
    object.LoadFromString("<TTestObject Count=\"5\"/>");
    EXPECT_EQ(object.count, 5);
    EXPECT_EQ(changes, 3);
    // Neither an empty string nor a missing file throws, changes a property or fires OnChange.
    object.LoadFromString("");
    object.LoadFromFile("/nonexistent/object.xml");
    EXPECT_EQ(object.count, 5);
    EXPECT_EQ(changes, 3);
}

// Assign copies every published property inside one change bracket.
TEST(TXmlPersistent, AssignCopiesPublishedPropertiesOnce) {
    TTestObject source;
    TPlainChild buddy;
    Fill(source, buddy);
    TTestObject target;
    int changes = 0;
    target.SetOnChange([&](platform::forms::Persistent&) { ++changes; });
    target.Assign(source);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(target.count, -42);
    EXPECT_EQ(target.title, source.title);
    EXPECT_EQ(target.shapes, 0b101u);
    EXPECT_EQ(target.buddy, &buddy);                 // a writable reference is copied
    EXPECT_NE(target.child.get(), source.child.get());  // an owned one assigns itself
    EXPECT_EQ(target.child->label, "子");

    // Update brackets nest: only the outermost EndUpdate fires OnChange.
    target.BeginUpdate();
    target.BeginUpdate();
    target.EndUpdate();
    EXPECT_EQ(changes, 1);
    target.EndUpdate();
    EXPECT_EQ(changes, 2);

    qnutils_test::TTestChild child;
    // Assigning from an unrelated class throws instead of copying part of it.
    EXPECT_THROW(target.Assign(child), platform::TextError);
}

}  // namespace
