#pragma once
// The setup program of an update on this platform: a private download folder, the signature
// check of a downloaded setup program, and starting it.

#include <string>
#include <string_view>

#include "common/unique_fd.h"

// Creates a fresh folder that only this user can enter (mode 0700) below `base`, with a name no
// other user can predict. Gives its path, or empty text when it could not be created.
[[nodiscard]] std::string make_private_folder(const std::string& base);

// Creates `name` inside `folder` for reading and writing, executable by its owner only. Refuses
// an existing file or link of that name. Gives an invalid descriptor on failure.
[[nodiscard]] unique_fd create_private_file(const std::string& folder, const std::string& name);

// Removes `name` inside `folder` and then the folder itself, if empty. Missing entries are fine.
void remove_private_file(const std::string& folder, const std::string& name);

// True when `signature_text` (Base64 of a detached Ed25519 signature, surrounding blanks and line
// ends allowed) is a valid signature of `data` by the public key in the PEM file `key_path`.
// False for a missing or unreadable key, a key of another type, or a malformed signature.
[[nodiscard]] bool verify_signature(std::string_view data, std::string_view signature_text,
                                    const std::string& key_path);

// As verify_signature, for the whole content of the open file `fd` (read from its start).
[[nodiscard]] bool verify_file_signature(int fd, std::string_view signature_text,
                                         const std::string& key_path);

// Starts the program at `path` with no arguments as a process of its own (new session, standard
// streams on /dev/null so that it does not hold the tool's output open) and does not wait for it.
[[nodiscard]] bool start_program(const std::string& path);
