# The installed package: smr and smr-batch, and libsmr.a with the public
# headers under include/smr/ for programs that embed the model, found by CMake
# as smr::model (find_package(smr)) or by pkg-config as smr.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# The concern libraries stay as they are in the tree; the installed library
# holds the objects of every one that the public API reaches, found from the
# API's two entry libraries (the model and the shared climate input) so that a
# new concern library cannot be left out. Of other libraries only the
# system's threads may be reached; a consumer links them too.
set(smr_library_parts)
set(smr_library_threads OFF)
set(smr_library_pending smr_model smr_input)
while(smr_library_pending)
  list(POP_FRONT smr_library_pending part)
  if(part IN_LIST smr_library_parts)
    continue()
  endif()
  if(part STREQUAL "Threads::Threads")
    set(smr_library_threads ON)
    continue()
  endif()
  if(NOT TARGET ${part} OR NOT part MATCHES "^smr_")
    message(FATAL_ERROR "The installed library cannot hold '${part}': "
                        "the public API must depend only on the project's own libraries")
  endif()
  list(APPEND smr_library_parts ${part})
  get_target_property(part_dependencies ${part} LINK_LIBRARIES)
  if(part_dependencies)
    list(APPEND smr_library_pending ${part_dependencies})
  endif()
endwhile()

add_library(smr_library STATIC)
foreach(part IN LISTS smr_library_parts)
  target_sources(smr_library PRIVATE $<TARGET_OBJECTS:${part}>)
endforeach()
set_target_properties(smr_library PROPERTIES OUTPUT_NAME smr EXPORT_NAME model)
target_include_directories(smr_library INTERFACE
  $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>
  $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
# The public headers need C++20 (defaulted comparisons).
target_compile_features(smr_library INTERFACE cxx_std_20)
if(smr_library_threads)
  target_link_libraries(smr_library INTERFACE Threads::Threads)
  set(smr_pc_threads " -pthread")
else()
  set(smr_pc_threads "")
endif()
add_library(smr::model ALIAS smr_library)

install(TARGETS smr smr-batch RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS smr_library EXPORT smrTargets ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES
  include/smr/climate.h
  include/smr/climate_table.h
  include/smr/codes.h
  include/smr/colours.h
  include/smr/counts.h
  include/smr/input.h
  include/smr/model.h
  include/smr/read_outcome.h
  include/smr/regimes.h
  include/smr/row_order.h
  include/smr/usable.h
  include/smr/version.h
  include/smr/year_columns.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/smr)
# Headers of the tree that the bindings in other languages (the R package)
# need and that include only standard headers and the installed ones, as
# they are: the CPU count and the worker pool, and a grid cell's records.
install(FILES io/cpu_count.h io/worker_pool.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/smr/io)
install(FILES input/cell_years.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/smr/input)

set(smr_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/smr)
install(EXPORT smrTargets NAMESPACE smr:: DESTINATION ${smr_cmake_dir})
configure_package_config_file(cmake/smrConfig.cmake.in ${PROJECT_BINARY_DIR}/smrConfig.cmake
                              INSTALL_DESTINATION ${smr_cmake_dir})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/smrConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/smrConfig.cmake ${PROJECT_BINARY_DIR}/smrConfigVersion.cmake
        DESTINATION ${smr_cmake_dir})

# The prefix is chosen at install time (cmake --install --prefix), so the
# pkg-config file finds it from its own place.
set(smr_pc_dir ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}" OR IS_ABSOLUTE "${CMAKE_INSTALL_INCLUDEDIR}")
  message(FATAL_ERROR "smr.pc needs CMAKE_INSTALL_LIBDIR and CMAKE_INSTALL_INCLUDEDIR relative")
endif()
file(RELATIVE_PATH smr_pc_prefix "/${smr_pc_dir}" "/")
string(REGEX REPLACE "/$" "" smr_pc_prefix "${smr_pc_prefix}")
configure_file(cmake/smr.pc.in ${PROJECT_BINARY_DIR}/smr.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/smr.pc DESTINATION ${smr_pc_dir})
