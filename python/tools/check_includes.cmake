# The module includes public headers only: every header a source of the module (SOURCES, in
# SOURCE_DIR) names is one of its own files or one that an install of the library or the
# interpreter library gives (the staged folders API_DIRS).
# Run as: cmake -DSOURCE_DIR=... -DSOURCES=a;b -DAPI_DIRS=a;b -P this file.
set(faults)
foreach(source IN LISTS SOURCES)
  file(STRINGS ${source} lines REGEX "^[ \t]*#[ \t]*include")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"].*" "\\1" header "${line}")
    if(EXISTS ${SOURCE_DIR}/${header})
      continue()
    endif()
    set(public OFF)
    foreach(dir IN LISTS API_DIRS)
      if(EXISTS ${dir}/${header})
        set(public ON)
      endif()
    endforeach()
    # System and pybind11 headers are neither ours nor private; ours start with these names.
    if(NOT public AND (header MATCHES "^(keldraw|kdhost)" OR header MATCHES "_p\\.h$"))
      get_filename_component(name ${source} NAME)
      list(APPEND faults "${name}: ${header}")
    endif()
  endforeach()
endforeach()
if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "python/src includes headers that are not public:\n  ${text}")
endif()
