// Boxes that tell the user, once per run, why every check against the upgrade platform fails:
// credentials missing from the settings, or the platform's certificate refused. Without them
// every row would only read "check failed". Task thread (any thread).
#pragma once

namespace engine {

// True when [UpgradePlatform] AppId and SignKey are both set. Otherwise false, and the first
// time in this run a box names the missing settings.
bool NoticeMissingPlatformCredentials();

// The upgrade platform's certificate was refused: the first time in this run a box says so.
void NoticePlatformCertificateRefused();

// Lets the boxes show again (tests only).
void ResetPlatformNoticesForTesting();

}  // namespace engine
