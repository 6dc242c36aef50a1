// The one export macro of the library: marks the classes and functions a host links against.
#pragma once

#if defined(KD_STATIC)
#define KD_API
#elif defined(_WIN32)
#if defined(KD_BUILDING)
#define KD_API __declspec(dllexport)
#else
#define KD_API __declspec(dllimport)
#endif
#else
// Exported from the shared library (every other symbol is hidden).
#define KD_API __attribute__((visibility("default")))
#endif
