/*
 * Gives names to the one-byte ids that lead each record of a status body, where a length byte and
 * the data follow. StatusReply uses an id directly as an index into its table of record offsets.
 */
#pragma once

#include <cstdint>

namespace PrinterLib {

// Ids of the status-record records that this library reads.
namespace StatusRecordId {
inline constexpr std::uint8_t Status = 0x01;
inline constexpr std::uint8_t Error = 0x02;
inline constexpr std::uint8_t Warning = 0x04;
inline constexpr std::uint8_t CleaningTime = 0x0C;
inline constexpr std::uint8_t Tank = 0x0D;
inline constexpr std::uint8_t ReplaceCart = 0x0E;
inline constexpr std::uint8_t Ink = 0x0F;
inline constexpr std::uint8_t Cancel = 0x13;
inline constexpr std::uint8_t JobName = 0x19;
// Read for the serial number when the SerialNumber record is missing or has no data.
inline constexpr std::uint8_t SerialNumberAlt = 0x1F;
inline constexpr std::uint8_t PaperRemain = 0x21;
inline constexpr std::uint8_t PrinterUnit = 0x28;
inline constexpr std::uint8_t Heater = 0x2E;
inline constexpr std::uint8_t Media = 0x3F;
inline constexpr std::uint8_t SerialNumber = 0x40;
inline constexpr std::uint8_t Replacement = 0x43;
inline constexpr std::uint8_t EventMark = 0x57;
}  // namespace StatusRecordId

}  // namespace PrinterLib
