#pragma once

// Classes of this library are exported whole; everything else stays hidden.
#if defined(CARTOGEN_BUILD)
#define CARTOGEN_API __attribute__((visibility("default")))
#else
#define CARTOGEN_API
#endif
