#pragma once

// Classes of this library are exported whole; everything else stays hidden.
#if defined(CLASSGAP_BUILD)
#define CLASSGAP_API __attribute__((visibility("default")))
#else
#define CLASSGAP_API
#endif
