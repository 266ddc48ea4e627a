// One request to the asset table and the answer it must get.
#pragma once

#include <gtest/gtest.h>

#include <span>
#include <string>

#include "platform/shell/context.hpp"

struct ServedCase {
  const char* path;
  const std::string& body;
  const char* type;
};

inline void expect_served(const shell::EmbeddedAssetTable& table,
                          std::span<const ServedCase> cases) {
  for (const ServedCase& c : cases)
    EXPECT_EQ(shell::serve_asset(table, c.path), (shell::AssetResponse{200, c.type, c.body}))
        << c.path;
}
