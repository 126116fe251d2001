# What `cmake --install <build> --prefix <dir>` stages for a device image: the nine deliverables and
# nothing else (no stand-ins, tests, benchmarks or demo programs), each under its own soname and
# with the build tree's run path removed. <dir> stands for the image's /usr:
#   bin/                          the programs: appstore_launcher, generic_launcher, ioapi_test
#   lib/                          the premium-launcher extension and the two Widevine adapters,
#                                 which the launchers and the plug-ins name among the libraries
#                                 they need, and the two application plug-ins beside them
#   <DirectFB's module folder>/gfxdrivers/
#                                 the graphics-driver module, where DirectFB's module loader
#                                 looks for graphics drivers of its module ABI
# scripts/check-install checks the staged tree.

# DirectFB's module folder for the ABI the module is built against, taken from DirectFB's own
# pkg-config variables, relative to DirectFB's prefix (e.g. lib/x86_64-linux-gnu/directfb-1.7-7).
find_package(PkgConfig REQUIRED)
pkg_get_variable(flashapps_directfb_moduledir directfb-internal moduledir)
pkg_get_variable(flashapps_directfb_prefix directfb-internal prefix)
if(NOT flashapps_directfb_moduledir OR NOT flashapps_directfb_prefix)
  message(FATAL_ERROR "DirectFB's pkg-config file names no module folder (moduledir) or prefix")
endif()
file(RELATIVE_PATH FLASHAPPS_DIRECTFB_MODULEDIR ${flashapps_directfb_prefix} ${flashapps_directfb_moduledir})

set(flashapps_programs appstore_launcher generic_launcher ioapi_test)
set(flashapps_libraries kx_extension wv_playback wv_crypto reelium_plugin diamo_plugin)
set(flashapps_deliverables ${flashapps_programs} ${flashapps_libraries} libdirectfb_zuvex)
# The installed files keep no run path: on the device the loader finds every library in the
# system's folders. (The build tree's run path stays on the built files, for the tests.)
set_target_properties(${flashapps_deliverables} PROPERTIES INSTALL_RPATH "")

install(TARGETS ${flashapps_programs} RUNTIME DESTINATION bin)
install(TARGETS ${flashapps_libraries} LIBRARY DESTINATION lib)
install(TARGETS libdirectfb_zuvex LIBRARY DESTINATION ${FLASHAPPS_DIRECTFB_MODULEDIR}/gfxdrivers)
