# The Wayland backend: client code for each protocol it speaks, made by wayland-scanner
# from the protocol's XML. Debian's wayland-protocols and plasma-wayland-protocols give
# most of them; what Debian does not package is in platform/protocols/.
enable_language(C) # the code wayland-scanner writes
pkg_check_modules(WAYLAND_SCANNER REQUIRED wayland-scanner)
pkg_get_variable(wayland_scanner wayland-scanner wayland_scanner)
pkg_check_modules(WAYLAND_PROTOCOLS REQUIRED wayland-protocols)
pkg_get_variable(wayland_protocols_dir wayland-protocols pkgdatadir)
find_package(PlasmaWaylandProtocols REQUIRED)

set(wayland_generated ${CMAKE_CURRENT_BINARY_DIR}/wayland)
file(MAKE_DIRECTORY ${wayland_generated})
function(tolvy_wayland_protocol xml name)
  set(header ${wayland_generated}/${name}-client-protocol.h)
  set(code ${wayland_generated}/${name}-protocol.c)
  add_custom_command(OUTPUT ${header}
    COMMAND ${wayland_scanner} client-header ${xml} ${header} DEPENDS ${xml} VERBATIM)
  add_custom_command(OUTPUT ${code}
    COMMAND ${wayland_scanner} private-code ${xml} ${code} DEPENDS ${xml} VERBATIM)
  target_sources(tolvy_core PRIVATE ${header} ${code})
endfunction()

tolvy_wayland_protocol(${CMAKE_CURRENT_SOURCE_DIR}/platform/protocols/wlr-screencopy-unstable-v1.xml
  wlr-screencopy-unstable-v1)
tolvy_wayland_protocol(${wayland_protocols_dir}/staging/ext-idle-notify/ext-idle-notify-v1.xml
  ext-idle-notify-v1)
tolvy_wayland_protocol(${PLASMA_WAYLAND_PROTOCOLS_DIR}/idle.xml kde-idle)

target_sources(tolvy_core PRIVATE
  platform/waylandconnection.cpp platform/waylandconnection.h
  platform/waylandidle.cpp platform/waylandidle.h
  platform/wlrscreencopy.cpp platform/wlrscreencopy.h
  platform/swayipc.cpp platform/swayipc.h
  platform/waylandwindowsystem.cpp platform/waylandwindowsystem.h)
target_include_directories(tolvy_core PRIVATE ${wayland_generated})
target_link_libraries(tolvy_core PUBLIC PkgConfig::WAYLAND)
