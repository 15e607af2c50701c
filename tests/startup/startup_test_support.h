// Small helpers for the start-up tests: a door on the fake platform, and the
// file helpers of the readers' tests (support/file_bytes.h).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "door/door.h"
#include "support/fake_platform.h"
#include "support/file_bytes.h"

namespace tarnwell::testing {

class StartupTest : public ::testing::Test {
  protected:
    void addFile(const std::string& name, std::string content) {
        fake.files.files[name] = std::move(content);
    }

    FakePlatform fake;
    Door door{fake.platform};
};

}  // namespace tarnwell::testing
