/*
 * Turns a media-settings request into one BankMediaWrite per bank, with all bytes built in memory.
 * Decode looks the banks up by number and DecodeBank fills one write, while ItemData produces an
 * item's value bytes and AppendItem puts its id and length in front. A failure at any depth comes
 * back as false and ends as BadArguments. HasOnlyBankMembers belongs before Decode, which passes
 * over members it does not look up, and FitsCommands belongs after it, when the encoded sizes are
 * known.
 */
#include "PrinterLib/BankMediaWrite.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>

#include "PrinterLib/LittleEndian.h"
#include "PrinterLib/PrinterInfo.h"
#include "PrinterLib/TruncatedNumber.h"
#include "PrinterLib/Utf8Prefix.h"
#include "PrinterLib/VerrinSequence.h"
#include "escp/FieldName.h"
#include "support/Base64.h"

namespace PrinterLib {

namespace {

constexpr unsigned char kFlagSet = 0x01;
// An item's length travels in one byte, so longer data could not be announced.
constexpr std::size_t kMaxItemLength = 0xFF;
constexpr char kMediaName[] = "MediaName";
constexpr char kBackup[] = "MediaTable";
constexpr char kCopySource[] = "sourceAdjustData";

// "reset" asks for an initialisation when it holds anything but absent,
// null, false, 0 or the empty text.
bool IsResetSet(const picojson::object& bank) {
    const auto found = bank.find("reset");
    if (found == bank.end()) return false;
    const picojson::value& v = found->second;
    if (v.is<picojson::null>()) return false;
    if (v.is<bool>()) return v.get<bool>();
    if (v.is<double>()) return v.get<double>() != 0;
    if (v.is<std::string>()) return !v.get<std::string>().empty();
    return true;
}

const double* FiniteNumber(const picojson::object& bank, const std::string& key) {
    const double* number = FindJsonNumber(bank, key);
    return number && std::isfinite(*number) ? number : nullptr;
}

// Whether the number, its fraction dropped, is 0 up to what width bytes hold.
bool FitsWidth(double number, std::size_t width) {
    // With width 1, 255.9 becomes 255 and fits, 256 does not, and -0.5 becomes zero and fits.
    const double n = std::trunc(number);
    return n >= 0 && n < std::ldexp(1.0, static_cast<int>(8 * width));
}

// The item's value bytes; false when its members are absent or unusable.
bool ItemData(const MediaItem& item, const picojson::object& bank, int numbered, bool strict,
              BankMediaWrite::Bytes& data) {
    switch (item.value) {
        case MediaValue::SetFlag:
            data.push_back(kFlagSet);
            return true;
        case MediaValue::Text: {
            const std::string* text = FindJsonString(bank, item.key);
            if (!text || text->size() > kMaxItemLength) return false;
            data.assign(text->begin(), text->end());
            return true;
        }
        case MediaValue::Numbered:
            // Each number gives one byte, so the count is also the item's length. A count of 0 is
            // accepted and gives an item with length 0 and no data.
            if (numbered < 0 || static_cast<std::size_t>(numbered) > kMaxItemLength) return false;
            for (int n = 1; n <= numbered; ++n) {
                const double* number = FiniteNumber(bank, NumberedKey(item, n));
                if (!number) return false;
                data.push_back(TruncatedLowByte(*number));
            }
            return true;
        // The remaining kinds carry their byte width as their numeric value, which serves both the
        // range check and the encoding.
        default: {
            const double* number = FiniteNumber(bank, item.key);
            if (!number) return false;
            // Only strict tables refuse a number out of range; otherwise it goes on to the
            // encoding below.
            if (strict && !FitsWidth(*number, static_cast<std::size_t>(item.value))) return false;
            AppendLittleEndian(data, TruncatedLowBits(*number),
                               static_cast<std::size_t>(item.value));
            return true;
        }
    }
}

// Appends the item as id, length, data. False for a required item whose
// members are absent or unusable; an optional one is then left out.
bool AppendItem(const MediaItem& item, const picojson::object& bank, int numbered, bool strict,
                BankMediaWrite::Bytes& out) {
    // Encoded apart from out, because a Numbered item can fail after some of its bytes are already
    // stored. A Text "AB" ends up in out as id, 02, 41, 42 (hex).
    BankMediaWrite::Bytes data;
    if (!ItemData(item, bank, numbered, strict, data)) return !item.required;
    out.push_back(item.id);
    out.push_back(static_cast<unsigned char>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    return true;
}

bool HasStep(const MediaTables& tables, SetMediaStep step) {
    return std::find(tables.steps.begin(), tables.steps.end(), step) != tables.steps.end();
}

// The copy's source bank: a number naming another bank than the written
// one. False for a number that is no bank.
bool DecodeCopy(const picojson::object& object, int bankCount, BankMediaWrite& write) {
    const double* source = FindJsonNumber(object, kCopySource);
    if (!source) return true;
    // NaN would slip through both comparisons, so finiteness is tested first. The upper bound
    // leaves room for a fraction that is dropped later: with 30 banks, 30.7 means bank 30, while
    // 31 and 0.9 are refused.
    if (!std::isfinite(*source) || *source < 1 || *source >= bankCount + 1) return false;
    const std::uint8_t bank = TruncatedLowByte(*source);
    // write.bank must already be set here; Decode does that before it calls DecodeBank.
    if (bank != write.bank) write.copyFrom = bank;
    return true;
}

bool DecodeBank(const picojson::object& object, const MediaTables& tables, int bankCount,
                BankMediaWrite& write) {
    write.reset = IsResetSet(object);
    // A set "reset" proves that the member exists, so a size of 1 means there is no other.
    write.resetOnly = write.reset && object.size() == 1;
    // Leaving here keeps {"reset": true} valid: the required items and the name below would
    // otherwise refuse it.
    if (write.resetOnly) return true;
    if (HasStep(tables, SetMediaStep::CopyAdjustment) && !DecodeCopy(object, bankCount, write)) {
        return false;
    }
    for (const MediaItem& item : tables.write) {
        if (!AppendItem(item, object, tables.numbered, tables.strictRequests, write.parameters)) {
            return false;
        }
    }
    // Tables with a name field make "MediaName" mandatory, even when no item is required.
    if (tables.nameField > 0) {
        const std::string* name = FindJsonString(object, kMediaName);
        if (!name) return false;
        write.name = Utf8Prefix(*name, tables.nameField);
    }
    for (const MediaItem& item : tables.separate) {
        BankMediaWrite::Bytes single;
        if (!AppendItem(item, object, tables.numbered, tables.strictRequests, single)) return false;
        // An encoded item has at least its id and length, so an empty buffer can only be an
        // optional item left out, which must not become a write of its own.
        if (!single.empty()) write.separate.push_back(std::move(single));
    }
    // Only a text is backup data; a bank without one is written all the same.
    const auto backup = object.find(kBackup);
    if (backup == object.end() || !backup->second.is<std::string>()) return true;
    try {
        // Base64Decode reports bad text by throwing; it is turned into false here so that the
        // caller sees an ordinary refusal.
        write.backup = Base64Decode(backup->second.get<std::string>());
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

}  // namespace

bool BankMediaWrite::HasOnlyBankMembers(const picojson::object& request, int bankCount) {
    for (const auto& member : request) {
        if (member.first == "version") continue;
        bool bank = false;
        for (int n = 1; n <= bankCount && !bank; ++n) {
            // Names are compared as text, not parsed, so "01" or "+1" matches no bank.
            bank = member.first == std::to_string(n);
        }
        if (!bank) return false;
    }
    return true;
}

PIOErr BankMediaWrite::Decode(const picojson::object& request, int bankCount,
                              const MediaTables& tables, std::vector<BankMediaWrite>& writes) {
    writes.clear();
    // Counting gives numeric order; walking the object itself would go by text and put "10" before
    // "2".
    for (int n = 1; n <= bankCount; ++n) {
        const auto found = request.find(std::to_string(n));
        // A bank value that is no object names nothing to write.
        if (found == request.end() || !found->second.is<picojson::object>()) continue;
        BankMediaWrite write;
        write.bank = static_cast<std::uint8_t>(n);
        if (!DecodeBank(found->second.get<picojson::object>(), tables, bankCount, write)) {
            // The failed write is dropped with its partial content, while the banks decoded before
            // it stay in writes.
            return PIOErr::BadArguments;
        }
        writes.push_back(std::move(write));
    }
    return PIOErr::OK;
}

bool BankMediaWrite::FitsCommands(const ESCP::EscpDefineObjectBase& parameterWrite,
                                  const ESCP::EscpDefineObjectBase& backupWrite) const {
    const std::size_t parameterRoom = parameterWrite.RoomFor(ESCP::FieldName::kParameterField);
    if (parameters.size() > parameterRoom) return false;
    // Each separate write fills a parameter field of its own, so each is measured alone and their
    // sum does not matter.
    for (const Bytes& single : separate) {
        if (single.size() > parameterRoom) return false;
    }
    return !backup || backup->size() <= backupWrite.RoomFor(ESCP::FieldName::kBackupDataField);
}

}  // namespace PrinterLib
