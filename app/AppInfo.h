#pragma once

#include "app/BuildIdentifier.h"

// Build constants of the program.
namespace AppInfo {
inline constexpr const char *name = "Vantorel";
inline constexpr const char *version = "3.8.12";
inline constexpr const char *organisationName = "Haverlund";
inline constexpr const char *organisationDomain = "haverlund.example";
// The program's reverse-domain identifier and the telemetry tracking id; without a tracking id,
// set by the build for a deployment, no usage hit is ever built.
inline constexpr const char *applicationId = "example.haverlund.vantorel";
#ifdef VANTOREL_TELEMETRY_TRACKING_ID
inline constexpr const char *telemetryTrackingId = VANTOREL_TELEMETRY_TRACKING_ID;
#else
inline constexpr const char *telemetryTrackingId = "";
#endif
// The build identifier, 40 hexadecimal digits fixed when the build is configured: the commit
// the sources are, or outside git a digest of the source tree.
inline constexpr const char *buildRevision = VANTOREL_BUILD_REVISION;
inline constexpr bool buildRevisionIsCommit = VANTOREL_BUILD_REVISION_IS_COMMIT;
static_assert(sizeof(VANTOREL_BUILD_REVISION) == 41, "the build identifier has 40 characters");
} // namespace AppInfo
