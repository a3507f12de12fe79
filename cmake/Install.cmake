# Installing: `cmake --install BUILD [--prefix DIR]` lays out the programs,
# their libraries, the public headers with a CMake package, the desktop
# integration and the docs in the GNU directories; `cpack` (scripts/package)
# turns the same rules into Debian packages, one per program group.
#
# Included after every folder has declared its targets. A target is
# installed only when it exists, so a program that is not built yet (or a
# library a folder has not split off yet) is skipped, not an error.

# GNU directories: libraries go to lib/<multiarch> under /usr (the packages)
# and to lib/ under any other prefix.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(LP_PACKAGE LegacyPort)
# Programs include the layer's headers as <lp/Form.h>: the prefix names the
# library the way its namespace does, and keeps short names such as Screen.h
# or Controls.h clear of other libraries' headers. Inside the layer, quoted
# includes resolve beside each header, so they need no prefix.
set(LP_INCLUDE_ROOT ${CMAKE_INSTALL_INCLUDEDIR})
set(LP_INCLUDE_SUBDIR ${LP_INCLUDE_ROOT}/lp)
set(LP_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/${LP_PACKAGE})
# Automation libraries that autobridge hosts: a directory of their own, as
# they are loaded by path from the registry, never linked.
set(LP_AUTOMATION_DIR ${CMAKE_INSTALL_LIBDIR}/autobridge)

# Installed programs find their libraries through a run path relative to
# themselves, so a prefix can be moved or unpacked anywhere; libraries find
# each other beside themselves.
file(RELATIVE_PATH lp_bin_to_lib /${CMAKE_INSTALL_BINDIR} /${CMAKE_INSTALL_LIBDIR})
set(LP_PROGRAM_RPATH "$ORIGIN/${lp_bin_to_lib}")

# ---------------------------------------------------------------------------
# The component layer: shared libraries, their public headers (the top of
# each folder; detail/ stays private) and the CMake package. Components:
# "libs" (run time) and "dev" (headers, links, package).
#
# Compatibility: the classes keep their data members in their public headers,
# so any change to a class changes the binary interface. Each release
# therefore has a soname of its own, the whole version (liblp_core.so.1.0),
# and the CMake package accepts only its exact version: a program runs with
# the release it was built against and is rebuilt for the next one.

set(LP_EXPORTED_HEADERS)

# lp_install_library(TARGET EXPORT_NAME [HEADERS files...])
# Installs TARGET as <package>::EXPORT_NAME. Its folders name their include
# directories as source paths; here they become build-only and the installed
# headers' one directory takes their place. HEADERS defaults to every *.h at
# the top of those include directories.
function(lp_install_library target exportName)
  cmake_parse_arguments(L "" "" "HEADERS" ${ARGN})
  get_target_property(dirs ${target} INTERFACE_INCLUDE_DIRECTORIES)
  set(includes)
  set(headers ${L_HEADERS})
  foreach(dir IN LISTS dirs)
    if(dir MATCHES "^\\$<")
      list(APPEND includes "${dir}")
    else()
      list(APPEND includes "$<BUILD_INTERFACE:${dir}>")
      if(NOT L_HEADERS)
        file(GLOB found CONFIGURE_DEPENDS ${dir}/*.h)
        list(APPEND headers ${found})
      endif()
      if(EXISTS ${dir}/README.md)
        install(FILES ${dir}/README.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/liblegacyport-dev
          RENAME README.${exportName}.md COMPONENT dev)
      endif()
    endif()
  endforeach()
  list(APPEND includes "$<INSTALL_INTERFACE:${LP_INCLUDE_ROOT}>")
  set_target_properties(${target} PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${includes}"
    EXPORT_NAME ${exportName}
    VERSION ${PROJECT_VERSION}
    SOVERSION ${PROJECT_VERSION}
    INSTALL_RPATH "$ORIGIN")
  # Programs that use the headers compile them as this build does.
  set_property(TARGET ${target} APPEND PROPERTY INTERFACE_COMPILE_FEATURES cxx_std_20)
  install(TARGETS ${target} EXPORT ${LP_PACKAGE}Targets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT libs NAMELINK_COMPONENT dev
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev)
  install(FILES ${headers} DESTINATION ${LP_INCLUDE_SUBDIR} COMPONENT dev)
  set(LP_EXPORTED_HEADERS ${LP_EXPORTED_HEADERS} ${headers} PARENT_SCOPE)
endfunction()

foreach(pair core:lp_core graphics:lp_graphics controls:lp_controls data:lp_data
             dbctrls:lp_dbctrls)
  string(REPLACE ":" ";" pair ${pair})
  list(GET pair 0 exportName)
  list(GET pair 1 target)
  if(TARGET ${target})
    lp_install_library(${target} ${exportName})
  endif()
endforeach()
if(TARGET lp_colorcalendar)
  lp_install_library(lp_colorcalendar colorcalendar
    HEADERS ${CMAKE_SOURCE_DIR}/calendardemo/ColorCalendar.h)
endif()

# Every header lands in one directory: two of one name would overwrite.
set(lp_seen)
foreach(header IN LISTS LP_EXPORTED_HEADERS)
  get_filename_component(name ${header} NAME)
  if(name IN_LIST lp_seen)
    message(FATAL_ERROR "Two installed headers are named ${name}: rename one")
  endif()
  list(APPEND lp_seen ${name})
endforeach()

install(EXPORT ${LP_PACKAGE}Targets NAMESPACE ${LP_PACKAGE}:: DESTINATION ${LP_CMAKE_DIR}
  COMPONENT dev)
configure_package_config_file(${CMAKE_SOURCE_DIR}/dist/${LP_PACKAGE}Config.cmake.in
  ${CMAKE_BINARY_DIR}/dist/${LP_PACKAGE}Config.cmake INSTALL_DESTINATION ${LP_CMAKE_DIR})
# This release only, as the soname says (see "Compatibility" above).
write_basic_package_version_file(${CMAKE_BINARY_DIR}/dist/${LP_PACKAGE}ConfigVersion.cmake
  COMPATIBILITY ExactVersion)
install(FILES ${CMAKE_BINARY_DIR}/dist/${LP_PACKAGE}Config.cmake
  ${CMAKE_BINARY_DIR}/dist/${LP_PACKAGE}ConfigVersion.cmake
  DESTINATION ${LP_CMAKE_DIR} COMPONENT dev)

# ---------------------------------------------------------------------------
# Programs, their desktop integration and docs, one component per group.

# lp_install_program(COMPONENT TARGET...): programs that exist, to bin/.
function(lp_install_program component)
  foreach(target ${ARGN})
    if(TARGET ${target})
      set_target_properties(${target} PROPERTIES INSTALL_RPATH "${LP_PROGRAM_RPATH}")
      install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT ${component})
    endif()
  endforeach()
endfunction()

lp_install_program(bookreviews bookreviews tomeview)
lp_install_program(calendardemo calendardemo)
lp_install_program(toolbardemo toolbardemo)
lp_install_program(fieldhub autobridge)
if(TARGET fieldhub)
  # It may use the component layer's libraries, one directory up.
  set_target_properties(fieldhub PROPERTIES INSTALL_RPATH "$ORIGIN/..")
  install(TARGETS fieldhub LIBRARY DESTINATION ${LP_AUTOMATION_DIR} COMPONENT fieldhub
    NAMELINK_SKIP)
endif()

# Desktop entries, AppStream metainfo and icons of the desktop programs. The
# icons are drawn as SVG; the PNG sizes are rendered from it at build time.
set(LP_ICON_SIZES 16 24 32 48 64 128 256)
find_program(LP_RSVG_CONVERT rsvg-convert)
if(NOT LP_RSVG_CONVERT)
  message(WARNING "rsvg-convert (Debian package librsvg2-bin) not found: "
    "only the scalable icons are installed")
endif()
set(lp_icon_outputs)
foreach(program bookreviews calendardemo toolbardemo)
  if(NOT TARGET ${program})
    continue()
  endif()
  set(id org.example.${program})
  set(svg ${CMAKE_SOURCE_DIR}/dist/icons/${id}.svg)
  install(FILES dist/${id}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
    COMPONENT ${program})
  install(FILES dist/${id}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo
    COMPONENT ${program})
  install(FILES ${svg} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
    COMPONENT ${program})
  if(LP_RSVG_CONVERT)
    foreach(size ${LP_ICON_SIZES})
      set(png ${CMAKE_BINARY_DIR}/dist/icons/${size}x${size}/${id}.png)
      add_custom_command(OUTPUT ${png}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/dist/icons/${size}x${size}
        COMMAND ${LP_RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${svg}
        DEPENDS ${svg} VERBATIM)
      list(APPEND lp_icon_outputs ${png})
      install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
        COMPONENT ${program})
    endforeach()
  endif()
  install(FILES README.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${program}
    COMPONENT ${program})
endforeach()
if(lp_icon_outputs)
  add_custom_target(lp_icons ALL DEPENDS ${lp_icon_outputs})
endif()

# fieldhub: the docs, and the systemd units that serve it through autobridge
# (over HTTP; over FastCGI on a socket systemd holds). The units name absolute
# paths, so they are written at install time for the prefix being installed to
# (a private prefix, or /usr in a package).
if(TARGET fieldhub AND TARGET autobridge)
  install(FILES README.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/fieldhub COMPONENT fieldhub)
  install(FILES bridge/README.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/fieldhub
    RENAME README.autobridge.md COMPONENT fieldhub)
  install(CODE "
    set(BINDIR \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
    set(AUTOMATIONDIR \"\${CMAKE_INSTALL_PREFIX}/${LP_AUTOMATION_DIR}\")
    foreach(name autobridge.service autobridge-fastcgi.socket autobridge-fastcgi.service)
      set(unit \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/lib/systemd/system/\${name}\")
      message(STATUS \"Installing: \${unit}\")
      configure_file(\"${CMAKE_SOURCE_DIR}/dist/\${name}.in\" \"\${unit}\" @ONLY)
      list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${unit}\")
    endforeach()
    " COMPONENT fieldhub)
endif()



# ---------------------------------------------------------------------------
# Debian packages (scripts/package): one per component that has something to
# install. Run-time dependencies on other Debian packages come from
# dpkg-shlibdeps; those on our own libraries from the component graph.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME legacyport)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "example.org")
set(CPACK_PACKAGE_CONTACT "LegacyPort maintainers <maintainers@example.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# dpkg-shlibdeps runs in each package's staging directory; the component
# layer's libraries lie in the libs package's one beside it.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS
  ../libs${CPACK_PACKAGING_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR})
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://example.org/legacyport")
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)

set(CPACK_COMPONENTS_ALL)
set(lp_has_libs FALSE)
if(LP_EXPORTED_HEADERS)
  set(lp_has_libs TRUE)
  list(APPEND CPACK_COMPONENTS_ALL libs dev)
  # Named after the soname, so two releases' libraries install side by side.
  set(CPACK_DEBIAN_LIBS_PACKAGE_NAME liblegacyport${PROJECT_VERSION})
  set(CPACK_DEBIAN_LIBS_PACKAGE_SECTION libs)
  # A shlibs file, so packages built on these libraries get their
  # dependency from dpkg-shlibdeps too.
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY "=")
  set(CPACK_COMPONENT_LIBS_DESCRIPTION
    "component layer of the book review, calendar and toolbar programs\n\
Shared libraries with a small component model over Qt 6 Widgets: forms, standard \
controls, a canvas, an SQLite dataset layer, data-aware controls and a month calendar \
whose days carry their own colours.")
  set(CPACK_DEBIAN_DEV_PACKAGE_NAME liblegacyport-dev)
  set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
  set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "qt6-base-dev")
  set(CPACK_COMPONENT_DEV_DESCRIPTION
    "component layer: headers and CMake package\n\
Build Qt programs on the component layer: find_package(LegacyPort CONFIG) gives \
LegacyPort::core, ::graphics, ::controls, ::data, ::dbctrls and ::colorcalendar.")
  set(CPACK_COMPONENT_DEV_DEPENDS libs)
endif()

# lp_package_component(COMPONENT TARGET SUMMARY DESCRIPTION)
macro(lp_package_component component target summary description)
  if(TARGET ${target})
    string(TOUPPER ${component} upper)
    list(APPEND CPACK_COMPONENTS_ALL ${component})
    set(CPACK_DEBIAN_${upper}_PACKAGE_NAME ${component})
    set(CPACK_COMPONENT_${upper}_DESCRIPTION "${summary}\n${description}")
    if(lp_has_libs)
      set(CPACK_COMPONENT_${upper}_DEPENDS libs)
    endif()
  endif()
endmacro()
lp_package_component(bookreviews bookreviews "desktop database of book reviews"
  "Browses, and with the editor code edits, a table of book reviews kept in an SQLite file; \
with tomeview, the command-line tool that creates, fills and exports such tables.")
lp_package_component(calendardemo calendardemo "month calendar with coloured days"
  "A month calendar whose days each carry their own fill colour and hatch pattern, with \
buttons that change month and paint days.")
lp_package_component(toolbardemo toolbardemo "toolbars that dock and float"
  "Toolbars built from item strings that dock at any edge of the window or float in a \
window of their own, and a dialog that shows or hides each one.")
lp_package_component(fieldhub autobridge "web form server over an automation bridge"
  "libfieldhub answers web form submissions with a page listing every field; autobridge \
hosts it for a web server over HTTP or FastCGI, with a systemd unit.")

# Every package carries the licence as Debian's machine-readable copyright
# file, where Debian tools and users look for it.
foreach(component IN LISTS CPACK_COMPONENTS_ALL)
  string(TOUPPER ${component} upper)
  install(FILES dist/copyright
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${CPACK_DEBIAN_${upper}_PACKAGE_NAME}
    COMPONENT ${component})
endforeach()

include(CPack)
