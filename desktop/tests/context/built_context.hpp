// A fixture holding the context that start-up builds from the embedded files.
#pragma once

#include <gtest/gtest.h>

#include <utility>

#include "lib/context/build_app_context.hpp"

namespace context_test {

class BuiltContext : public testing::Test {
 protected:
  void SetUp() override {
    auto built = context::build_app_context(context::embedded_asset_table());
    ASSERT_TRUE(built.has_value()) << built.error();
    ctx = std::move(*built);
  }
  shell::AppContext ctx;
};

}  // namespace context_test
