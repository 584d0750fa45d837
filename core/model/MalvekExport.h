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

// Marks a declaration that stays inside the library even where GCC would
// export it by default (explicit specialisations of function templates).
#if defined(_WIN32)
#  define MALVEK_HIDDEN
#else
#  define MALVEK_HIDDEN __attribute__((visibility("hidden")))
#endif
