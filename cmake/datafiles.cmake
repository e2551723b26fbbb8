# The data folders the program reads beside its executable: images/ (pictures) and
# i18n/ (message catalogs, <lang>/LC_MESSAGES/velmora.mo). Both are put into the build
# folder, where the executable is built, and installed into VELMORA_INSTALL_APPDIR,
# where the executable is installed.
set(VELMORA_INSTALL_APPDIR "bin" CACHE STRING
    "Folder under the install prefix for the executable and its images/ and i18n/ folders")

# images/: copied as they are.
file(GLOB _velmora_images CONFIGURE_DEPENDS
     ${CMAKE_SOURCE_DIR}/images/*.png ${CMAKE_SOURCE_DIR}/images/*.ico)
set(_velmora_images_out)
foreach(_src IN LISTS _velmora_images)
  get_filename_component(_name ${_src} NAME)
  set(_dst ${CMAKE_BINARY_DIR}/images/${_name})
  add_custom_command(OUTPUT ${_dst}
    COMMAND ${CMAKE_COMMAND} -E copy ${_src} ${_dst}
    DEPENDS ${_src} VERBATIM)
  list(APPEND _velmora_images_out ${_dst})
endforeach()
add_custom_target(velmora_images ALL DEPENDS ${_velmora_images_out})
install(FILES ${_velmora_images} DESTINATION ${VELMORA_INSTALL_APPDIR}/images)

# i18n/<lang>.po: compiled, checked, to i18n/<lang>/LC_MESSAGES/velmora.mo.
find_program(VELMORA_MSGFMT msgfmt REQUIRED)
file(GLOB _velmora_po CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/i18n/*.po)
set(_velmora_mo_out)
foreach(_po IN LISTS _velmora_po)
  get_filename_component(_lang ${_po} NAME_WE)
  set(_dir ${CMAKE_BINARY_DIR}/i18n/${_lang}/LC_MESSAGES)
  add_custom_command(OUTPUT ${_dir}/velmora.mo
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_dir}
    COMMAND ${VELMORA_MSGFMT} --check --output-file=${_dir}/velmora.mo ${_po}
    DEPENDS ${_po} VERBATIM)
  list(APPEND _velmora_mo_out ${_dir}/velmora.mo)
  install(FILES ${_dir}/velmora.mo DESTINATION ${VELMORA_INSTALL_APPDIR}/i18n/${_lang}/LC_MESSAGES)
endforeach()
add_custom_target(velmora_catalogs ALL DEPENDS ${_velmora_mo_out})

# `cmake --build <dir> --target velmora_update_catalog`: the texts of the sources
# extracted into i18n/velmora.pot and merged into every i18n/<lang>.po.
add_custom_target(velmora_update_catalog
  COMMAND ${CMAKE_SOURCE_DIR}/scripts/update-catalog.sh
  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR} VERBATIM)

# ip2country/: the country table and flags, made at build time.
include(${CMAKE_SOURCE_DIR}/cmake/ip2country.cmake)
