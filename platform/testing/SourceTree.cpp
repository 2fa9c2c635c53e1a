#include "platform/testing/TempDir.h"

namespace sky::testing {

// The clone's folder is compiled into this one object only: a test naming it would
// keep the compiler cache from reusing that test's object in another clone.
std::string sourcePath(const std::string& relative) {
    return std::string(SKY_SOURCE_DIR) + "/" + relative;
}

}  // namespace sky::testing
