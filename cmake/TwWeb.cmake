# The WebAssembly build (configured through Emscripten's toolchain by tools/web build).
#
# SDL2, Bullet and FriBidi come from TW_WEB_PREFIX, where tools/web-libs builds them from
# Debian's source packages; nlohmann-json and stb are header-only and copied there too.
# Emscripten's own ports are never used: they download.
if(NOT EMSCRIPTEN)
  message(FATAL_ERROR "TW_WEB needs Emscripten's toolchain: configure with tools/web build")
endif()
set(TW_WEB_PREFIX "" CACHE PATH "Where tools/web-libs installed the WebAssembly libraries")
if(NOT EXISTS "${TW_WEB_PREFIX}/lib/libfribidi.a")
  message(FATAL_ERROR "TW_WEB_PREFIX (${TW_WEB_PREFIX}) holds no libraries: run tools/web-libs")
endif()
# The toolchain confines find_* to Emscripten's sysroot; the prefix is a second root.
list(APPEND CMAKE_FIND_ROOT_PATH "${TW_WEB_PREFIX}")
list(APPEND CMAKE_PREFIX_PATH "${TW_WEB_PREFIX}")
# Emscripten's sysroot has an SDL2 package of its own that pulls in the downloading port; the
# window front end's find_package(SDL2) must see the one built here.
set(SDL2_DIR "${TW_WEB_PREFIX}/lib/cmake/SDL2" CACHE PATH "SDL2 for WebAssembly" FORCE)

# The game catches exceptions (designer data, stored files): the browser build keeps them.
target_compile_options(tw_options INTERFACE -fexceptions)
# Emscripten's libc++ has coroutines only as the experimental header (which its own compiler
# calls deprecated) and no std::bit_cast yet: the shim adds that one.
target_compile_options(tw_options INTERFACE -Wno-deprecated-experimental-coroutine
                                            "SHELL:-include ${CMAKE_SOURCE_DIR}/src/app/web/StdCompat.h")
target_link_options(tw_options INTERFACE -fexceptions)

function(tw_web_import name library include_dir)
  add_library(${name} STATIC IMPORTED GLOBAL)
  set_target_properties(${name} PROPERTIES IMPORTED_LOCATION "${TW_WEB_PREFIX}/lib/${library}")
  if(include_dir)
    set_target_properties(${name} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${include_dir}")
  endif()
endfunction()

tw_web_import(tw_web_bullet_dynamics libBulletDynamics.a "${TW_WEB_PREFIX}/include/bullet")
tw_web_import(tw_web_bullet_collision libBulletCollision.a "")
tw_web_import(tw_web_linear_math libLinearMath.a "")
tw_web_import(tw_web_fribidi libfribidi.a "${TW_WEB_PREFIX}/include/fribidi")

add_library(PkgConfig::BULLET INTERFACE IMPORTED)
target_link_libraries(PkgConfig::BULLET INTERFACE tw_web_bullet_dynamics tw_web_bullet_collision
                                                  tw_web_linear_math)
add_library(PkgConfig::FRIBIDI INTERFACE IMPORTED)
target_link_libraries(PkgConfig::FRIBIDI INTERFACE tw_web_fribidi)

# The engine in the browser: the web request goes through the browser's fetch instead of
# libcurl, and the header-only libraries come from the prefix.
function(tw_web_engine target)
  get_target_property(sources ${target} SOURCES)
  list(FILTER sources EXCLUDE REGEX "/engine/io/WebRequest\\.cpp$")
  set_property(TARGET ${target} PROPERTY SOURCES ${sources}
                                             ${CMAKE_SOURCE_DIR}/src/app/web/FetchWebRequest.cpp)
  target_link_libraries(${target} PUBLIC PkgConfig::BULLET)
  target_include_directories(${target} SYSTEM PUBLIC "${TW_WEB_PREFIX}/include"
                                                     "${TW_WEB_PREFIX}/include/stb")
endfunction()
