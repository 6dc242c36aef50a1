# keldraw_stage_headers(<outputs-var> <destination> <base> <header>...): copies each header
# (a path relative to <base>) to the same path under <destination> whenever it changes, and
# appends the copies to <outputs-var>. Targets that compile against a staged folder see the
# headers an install gives and nothing else, in the build tree as well.
function(keldraw_stage_headers outputs destination base)
  set(staged ${${outputs}})
  foreach(header IN LISTS ARGN)
    add_custom_command(OUTPUT ${destination}/${header}
                       COMMAND ${CMAKE_COMMAND} -E copy ${base}/${header} ${destination}/${header}
                       DEPENDS ${base}/${header} VERBATIM)
    list(APPEND staged ${destination}/${header})
  endforeach()
  set(${outputs} ${staged} PARENT_SCOPE)
endfunction()
