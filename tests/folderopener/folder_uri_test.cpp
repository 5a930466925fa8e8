#include "folderopener/folder_uri.h"

#include <gtest/gtest.h>

namespace {

TEST(FileUri, EncodesEverythingButUnreservedCharactersAndSlashes) {
    const std::pair<std::string, std::string> cases[] = {
        {"/tmp/Project/", "file:///tmp/Project/"},
        {"/home/a b/-x", "file:///home/a%20b/-x"},
        {"/r/%#?;&=+:@!$'()*,~._-", "file:///r/%25%23%3F%3B%26%3D%2B%3A%40%21%24%27%28%29%2A%2C~._-"},
        {"/录像", "file:///%E5%BD%95%E5%83%8F"},
        {"/\n\x7F", "file:///%0A%7F"},
    };
    for (const auto& [path, uri] : cases) EXPECT_EQ(folderopener::FileUri(path), uri) << path;
}

}  // namespace
