# Warnings on and fatal for the project's own targets.
function(project_warnings target)
  target_compile_options(${target} PRIVATE
    $<$<COMPILE_LANGUAGE:CXX>:-Wall -Wextra -Werror -Wno-cast-function-type -Wno-missing-field-initializers>)
endfunction()
