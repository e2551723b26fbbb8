# ip2country/ beside the executable: the country ranges and the flags, made at build time
# by scripts/make-ip2country.py from the npm tarball that scripts/install-deps.sh fetched
# (scripts/npm-packages.txt pins it) and Debian's iso-codes and famfamfam-flag-png. When
# a source is missing the build says so and the program runs with an empty table.

if(DEFINED ENV{VELMORA_DEPS_DIR})
  set(_deps_default "$ENV{VELMORA_DEPS_DIR}")
elseif(DEFINED ENV{XDG_CACHE_HOME})
  set(_deps_default "$ENV{XDG_CACHE_HOME}/velmora")
else()
  set(_deps_default "$ENV{HOME}/.cache/velmora")
endif()
set(VELMORA_DEPS_DIR "${_deps_default}" CACHE PATH "Folder of the npm tarballs that scripts/install-deps.sh fetches")

file(STRINGS ${CMAKE_SOURCE_DIR}/scripts/npm-packages.txt _geo_pin
     REGEX "^@ip-location-db/geo-whois-asn-country@")
string(REGEX REPLACE "^@ip-location-db/geo-whois-asn-country@" "" _geo_version "${_geo_pin}")
set(VELMORA_IP2COUNTRY_PACKAGE
    "${VELMORA_DEPS_DIR}/ip-location-db-geo-whois-asn-country-${_geo_version}.tgz")
set(VELMORA_ISO_CODES_JSON /usr/share/iso-codes/json/iso_3166-1.json)
set(VELMORA_FLAGS_DIR /usr/share/flags/countries/16x11)
set(VELMORA_PYTHON /usr/bin/python3)

set(_ip2c_missing)
if(NOT EXISTS "${VELMORA_IP2COUNTRY_PACKAGE}")
  list(APPEND _ip2c_missing "${VELMORA_IP2COUNTRY_PACKAGE} (npm pack, scripts/install-deps.sh)")
endif()
if(NOT EXISTS ${VELMORA_ISO_CODES_JSON})
  list(APPEND _ip2c_missing "${VELMORA_ISO_CODES_JSON} (Debian package iso-codes)")
endif()
if(NOT IS_DIRECTORY ${VELMORA_FLAGS_DIR})
  list(APPEND _ip2c_missing "${VELMORA_FLAGS_DIR} (Debian package famfamfam-flag-png)")
endif()
execute_process(COMMAND ${VELMORA_PYTHON} -c "import PIL" RESULT_VARIABLE _pil_result
                OUTPUT_QUIET ERROR_QUIET)
if(NOT _pil_result EQUAL 0)
  list(APPEND _ip2c_missing "Python's PIL for ${VELMORA_PYTHON} (Debian package python3-pil)")
endif()

set(_ip2c_dir ${CMAKE_BINARY_DIR}/ip2country)
if(_ip2c_missing)
  set(VELMORA_HAVE_IP2COUNTRY OFF)
  list(JOIN _ip2c_missing "\n  " _ip2c_text)
  set(_ip2c_text "The country table cannot be made, missing:\n  ${_ip2c_text}\nThe program runs without countries and flags. Run scripts/install-deps.sh, then cmake again.")
  message(WARNING "${_ip2c_text}")
  add_custom_target(velmora_ip2country ALL
    COMMAND ${CMAKE_COMMAND} -E echo "velmora: no country table (${_ip2c_missing}); run scripts/install-deps.sh, then cmake again"
    VERBATIM)
else()
  set(VELMORA_HAVE_IP2COUNTRY ON)
  set(_ip2c_out ${_ip2c_dir}/ip-to-country.csv ${_ip2c_dir}/empty.png ${_ip2c_dir}/README)
  add_custom_command(OUTPUT ${_ip2c_out}
    COMMAND ${VELMORA_PYTHON} ${CMAKE_SOURCE_DIR}/scripts/make-ip2country.py
            --package ${VELMORA_IP2COUNTRY_PACKAGE} --iso-codes ${VELMORA_ISO_CODES_JSON}
            --flags ${VELMORA_FLAGS_DIR} --readme ${CMAKE_SOURCE_DIR}/ip2country/README
            --out ${_ip2c_dir}
    DEPENDS ${CMAKE_SOURCE_DIR}/scripts/make-ip2country.py ${VELMORA_IP2COUNTRY_PACKAGE}
            ${VELMORA_ISO_CODES_JSON} ${CMAKE_SOURCE_DIR}/ip2country/README
    COMMENT "Making the country table and flags (ip2country/)" VERBATIM)
  add_custom_target(velmora_ip2country ALL DEPENDS ${_ip2c_out})
endif()
install(DIRECTORY ${_ip2c_dir}/ DESTINATION ${VELMORA_INSTALL_APPDIR}/ip2country OPTIONAL)
