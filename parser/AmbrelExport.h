#pragma once

// Export macro of the Ambrel shared library. The library is built with hidden
// visibility; only what is marked AMBREL_API is exported. The program and the
// library are built from the same headers.
#if defined(_WIN32)
#  if defined(AMBREL_BUILD)
#    define AMBREL_API __declspec(dllexport)
#  else
#    define AMBREL_API __declspec(dllimport)
#  endif
#else
#  define AMBREL_API __attribute__((visibility("default")))
#endif
