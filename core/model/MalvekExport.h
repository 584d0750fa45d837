#pragma once

// Export macro of the Malvek shared library. The library is built with hidden
// visibility; only what is marked MALVEK_API is exported. Clients and the
// library are built from the same headers.
#if defined(_WIN32)
#  if defined(MALVEK_BUILD)
#    define MALVEK_API __declspec(dllexport)
#  else
#    define MALVEK_API __declspec(dllimport)
#  endif
#else
#  define MALVEK_API __attribute__((visibility("default")))
#endif
