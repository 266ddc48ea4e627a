# Checks that the page's URL field, the script's fallback and desktop/app.json name one
# default site origin. Run with -DSOURCE_DIR=<repository root>.
file(READ ${SOURCE_DIR}/desktop/app.json app_json)
string(JSON origin GET "${app_json}" default_site_origin)

file(READ ${SOURCE_DIR}/src/index.html page)
string(REGEX MATCH "<input id=\"sync-url\"[^>]* value=\"([^\"]*)\"" found "${page}")
set(page_origin "${CMAKE_MATCH_1}")

file(READ ${SOURCE_DIR}/src/main.js script)
string(REGEX MATCH "const DEFAULT_SITE_ORIGIN = \"([^\"]*)\";" found "${script}")
set(script_origin "${CMAKE_MATCH_1}")

if(NOT page_origin STREQUAL origin OR NOT script_origin STREQUAL origin)
  message(FATAL_ERROR "default site origin differs: app.json \"${origin}\", "
                      "index.html sync-url \"${page_origin}\", main.js \"${script_origin}\"")
endif()
message(STATUS "default site origin ${origin} in app.json, index.html and main.js")
