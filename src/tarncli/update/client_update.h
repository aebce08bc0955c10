#pragma once
// The self-update: the newest setup program downloaded, verified and started.

// Runs the verbose version check and, when the tool is outdated, downloads the setup program of
// the version the version file names again (only when that one is newer too), verifies its
// signature and starts it. True when a verified setup program was started.
bool update_client();
