// The media caches: default media of the base media, read once and kept,
// and the bank cache answered without printer I/O.
#include <boost/thread/locks.hpp>

#include <cmath>
#include <string>

#include "PrinterLib/MediaInfoParser.h"
#include "PrinterLib/MediaItem.h"
#include "PrinterLib/MediaTables.h"
#include "PrinterLib/SequenceExchange.h"
#include "PrinterLib/TruncatedNumber.h"
#include "PrinterLib/VerrinSequence.h"
#include "messaging/JsonKeyConstants.h"
#include "support/Logger.h"

namespace PrinterLib {

namespace {

using Byte = ESCP::EscpValueElementBase<unsigned char>;
using Field = ESCP::EscpArray;

// A number's cache key: its low byte as decimal text, the byte the printer
// is asked about, so a lookup finds what was stored for it.
std::string NumberKey(const picojson::value& number) {
    return std::to_string(TruncatedLowByte(number.get<double>()));
}

// Both bounds are included, so Numbers(1, 4) gives 1, 2, 3, 4, and a last below first gives an
// empty array. The cast picks the number constructor of picojson::value, which stores numbers as
// double; a bare int would not choose one clearly.
picojson::array Numbers(int first, int last) {
    picojson::array numbers;
    for (int n = first; n <= last; ++n) numbers.emplace_back(static_cast<double>(n));
    return numbers;
}

picojson::array Numbers(const std::vector<int>& list) {
    picojson::array numbers;
    for (int n : list) numbers.emplace_back(static_cast<double>(n));
    return numbers;
}

// in[key] as an array of any values, or the text "all" standing for all.
// False for anything else.
bool ListOrAll(const picojson::object& in, const std::string& key, const picojson::array& all,
               picojson::array& list) {
    const auto found = in.find(key);
    if (found == in.end()) return false;
    if (found->second.is<picojson::array>()) {
        // Elements are taken over unchecked, so a caller must test their types before reading them
        // as numbers.
        list = found->second.get<picojson::array>();
        return true;
    }
    if (found->second.is<std::string>() && found->second.get<std::string>() == "all") {
        list = all;
        return true;
    }
    return false;
}

// As ListOrAll, the list non-empty (allowEmpty: any) and of numbers only.
bool NumberList(const picojson::object& in, const std::string& key, bool allowEmpty,
                const picojson::array& all, picojson::array& list) {
    // The list is filled before it is judged, so on false it may hold rejected values. The
    // expansion of "all" passes the same tests as a list sent by the caller.
    return ListOrAll(in, key, all, list) && (allowEmpty || !list.empty()) &&
           AllFiniteNumbers(list);
}

// The numbers a request may name, once their fraction is dropped.
constexpr int kLastBaseMedium = 0xFF;

// Whether the number (finite) lies in first..last once truncated.
bool InRange(const picojson::value& number, int first, int last) {
    // Truncation goes toward zero, so for 0..255 both 255.9 and -0.5 pass while 256 and -1 fail.
    // The value must already be known to be a number, because get<double> does not accept another
    // type.
    const double n = std::trunc(number.get<double>());
    return n >= first && n <= last;
}

// An empty array passes; callers that need at least one number must check that themselves.
bool AllInRange(const picojson::array& numbers, int first, int last) {
    for (const picojson::value& number : numbers) {
        if (!InRange(number, first, last)) return false;
    }
    return true;
}

std::string StoredText(const PrinterInfo& info, const std::string& key) {
    // The iterator is valid only while the lock is held. The text is returned by value, so the
    // copy is complete before the lock is released.
    boost::shared_lock<boost::shared_mutex> lock(info.StoreLock());
    const auto found = info.Store().find(key);
    if (found == info.Store().end() || !found->second.is<std::string>()) return std::string();
    return found->second.get<std::string>();
}

}  // namespace

// Answers each requested bank from the stored mediaParam object under its low-byte key, and adds
// the version and update date. There is no Io parameter, so a bank that is not stored cannot be
// fetched here.
PIOErr VerrinSequence::GetCachedMediaInfo(const PrinterInfo& info, const Params& in,
                                          picojson::object& out) {
    picojson::array banks;
    if (!NumberList(in, "no", false, Numbers(1, GetFamily().BankCount()), banks)) {
        return PIOErr::BadArguments;
    }
    // Without strictRequests a number past the last bank is not refused but looked up by its low
    // byte, so 257 is answered under "1".
    if (Media(info).strictRequests && !AllInRange(banks, 1, GetFamily().BankCount())) {
        return PIOErr::BadArguments;
    }
    const picojson::object cache = info.GetObject(JsonKey::mediaParam);
    // Nothing stored at all is an error of its own; once anything is stored, the answer is OK even
    // if some banks are lacking.
    if (cache.empty()) return PIOErr::NoData;
    for (const picojson::value& bank : banks) {
        const std::string key = NumberKey(bank);
        const auto found = cache.find(key);
        // A bank without an entry is answered with null instead of being left out, so the caller
        // sees a member for each bank it named.
        out[key] = found == cache.end() ? picojson::value() : found->second;
    }
    // Bank keys are decimal digits, so these two names cannot overwrite a bank's entry.
    out["version"] = picojson::value(0.0);
    out["utc"] = picojson::value(StoredText(info, JsonKey::mediaUpdateDate));
    return PIOErr::OK;
}

// Splits the requested base media into those stored, copied to out, and those to be read, appended
// to missing. Numbers are checked one at a time, so on BadArguments both may already hold earlier
// entries.
PIOErr VerrinSequence::CollectBaseMediaInfo(const PrinterInfo& info, const Params& in,
                                            picojson::array& missing, picojson::object& out) {
    picojson::array numbers;
    if (!ListOrAll(in, JsonKey::baseMedia, Numbers(Media(info).baseMedia), numbers)) {
        return PIOErr::BadArguments;
    }
    const bool strict = Media(info).strictRequests;
    const picojson::object cache = info.GetObject(JsonKey::baseMedia);
    for (const picojson::value& number : numbers) {
        // This has to come before InRange and NumberKey, which read the value as a double.
        if (!IsFiniteNumber(number)) return PIOErr::BadArguments;
        if (strict && !InRange(number, 0, kLastBaseMedium)) return PIOErr::BadArguments;
        const auto found = cache.find(NumberKey(number));
        // A stored entry that is not an object counts as missing, so it is read again instead of
        // being handed out.
        if (found != cache.end() && found->second.is<picojson::object>()) {
            out[found->first] = found->second;
        } else {
            // The number is passed on as it was asked; GatherDefaultMediaInfo reduces it to the
            // same low byte that formed the key here.
            missing.push_back(number);
        }
    }
    return PIOErr::OK;
}

// Serves what it can from the store, reads only the rest from the printer, then stores the
// combined answer. Both halves write into the same out, so the caller gets one object whichever
// way an entry came.
PIOErr VerrinSequence::GetDefaultMediaInfoCache(Io& io, PrinterInfo& info, Spec& spec,
                                                const Params& in, picojson::object& out) {
    picojson::array missing;
    PIOErr rc = CollectBaseMediaInfo(info, in, missing, out);
    if (rc != PIOErr::OK) {
        ZLOG("GetDefaultMediaInfoCache error: ", rc);
        return rc;
    }
    // With every medium found there is neither printer I/O nor a write to the store.
    if (missing.empty()) return PIOErr::OK;
    picojson::object request;
    request[JsonKey::baseMedia] = picojson::value(std::move(missing));
    rc = GatherDefaultMediaInfo(io, info, spec, request, out);
    if (rc != PIOErr::OK) {
        ZLOG("GatherDefaultMediaInfo error: ", rc);
        return rc;
    }
    // Reached only when all missing media were read; a failure part way returns above and stores
    // nothing.
    info.SetValue(JsonKey::baseMedia, out);
    return PIOErr::OK;
}

// Missing media are dropped without an error: the result is still OK, and the caller must look in
// out to see which ones are there.
PIOErr VerrinSequence::GetDefaultMediaInfoFromCache(const PrinterInfo& info, const Params& in,
                                                    picojson::object& out) {
    picojson::array missing;
    return CollectBaseMediaInfo(info, in, missing, out);
}

// Asks the printer for one medium per exchange and adds each decoded answer to out. It takes an
// array only, not the text "all", and stops at the first failure, leaving earlier media in out.
PIOErr VerrinSequence::GatherDefaultMediaInfo(Io& io, const PrinterInfo& info, Spec& spec,
                                              const Params& in, picojson::object& out) {
    const auto found = in.find(JsonKey::baseMedia);
    if (found == in.end() || !found->second.is<picojson::array>()) return PIOErr::BadArguments;
    const picojson::array& numbers = found->second.get<picojson::array>();
    if (!AllFiniteNumbers(numbers)) return PIOErr::BadArguments;
    const MediaTables& tables = Media(info);
    if (tables.strictRequests && !AllInRange(numbers, 0, kLastBaseMedium)) {
        return PIOErr::BadArguments;
    }
    if (numbers.empty()) return PIOErr::OK;
    // The media tables hold a pointer to the Spec member that builds the command, so the table
    // decides which command is sent. The one pack serves all numbers; only its M2 byte changes.
    auto pack = (spec.*tables.defaultsCommand)();
    const ExchangeTexts texts = ParseFailureTexts(GetFamily().GetMediaReadRules().defaults);
    for (const picojson::value& number : numbers) {
        const unsigned char asked = TruncatedLowByte(number.get<double>());
        pack.GetRequest().SetObj<unsigned char>(Byte(FieldName::kM2, 0), asked);
        EscpCommand reply;
        const PIOErr rc = ExchangeMatched(io, pack, SEQUENCE_SITE, reply, texts);
        if (rc != PIOErr::OK) return rc;
        const ESCP::ReplyDefine& answer = *pack.GetMatchedReply();
        const unsigned char answered = answer.GetObj<unsigned char>(Byte(FieldName::kM2, 0));
        // Another medium's defaults must not be kept as the asked one's.
        if (answered != asked) {
            ZLOG("error base media number. send: ", int(asked), " result: ", int(answered));
            return PIOErr::PrinterReply;
        }
        picojson::object media;
        media["BaseMedia"] = picojson::value(static_cast<double>(answered));
        const auto record =
            answer.GetObj<std::vector<unsigned char>>(Field(FieldName::kReplyField, 0));
        const MediaItem* absent =
            ReadMediaItems(tables.defaults, MediaInfoParser().Parse(record.data(), record.size()),
                           media, tables.numbered);
        // A null result means every item was read, and only then is media put into out.
        if (absent) {
            if (absent->missing) ZLOG(absent->missing);
            return PIOErr::PrinterReply;
        }
        // This key has the same form as NumberKey's, so 5 is kept as "5" and a later lookup finds
        // it. A number given twice is read twice and the later answer replaces the earlier.
        out[std::to_string(asked)] = picojson::value(std::move(media));
    }
    return PIOErr::OK;
}

}  // namespace PrinterLib
