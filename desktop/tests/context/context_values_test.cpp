// The context that start-up builds: configuration, window, identity, icon, page API.
#include <gtest/gtest.h>

#include "context/built_context.hpp"
#include "lib/context/build_app_context.hpp"
#include "lib/context/site_origin.hpp"
#include "lib/context/window_icon.hpp"

namespace {

using context_test::BuiltContext;

// Compares the whole configuration with AppConfig's equality against values written out by hand;
// the checks after that pin the security, plugin and page-API fields by value, whatever
// AppConfig's defaults happen to be.
TEST_F(BuiltContext, ConfigurationIsTheProgramsOwn) {
  shell::AppConfig expected;
  expected.product_name = "Lumerand Desktop";
  expected.version = "0.1.0";
  expected.identifier = context::app_identifier;
  expected.frontend_dist = "../src";
  expected.bundle_icons = {"icons/32x32.png", "icons/128x128.png", "icons/icon.png",
                           "icons/icon.ico"};
  expected.windows = ctx.config.windows;  // checked on its own below
  EXPECT_EQ(ctx.config, expected);
  EXPECT_FALSE(ctx.config.security.csp.has_value());
  EXPECT_FALSE(ctx.config.security.dev_csp.has_value());
  EXPECT_TRUE(ctx.config.security.headers.empty());
  EXPECT_FALSE(ctx.config.security.freeze_prototype);
  EXPECT_TRUE(ctx.config.plugins.empty());
  EXPECT_TRUE(ctx.config.inject_page_api);
}

// find_first_not_of returns npos only when every character is a lowercase letter, a digit, a dot
// or a hyphen; an id such as "Fr.x" would stop at index 0 and fail.
TEST_F(BuiltContext, IdentifierIsReverseDomain) {
  const std::string id = ctx.config.identifier;
  EXPECT_EQ(id, "fr.lumerand.desktop");
  EXPECT_EQ(id.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789.-"), std::string::npos);
}

// Every window setting that has a value is written out, so a change to any of them in the embedded
// configuration fails the single comparison below.
TEST_F(BuiltContext, MainWindowHasEverySetting) {
  shell::WindowSettings main;
  main.label = "main";
  main.url = "index.html";
  main.title = "Lumerand Desktop \u2014 Orvelle";
  main.create = true;
  main.width = 1280;
  main.height = 860;
  main.min_width = 960;
  main.min_height = 680;
  main.center = false;
  main.resizable = true;
  main.maximizable = true;
  main.minimizable = true;
  main.closable = true;
  main.fullscreen = false;
  main.maximized = false;
  main.visible = true;
  main.focus = true;
  main.focusable = true;
  main.decorations = true;
  main.shadow = true;
  main.transparent = false;
  main.always_on_top = false;
  main.always_on_bottom = false;
  main.visible_on_all_workspaces = false;
  main.content_protected = false;
  main.skip_taskbar = false;
  main.drag_drop_enabled = true;
  main.zoom_hotkeys_enabled = false;
  main.browser_extensions_enabled = false;
  main.use_https_scheme = false;
  main.javascript_disabled = false;
  main.autofill_enabled = true;
  main.incognito = false;
  // Asserting the size first stops the test before windows[0] could be read from an empty vector.
  ASSERT_EQ(ctx.config.windows.size(), 1u);
  const shell::WindowSettings& w = ctx.config.windows[0];
  EXPECT_EQ(w, main);
  // Unset means the shell's or the system's default.
  EXPECT_FALSE(w.max_width || w.max_height || w.x || w.y || w.prevent_overflow || w.parent ||
               w.window_classname || w.theme || w.background_color || w.devtools || w.proxy_url ||
               w.user_agent || w.additional_browser_args || w.data_directory ||
               w.data_store_identifier || w.background_throttling);
}

TEST_F(BuiltContext, PackageIdentity) {
  shell::PackageIdentity expected;
  expected.name = "Lumerand Desktop";
  expected.version = shell::SemVer{0, 1, 0, "", ""};
  expected.authors = "";
  expected.description = "Lumerand Desktop \u2014 gestion locative locale + Orvelle";
  expected.code_name = "lumerand_desktop";
  EXPECT_EQ(ctx.package, expected);
  // Ties the package name to the configured product name, so the two cannot drift apart.
  EXPECT_EQ(ctx.package.name, ctx.config.product_name);
}

TEST_F(BuiltContext, IconAndPageApiAreReferencedInPlace) {
  EXPECT_EQ(ctx.default_window_icon.width, 16u);
  EXPECT_EQ(ctx.default_window_icon.height, 16u);
  // 1024 bytes is 16 × 16 pixels at four bytes each; the loop steps one pixel at a time and
  // requires all of them to hold the same four bytes, reporting the byte offset of the first
  // mismatch.
  ASSERT_EQ(ctx.default_window_icon.rgba.size(), 1024u);
  for (std::size_t i = 0; i < 1024; i += 4) {
    ASSERT_EQ(ctx.default_window_icon.rgba[i], 0xD4) << i;
    ASSERT_EQ(ctx.default_window_icon.rgba[i + 1], 0xAF) << i;
    ASSERT_EQ(ctx.default_window_icon.rgba[i + 2], 0x37) << i;
    ASSERT_EQ(ctx.default_window_icon.rgba[i + 3], 0xFF) << i;
  }
  // Equal data() pointers show that the context points at the storage window_icon_rgba() returns
  // instead of holding its own copy; the same holds for the page script below.
  EXPECT_EQ(ctx.default_window_icon.rgba.data(), context::window_icon_rgba().data());

  ASSERT_EQ(ctx.page_api_scripts.size(), 1u);
  EXPECT_EQ(ctx.page_api_scripts[0].data(), shell::page_api_script().data());
  // The script must contain the marker, so an empty or unrelated script would not pass.
  EXPECT_NE(ctx.page_api_scripts[0].find("__LUMERAND__"), std::string_view::npos);
}

}  // namespace
