#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The remote-mode wrapper of a block handed to a print path: ESC "(R" 08 00
// 00 "REMOTE1" (13 bytes) before it, ESC 00 00 00 (4 bytes) after it.
namespace RemoteModeFrame {

inline constexpr std::size_t kEnterSize = 13;
inline constexpr std::size_t kExitSize = 4;

void AppendEnter(std::vector<std::uint8_t>& out);
void AppendExit(std::vector<std::uint8_t>& out);

// enter + block + exit: length + 17 bytes. block may be null when length is 0.
std::vector<std::uint8_t> Frame(const std::uint8_t* block, std::size_t length);

}  // namespace RemoteModeFrame
