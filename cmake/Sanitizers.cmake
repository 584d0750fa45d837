# Sanitizer builds: `address` turns on AddressSanitizer with UndefinedBehaviorSanitizer,
# `thread` turns on ThreadSanitizer. They apply to every target of the build.
if(LUNDRAX_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(LUNDRAX_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT LUNDRAX_SANITIZE STREQUAL "")
  message(FATAL_ERROR "LUNDRAX_SANITIZE must be empty, 'address' or 'thread'")
endif()
