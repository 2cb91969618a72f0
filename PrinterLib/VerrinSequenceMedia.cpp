// Media information: the change list, the banks read in full, the media
// cache and the media-ID store.
#include <boost/thread/locks.hpp>

#include <string>
#include <vector>

#include "PrinterLib/MediaInfoParser.h"
#include "PrinterLib/MediaItem.h"
#include "PrinterLib/MediaTables.h"
#include "PrinterLib/SequenceExchange.h"
#include "PrinterLib/TruncatedNumber.h"
#include "PrinterLib/VerrinSequence.h"
#include "messaging/JsonHelpers.h"
#include "messaging/JsonKeyConstants.h"
#include "support/Base64.h"
#include "support/DateTime.h"
#include "support/Logger.h"
#include "support/MediaIDStorageWriter.h"

namespace PrinterLib {

namespace {

using Byte = ESCP::EscpValueElementBase<unsigned char>;
using Field = ESCP::EscpArray;

// The banks whose change byte differs between the stored and the new list.
// Nothing stored yet: every bank. A bank the printer's list does not reach
// is not read; one the stored list does not reach (or holds no number for)
// is.
picojson::array ChangedBanks(const picojson::array& stored, const picojson::array& fresh,
                             int bankCount) {
    // Banks count from 1 and list positions from 0. With stored 3, 5 and fresh 3, 6 and three
    // banks, only bank 2 is returned: bank 1 is equal and bank 3 lies beyond the fresh list. With
    // nothing stored, the result is 1, 2, 3.
    picojson::array banks;
    for (int bank = 1; bank <= bankCount; ++bank) {
        const std::size_t at = static_cast<std::size_t>(bank - 1);
        bool changed = stored.empty();
        if (!changed && at < fresh.size()) {
            // The order of the tests matters: the size is checked before indexing, and the type
            // before get, which fails on a value that is not a number.
            changed = at >= stored.size() || !stored[at].is<double>() ||
                      static_cast<int>(stored[at].get<double>()) !=
                          static_cast<int>(fresh[at].get<double>());
        }
        if (changed) banks.emplace_back(static_cast<double>(bank));
    }
    return banks;
}

// Bank media objects into the media-ID store (element n is bank n) and into
// a copy of the cache, which replaces the stored one.
void StoreBanks(PrinterInfo& info, int bankCount, const picojson::object& gathered,
                picojson::array&& changes, const std::string& date) {
    MediaIDStorageWriter ids(info.GetKey(), bankCount);
    std::vector<std::uint32_t>& list = ids.GetMediaIDs();
    // Starting from the existing cache keeps the entries of banks that were not read this time.
    picojson::object cache = info.GetObject(JsonKey::mediaParam);
    for (const auto& [key, media] : gathered) {
        // The keys must be decimal bank numbers, as GatherChangedMediaInfo writes them; std::stoul
        // throws on text that does not start with a number.
        const std::size_t bank = std::stoul(key);
        // For an absent key picojson gives a null value, which fails the number test below, so the
        // bank keeps the ID already in the list.
        const picojson::value& id = media.get("MediaID");
        if (bank < list.size() && id.is<double>()) {
            list[bank] = static_cast<std::uint32_t>(id.get<double>());
        }
        cache[key] = media;
    }
    info.SetValue(JsonKey::mediaParam, std::move(cache));
    // The next call compares the printer's list with this one, so it may be stored only once the
    // changed banks have been read.
    info.SetValue(JsonKey::media_changed_info, std::move(changes));
    info.SetValue(JsonKey::mediaUpdateDate, std::string(date));
    ids.Save();
}

// A reply for another bank than the one asked is not this bank's data.
bool IsAskedBank(unsigned char asked, unsigned char answered, LogSite site) {
    if (asked == answered) return true;
    zelko::Logger::GetInstance().Write(
        site.name, site.line,
        MakeString("error bank number. send: ", int(asked), " result: ", int(answered)));
    return false;
}

}  // namespace

// The shared pointer keeps the status alive for the whole call, even if info receives another one
// meanwhile.
PIOErr VerrinSequence::GatherMediaInfo(Io& io, PrinterInfo& info, Spec& spec, const Params&,
                                       picojson::object& out) {
    const boost::shared_ptr<const StatusReply> status = info.GetStatusReply();
    return GatherMediaInfo(io, status.get(), info, spec, out);
}

// Reads the change list, works out which banks differ, reads those and stores everything together.
// Any failure returns before StoreBanks, so the old change list remains and the same banks are
// found changed on the next call.
PIOErr VerrinSequence::GatherMediaInfo(Io& io, const StatusReply*, PrinterInfo& info, Spec& spec,
                                       picojson::object& out) {
    auto pack = spec.MediaInfo();
    EscpCommand reply;
    const ExchangeTexts texts =
        ParseFailureTexts(GetFamily().GetMediaReadRules().mediaList, "ex08011B5D error ");
    PIOErr rc = ExchangeMatched(io, pack, SEQUENCE_SITE, reply, texts);
    if (rc != PIOErr::OK) return rc;
    const auto bytes = pack.GetMatchedReply()->GetObj<std::vector<unsigned char>>(
        Field(FieldName::kMediaReplyField, 0));
    if (bytes.empty()) {
        ZLOG("convert ASCII to binary error");
        return PIOErr::PrinterReply;
    }
    if (bytes.size() < MediaListMinimum()) {
        ZLOG("media list too short: ", static_cast<int>(bytes.size()));
        return PIOErr::PrinterReply;
    }
    picojson::array changes;
    // picojson holds numbers as double; ChangedBanks casts them back to int before comparing.
    for (unsigned char b : bytes) changes.emplace_back(static_cast<double>(b));

    const picojson::array banks =
        ChangedBanks(info.GetArray(JsonKey::media_changed_info), changes, GetFamily().BankCount());
    // No change is a success that leaves out untouched, so callers can tell it from an update by
    // the missing "media" key.
    if (banks.empty()) return PIOErr::OK;

    picojson::object gathered;
    rc = GatherChangedMediaInfo(io, spec, banks, gathered);
    if (rc != PIOErr::OK) {
        ZLOG("GetChangedMediaInfo error: ", rc);
        return rc;
    }
    // Taken once so that the stored update date and the "utc" value handed out are identical.
    const std::string date = DateTime::NowWithMilliseconds().ToString();
    // This moves changes away, which is possible because banks has already been worked out from
    // it.
    StoreBanks(info, GetFamily().BankCount(), gathered, std::move(changes), date);
    out["media"] = picojson::value(banks);
    out["utc"] = picojson::value(date);
    return PIOErr::OK;
}

// Reads two replies per bank, the parameters and then the backup data, and merges them into one
// object. On failure out may already hold earlier banks, so a caller must discard it unless the
// result is OK, as GatherMediaInfo does.
PIOErr VerrinSequence::GatherChangedMediaInfo(Io& io, Spec& spec, const picojson::array& banks,
                                              picojson::object& out) {
    // Checked before anything is sent, since the loop calls get<double> on each value and narrows
    // it to a byte.
    if (!AllFiniteNumbers(banks)) return PIOErr::BadArguments;
    if (banks.empty()) return PIOErr::OK;
    const MediaTables* read = nullptr;
    const PIOErr chosen = BankReadTables(io, read);
    if (chosen != PIOErr::OK) return chosen;
    const MediaTables& tables = *read;
    // Both packs serve all banks; only the bank byte in the request is replaced on each pass.
    auto parameters = spec.ReadMediaParameter();
    auto backup = spec.ReadMediaBackupData();
    const MediaReadRules& logs = GetFamily().GetMediaReadRules();
    const ExchangeTexts parameterTexts = ParseFailureTexts(logs.bankParameters);
    const ExchangeTexts backupTexts = ParseFailureTexts(logs.bankBackup);
    for (const picojson::value& value : banks) {
        const unsigned char bank = TruncatedLowByte(value.get<double>());
        EscpCommand reply;
        parameters.GetRequest().SetObj<unsigned char>(Byte(FieldName::kM2, 0), bank);
        PIOErr rc = ExchangeMatched(io, parameters, SEQUENCE_SITE, reply, parameterTexts);
        if (rc != PIOErr::OK) return rc;
        const ESCP::ReplyDefine& answer = *parameters.GetMatchedReply();
        if (!IsAskedBank(bank, answer.GetObj<unsigned char>(Byte(FieldName::kMm2, 0)),
                         SEQUENCE_SITE)) {
            return PIOErr::PrinterReply;
        }
        const auto record =
            answer.GetObj<std::vector<unsigned char>>(Field(FieldName::kMediaReplyField, 0));
        picojson::object media;
        // Null means that the needed items were read into media. Otherwise the result points to
        // the item that stopped the reading, and its log text is optional.
        const MediaItem* missing =
            ReadMediaItems(tables.bank, MediaInfoParser().Parse(record.data(), record.size()),
                           media, tables.numbered);
        if (missing) {
            if (missing->missing) ZLOG(missing->missing);
            return PIOErr::PrinterReply;
        }

        backup.GetRequest().SetObj<unsigned char>(Byte(FieldName::kM2, 0), bank);
        rc = ExchangeMatched(io, backup, SEQUENCE_SITE, reply, backupTexts);
        if (rc != PIOErr::OK) return rc;
        const ESCP::ReplyDefine& data = *backup.GetMatchedReply();
        if (!IsAskedBank(bank, data.GetObj<unsigned char>(Byte(FieldName::kMm2, 0)),
                         SEQUENCE_SITE)) {
            return PIOErr::PrinterReply;
        }
        const auto table =
            data.GetObj<std::vector<unsigned char>>(Field(FieldName::kMediaReplyField, 0));
        // A bank is accepted only with its table, so an empty one ends the whole read instead of
        // leaving an incomplete entry.
        if (table.empty()) return PIOErr::PrinterReply;
        media["MediaTable"] = picojson::value(Base64Encode(table, 0, nullptr, true));
        media["No"] = picojson::value(static_cast<double>(bank));
        // The decimal key, such as "2" for bank 2, is what StoreBanks parses and GetBankMediaParam
        // looks up, so the three must change together. A bank listed twice keeps the later
        // reading.
        out[std::to_string(bank)] = picojson::value(std::move(media));
    }
    return PIOErr::OK;
}

const MediaTables& VerrinSequence::Media(const PrinterInfo& info) const {
    return family_.Media(info.GetModelName().ToUtf8());
}

// Sets tables only when it returns OK. Families that choose by device ID cost an extra query to
// the printer; the others are answered without using io.
PIOErr VerrinSequence::BankReadTables(Io& io, const MediaTables*& tables) {
    if (!family_.GetMediaReadRules().bankTablesByDeviceId) {
        tables = &family_.Media(std::string());
        return PIOErr::OK;
    }
    zelko::String description;
    const PIOErr rc = io.GetDeviceIDString(description);
    if (rc != PIOErr::OK) {
        zelko::Logger::GetInstance().Write("GatherChangedMediaInfo", __LINE__,
                                           MakeString("GetDeviceIDString error: ", rc));
        return rc;
    }
    // The lookup receives the full device ID string here, whereas Media passes it the model name.
    tables = &family_.Media(description.ToUtf8());
    return PIOErr::OK;
}

// A family whose list covers every bank needs one byte per bank, so with three banks a two-byte
// list is refused. For the others the minimum is 1, which the earlier check for an empty list
// already ensures.
std::size_t VerrinSequence::MediaListMinimum() const {
    if (!family_.GetMediaReadRules().listHoldsEveryBank) return 1;
    return static_cast<std::size_t>(family_.BankCount());
}

// Gathering must come first because it updates the cache that is read next. The comparison also
// runs when no bank changed, since the current bank may differ from the one behind the old status.
// The flag is only ever set to true, so a caller can collect several changes in it.
void VerrinSequence::RefreshMediaInfo(Io& io, StatusReply& reply, const StatusReply& old,
                                      PrinterInfo& info, Spec& spec, picojson::object& out,
                                      bool& changed) {
    if (GatherMediaInfo(io, &reply, info, spec, out) != PIOErr::OK) return;
    picojson::value media = GetBankMediaParam(info, reply.GetCurrentBank());
    // A value that is not an object means that the cache has no entry for the current bank, and
    // the reply then keeps its own parameters.
    if (!media.is<picojson::object>() || JsonValueEquals(media, old.GetMechaParam())) return;
    reply.SetMechaParam(media);
    changed = true;
}

// Gives a null value when there is no cache, when it is not an object or when the bank is not in
// it.
picojson::value GetBankMediaParam(const PrinterInfo& info, int bank) {
    // The store is used by reference, so the lock must last until the result has been copied out.
    // The caller must not already hold this mutex exclusively, or the call would block on itself.
    boost::shared_lock<boost::shared_mutex> lock(info.StoreLock());
    const picojson::object& store = info.Store();
    const auto cache = store.find(JsonKey::mediaParam);
    if (cache == store.end() || !cache->second.is<picojson::object>()) return picojson::value();
    const picojson::object& banks = cache->second.get<picojson::object>();
    const auto found = banks.find(std::to_string(bank));
    return found == banks.end() ? picojson::value() : found->second;
}

}  // namespace PrinterLib
