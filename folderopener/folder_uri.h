#pragma once
// The file:// URI of a local path.

#include <string>
#include <string_view>

namespace folderopener {

// "file://" followed by the absolute path with every byte but the
// unreserved characters (letters, digits, "-", ".", "_", "~") and "/"
// percent-encoded ("/tmp/a b" gives "file:///tmp/a%20b").
std::string FileUri(std::string_view absolutePath);

}  // namespace folderopener
