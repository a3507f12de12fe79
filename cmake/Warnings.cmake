# Warnings on for our own targets; sanitizers for the whole build when asked.
add_compile_options(-Wall -Wextra -Wpedantic -Wno-unused-parameter)
# -Wshadow=local is g++'s; clang (the fuzz preset) has only the broader -Wshadow.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options(-Wshadow=local)
endif()

if(LP_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# Warnings are errors only where asked (the presets CI uses set LP_WERROR):
# another compiler or build type a user picks may warn where ours does not,
# and that must never stop a build.
option(LP_WERROR "Treat warnings of the clean targets as errors" OFF)

# lp_warnings_as_errors(target): opt a target into -Werror once it is clean;
# takes effect only when LP_WERROR is on.
function(lp_warnings_as_errors target)
  if(LP_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
