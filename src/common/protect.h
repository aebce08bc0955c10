#pragma once
// The stored password: protected per user, so the settings file can be copied or pasted safely.
// Form: the marker "fk1:" followed by Base64 of nonce, ciphertext and tag (AES-256-GCM under a
// per-user key file).

#include <string>
#include <string_view>

// Protects `plain` for the settings file (a fresh nonce on every call). Empty on failure.
[[nodiscard]] std::string protect_password(std::string_view plain);

// A value without the marker is a password stored in the clear by an older version and is given
// back unchanged; a protected value that cannot be opened gives empty text.
[[nodiscard]] std::string unprotect_password(std::string_view stored);
// As unprotect_password, writing the password straight into `plain` (emptied first), so that the
// caller's one buffer, which it wipes, is the only place the password stands in the clear.
void unprotect_password_into(std::string_view stored, std::string& plain);
