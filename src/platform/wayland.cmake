# The Wayland backend: client code for each protocol it speaks, made by wayland-scanner
# from the protocol's XML. Debian's wayland-protocols and plasma-wayland-protocols give
# most of them; what Debian does not package is in platform/protocols/.
pkg_check_modules(WAYLAND_SCANNER REQUIRED wayland-scanner)
pkg_get_variable(wayland_scanner wayland-scanner wayland_scanner)
set(TOLVY_WAYLAND_SCANNER ${wayland_scanner} CACHE INTERNAL "")
pkg_check_modules(WAYLAND_PROTOCOLS REQUIRED wayland-protocols)
pkg_get_variable(wayland_protocols_dir wayland-protocols pkgdatadir)
find_package(PlasmaWaylandProtocols REQUIRED)
set(TOLVY_PLASMA_PROTOCOLS ${PLASMA_WAYLAND_PROTOCOLS_DIR} CACHE INTERNAL "")

# tolvy_wayland_protocol(TARGET XML NAME): the client code of one protocol in TARGET.
function(tolvy_wayland_protocol target xml name)
  set(generated ${CMAKE_CURRENT_BINARY_DIR}/wayland)
  file(MAKE_DIRECTORY ${generated})
  set(header ${generated}/${name}-client-protocol.h)
  set(code ${generated}/${name}-protocol.c)
  add_custom_command(OUTPUT ${header}
    COMMAND ${TOLVY_WAYLAND_SCANNER} client-header ${xml} ${header} DEPENDS ${xml} VERBATIM)
  add_custom_command(OUTPUT ${code}
    COMMAND ${TOLVY_WAYLAND_SCANNER} private-code ${xml} ${code} DEPENDS ${xml} VERBATIM)
  target_sources(${target} PRIVATE ${header} ${code})
  target_include_directories(${target} PRIVATE ${generated})
endfunction()

tolvy_wayland_protocol(tolvy_core
  ${CMAKE_CURRENT_SOURCE_DIR}/platform/protocols/wlr-screencopy-unstable-v1.xml
  wlr-screencopy-unstable-v1)
tolvy_wayland_protocol(tolvy_core
  ${wayland_protocols_dir}/staging/ext-idle-notify/ext-idle-notify-v1.xml ext-idle-notify-v1)
tolvy_wayland_protocol(tolvy_core ${PLASMA_WAYLAND_PROTOCOLS_DIR}/idle.xml kde-idle)

target_sources(tolvy_core PRIVATE
  platform/waylandconnection.cpp platform/waylandconnection.h
  platform/waylandidle.cpp platform/waylandidle.h
  platform/wlrscreencopy.cpp platform/wlrscreencopy.h
  platform/frontwindow.h
  platform/swayipc.cpp platform/swayipc.h
  platform/kwinscreenshot.cpp platform/kwinscreenshot.h
  platform/kwinscript.cpp platform/kwinscript.h
  platform/portalscreenshot.cpp platform/portalscreenshot.h
  platform/waylandwindowsystem.cpp platform/waylandwindowsystem.h)
target_link_libraries(tolvy_core PUBLIC PkgConfig::WAYLAND)
