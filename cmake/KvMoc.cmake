# kv_moc_without_compiler_headers(): every target of the project that runs
# moc (AUTOMOC) runs it through cmake/moc.sh.in, which leaves the compiler's
# own include folders (all the implicit ones but the system's C headers) out
# of its include path. moc spent most of its time reading the standard
# library's and the intrinsics' headers, included through Qt's, again for
# every header; the core library's moc step alone held its compile back for
# over a minute of a fresh build (docs/performance.md). What moc writes is
# the same byte for byte; only its list of the files it read is shorter.
# Called at the end of the top-level CMakeLists.txt, once every target exists.
function(kv_moc_without_compiler_headers)
  get_target_property(real Qt6::moc IMPORTED_LOCATION)
  get_target_property(configs Qt6::moc IMPORTED_CONFIGURATIONS)
  if(NOT real AND configs)
    list(GET configs 0 config)
    get_target_property(real Qt6::moc IMPORTED_LOCATION_${config})
  endif()
  set(kept /usr/include /usr/local/include)
  if(CMAKE_LIBRARY_ARCHITECTURE)
    list(APPEND kept /usr/include/${CMAKE_LIBRARY_ARCHITECTURE})
  endif()
  set(cases "")
  foreach(dir IN LISTS CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES)
    if(NOT dir IN_LIST kept)
      list(APPEND cases "-I${dir}")
    endif()
  endforeach()
  if(NOT real OR NOT cases)
    return()
  endif()
  # Each folder a quoted pattern of its own: matched as it is written.
  list(JOIN cases "\"|\"" KV_MOC_SKIPPED_CASES)
  set(KV_MOC_SKIPPED_CASES "\"${KV_MOC_SKIPPED_CASES}\"")
  set(KV_MOC_REAL "${real}")
  set(wrapper "${CMAKE_BINARY_DIR}/kv-moc.sh")
  configure_file(${PROJECT_SOURCE_DIR}/cmake/moc.sh.in ${wrapper} @ONLY
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

  set(dirs "${PROJECT_SOURCE_DIR}")
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
    get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(automoc ${target} AUTOMOC)
      if(automoc)
        set_property(TARGET ${target} PROPERTY AUTOMOC_EXECUTABLE "${wrapper}")
      endif()
    endforeach()
  endwhile()
endfunction()
