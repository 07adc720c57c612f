#pragma once
// The password from a file (--password-file), read as isql-fb's
// -fetch_password reads it: the file's first line, without its line end.

#include <string>

#include "misc/SecretText.h"

namespace brenka::cli {

// The password's bytes as the file holds them (the caller converts them to
// UTF-8). Raises Exception when the file cannot be read, is empty, is not a
// file or a pipe, or can be read or written by users other than its owner
// and group: a password others can read is no secret, and the run refuses
// to go on with it. No message holds the password.
SecretText ReadPasswordFile(const std::string& path);

} // namespace brenka::cli
