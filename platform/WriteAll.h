// Writing a whole buffer to a file descriptor. Any thread.
#pragma once

#include <string_view>

namespace platform {

// Writes every byte, retrying short writes and EINTR; false on any other error (errno tells it).
bool WriteAll(int fd, std::string_view bytes);

}  // namespace platform
