#pragma once

// Export macro of the Tessel shared library. The library is built with hidden
// visibility; only what is marked TESSEL_API is exported.
#if defined(_WIN32)
#  if defined(TESSEL_BUILD)
#    define TESSEL_API __declspec(dllexport)
#  else
#    define TESSEL_API __declspec(dllimport)
#  endif
#else
#  define TESSEL_API __attribute__((visibility("default")))
#endif
