/*
 * Checks the name lookup behind the property functions, the error that names a missing property,
 * setting text properties by name, and the case mapping they rely on.
 */
#include "platform/forms/property_error.h"
#include "qnutils/qn_sys_utils.h"
#include "qnutils/text_case.h"
#include "tests/qnutils/test_objects.h"

#include <gtest/gtest.h>

#include "platform/forms/prop_info.h"

namespace {

using qnutils_test::TTestObject;

TEST(QNSysUtils, FindPropInfoNamesTheMissingProperty) {
    TTestObject object;
    // The lookup ignores case and gives back the name as it is declared, so "title" finds "Title".
    EXPECT_EQ(qnutils::FindPropInfo(object, "title").Name(), "Title");
    try {
        qnutils::FindPropInfo(object, "Caption");
        FAIL() << "no error";
    } catch (const platform::forms::PropertyError& error) {
        EXPECT_EQ(error.text(), "Property Caption does not exist");
    }
    // RaisePropertyError throws the same PropertyError type that a failed lookup throws, even for
    // a non-ASCII name.
    EXPECT_THROW(qnutils::RaisePropertyError("标题"), platform::forms::PropertyError);
}

TEST(QNSysUtils, SetWideStrPropByNameSetsTextPropertiesOnly) {
    TTestObject object;
    qnutils::SetWideStrPropByName(object, "TITLE", "课件");
    qnutils::SetWideStrPropByName(object, "AnsiName", "播放");
    qnutils::SetWideStrPropByName(object, "Count", "12");    // not a text: left alone
    qnutils::SetWideStrPropByName(object, "Fixed", "other");  // read-only: left alone
    EXPECT_EQ(object.title, "课件");
    EXPECT_EQ(object.ansiName, "播放");
    EXPECT_EQ(object.count, 0);
    EXPECT_EQ(object.Fixed(), "fixed");
    EXPECT_THROW(qnutils::SetWideStrPropByName(object, "Missing", "x"), platform::forms::PropertyError);
}

TEST(TextCase, SimpleUpperCaseMappingOnly) {
    EXPECT_EQ(qnutils::UpperCase("brannock.exe"), "BRANNOCK.EXE");
    // Only one-to-one mappings apply: "ǆ" becomes "Ǆ", but "ß" and "ﬁ" stay as they are because
    // their uppercase forms take two letters.
    EXPECT_EQ(qnutils::UpperCase("äöü ß ǆ ﬁ"), "ÄÖÜ ß Ǆ ﬁ");
    EXPECT_TRUE(qnutils::SameText("Ärger", "äRGER"));
    // The final "ς" and the inner "σ" both map to "Σ", so the mixed spellings compare equal.
    EXPECT_TRUE(qnutils::SameText("ΣΊΣΥΦΟΣ", "σίσυφος"));
    EXPECT_FALSE(qnutils::SameText("ß", "SS"));
    EXPECT_FALSE(qnutils::SameText("a", "ab"));
}

}  // namespace
