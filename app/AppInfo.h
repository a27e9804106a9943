#pragma once

// Build constants of the program.
namespace AppInfo {
inline constexpr const char *name = "Vantorel";
inline constexpr const char *version = "3.8.12";
inline constexpr const char *organisationName = "Haverlund";
inline constexpr const char *organisationDomain = "haverlund.example";
// The source revision the program was built from (40 hex digits); set by the build.
#ifdef VANTOREL_BUILD_REVISION
inline constexpr const char *buildRevision = VANTOREL_BUILD_REVISION;
#else
inline constexpr const char *buildRevision = "0000000000000000000000000000000000000000";
#endif
} // namespace AppInfo
