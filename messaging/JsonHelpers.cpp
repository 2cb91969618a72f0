/*
 * Parses, masks, compares and shortens JSON and text, and looks up model names in fixed tables.
 * Text becomes a value only through ParseJson, which drives picojson with a context of its own;
 * masking a text parses it, walks the value and writes it out again. Comparison recurses between
 * JsonValueEquals and the array and object helpers, one call per nesting level. The functions keep
 * no state between calls except constant tables built on first use.
 */
#include "messaging/JsonHelpers.h"

#include <cmath>
#include <exception>
#include <map>
#include <set>

#include "support/MakerName.h"

namespace {

// picojson's own parse context bounds nested arrays only and lets every
// number through to a value constructor that throws for infinity; this one
// bounds arrays and objects together and refuses numbers out of range.
class BoundedParseContext {
public:
    // *refused is set when a number was out of range: picojson's parser
    // ignores what set_number returns and goes on.
    BoundedParseContext(picojson::value* out, std::size_t depthLeft, bool* refused)
        : out_(out), depthLeft_(depthLeft), refused_(refused) {}
    BoundedParseContext(const BoundedParseContext&) = delete;
    BoundedParseContext& operator=(const BoundedParseContext&) = delete;

    bool set_null() {
        *out_ = picojson::value();
        return true;
    }
    bool set_bool(bool b) {
        *out_ = picojson::value(b);
        return true;
    }
#ifdef PICOJSON_USE_INT64
    bool set_int64(int64_t i) {
        *out_ = picojson::value(i);
        return true;
    }
#endif
    bool set_number(double f) {
        if (!std::isfinite(f)) {
            *refused_ = true;
            return false;
        }
        *out_ = picojson::value(f);
        return true;
    }
    // The string is created empty inside *out_ and then filled in place, so no copy is made.
    template <typename Iter>
    bool parse_string(picojson::input<Iter>& in) {
        *out_ = picojson::value(picojson::string_type, false);
        return picojson::_parse_string(out_->get<std::string>(), in);
    }
    bool parse_array_start() {
        // The outermost value starts with kMaxJsonDepth levels and each nesting passes on one
        // less. With 100, the hundredth nested array still opens with 1 left, and the next finds 0
        // and is refused. This check also keeps the subtraction in the item functions from
        // wrapping.
        if (depthLeft_ == 0) return false;
        *out_ = picojson::value(picojson::array_type, false);
        return true;
    }
    template <typename Iter>
    bool parse_array_item(picojson::input<Iter>& in, std::size_t) {
        picojson::array& array = out_->get<picojson::array>();
        array.push_back(picojson::value());
        // The pointer into the array stays valid because the next push_back, which may move the
        // elements, comes only after this item is parsed.
        BoundedParseContext item(&array.back(), depthLeft_ - 1, refused_);
        return picojson::_parse(item, in);
    }
    bool parse_array_stop(std::size_t) { return true; }
    bool parse_object_start() {
        if (depthLeft_ == 0) return false;
        *out_ = picojson::value(picojson::object_type, false);
        return true;
    }
    template <typename Iter>
    bool parse_object_item(picojson::input<Iter>& in, const std::string& key) {
        picojson::object& object = out_->get<picojson::object>();
        // A repeated key finds the member already there and parses over it, so the last value
        // wins.
        BoundedParseContext member(&object[key], depthLeft_ - 1, refused_);
        return picojson::_parse(member, in);
    }
    bool parse_object_stop() { return true; }

private:
    // Not owned: the caller's root value, or a slot inside it for a nested context.
    picojson::value* out_;
    std::size_t depthLeft_;
    // Shared by the nested contexts, so a number refused at any depth is seen by ParseJson.
    bool* refused_;
};

constexpr const char* kPasswordKey = "password";
constexpr const char* kPasswordMask = "******";

// Folds ASCII letters by hand, so the locale plays no part. The whole key must match: "PassWord"
// does, "passwords" does not.
bool IsPasswordKey(const std::string& key) {
    std::string lower = key;
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lower == kPasswordKey;
}

// Depth is bounded by the parser's nesting limit.
void Mask(picojson::value& value) {
    if (value.is<picojson::object>()) {
        for (auto& member : value.get<picojson::object>()) {
            if (IsPasswordKey(member.first)) {
                // Replaces the value whatever its type, so an object or array under such a key
                // disappears whole.
                member.second = picojson::value(kPasswordMask);
            } else {
                Mask(member.second);
            }
        }
    } else if (value.is<picojson::array>()) {
        for (auto& element : value.get<picojson::array>()) Mask(element);
    }
}

// Rounded to tenths. Values whose tenths leave the double range compare
// as they are, so huge numbers are never all "equal".
bool NumbersEqual(double a, double b) {
    // Compares rounded tenths, not distance: 1.16 and 1.24 both give 12 and are equal, while 1.24
    // and 1.26 give 12 and 13 and are not.
    const double ra = std::round(a * 10);
    const double rb = std::round(b * 10);
    if (std::isfinite(ra) && std::isfinite(rb)) return ra == rb;
    return a == b;
}

bool ArraysEqual(const picojson::array& a, const picojson::array& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!JsonValueEquals(a[i], b[i])) return false;
    }
    return true;
}

bool ObjectsEqual(const picojson::object& a, const picojson::object& b) {
    // Keys are unique within an object, so with equal sizes it is enough to look up the members of
    // a in b.
    if (a.size() != b.size()) return false;
    for (const auto& member : a) {
        const auto it = b.find(member.first);
        if (it == b.end() || !JsonValueEquals(member.second, it->second)) return false;
    }
    return true;
}

// Length of the UTF-8 sequence that `lead` starts; 1 for a byte that
// starts none.
std::size_t SequenceLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    if ((lead & 0xFC) == 0xF8) return 5;
    if ((lead & 0xFE) == 0xFC) return 6;
    // Continuation bytes, 0xFE and 0xFF end here. The result must never be 0, or the loop in
    // TruncateUtf8 would not advance.
    return 1;
}

}  // namespace

bool ParseJson(const std::string& text, picojson::value& out) {
    try {
        std::string error;
        bool refused = false;
        BoundedParseContext context(&out, kMaxJsonDepth, &refused);
        picojson::_parse(context, text.begin(), text.end(), &error);
        // Both are needed: syntax errors and excessive depth arrive in error, while a number out
        // of range shows only in refused.
        return error.empty() && !refused;
    } catch (...) {
        return false;  // out of memory for a huge text
    }
}

std::string MaskPasswords(const std::string& text) {
    // The bounded parser: a refused number or nesting too deep (objects
    // count as well as arrays) leaves the text as it is, never a crash.
    picojson::value value;
    if (!ParseJson(text, value)) return text;
    Mask(value);
    // Written from the parsed value, so the spacing of the input and anything after its first JSON
    // value are gone.
    return value.serialize();
}

void MaskPasswords(picojson::value& value) { Mask(value); }

// The type of a picks the branch and b must have the same type; nothing is converted, so the
// string "1" never equals the number 1.
bool JsonValueEquals(const picojson::value& a, const picojson::value& b) {
    if (a.is<picojson::null>()) return b.is<picojson::null>();
    if (a.is<bool>()) return b.is<bool>() && a.get<bool>() == b.get<bool>();
    if (a.is<double>()) return b.is<double>() && NumbersEqual(a.get<double>(), b.get<double>());
    if (a.is<std::string>()) {
        return b.is<std::string>() && a.get<std::string>() == b.get<std::string>();
    }
    if (a.is<picojson::array>()) {
        return b.is<picojson::array>() &&
               ArraysEqual(a.get<picojson::array>(), b.get<picojson::array>());
    }
    if (a.is<picojson::object>()) {
        return b.is<picojson::object>() &&
               ObjectsEqual(a.get<picojson::object>(), b.get<picojson::object>());
    }
    return false;
}

// False and 0 count as values, not as empty.
bool JsonValueIsEmpty(const picojson::value& value) {
    if (value.is<picojson::null>()) return true;
    if (value.is<std::string>()) return value.get<std::string>().empty();
    if (value.is<picojson::array>()) return value.get<picojson::array>().empty();
    if (value.is<picojson::object>()) return value.get<picojson::object>().empty();
    return false;
}

std::string TruncateUtf8(const std::string& text, unsigned limit, const std::string& suffix) {
    if (limit >= text.size()) return text;
    // Without the test the unsigned subtraction would wrap for a suffix longer than the limit.
    // With a limit of 8 and the suffix "...", 5 bytes remain for the text.
    const std::size_t bound = limit > suffix.size() ? limit - suffix.size() : 0;
    std::size_t end = 0;
    while (end < text.size() && text[end] != '\0') {
        const std::size_t next = end + SequenceLength(static_cast<unsigned char>(text[end]));
        // Stops before a character that would not fit whole: with a bound of 5 and three-byte
        // characters, end stays at 3. As bound is below text.size() here, a sequence cut off at
        // the end of the text is not overrun either.
        if (next > bound) break;
        end = next;
    }
    return text.substr(0, end) + suffix;
}

std::string GetReferenceModelName(const std::string& model) {
    static const std::map<std::string, std::string> references = {
        {"VT-W93400L Series", "VT-W93400 Series"},
        {"VT-W52800L Series", "VT-W52800 Series"},
        {"VT-M6100 Series", "VT-M4700 Series"},
        {"VT-N6600L Series", "VT-N6600 Series"},
        {"VT-M2900 Series", "VT-M1700 Series"},
        {"QM-4600U", "QM-4600"},
        {"QM-64000T", "QM-64000"},
    };
    // The whole name must match, case included. No result in the table is itself a key, so looking
    // a result up again changes nothing.
    const auto it = references.find(model);
    return it == references.end() ? model : it->second;
}

std::string StripMakerPrefix(const std::string& model) {
    const std::string& prefix = MakerPrefix();
    // compare takes at most the characters model has, so a name shorter than the prefix simply
    // differs and comes back unchanged.
    return model.compare(0, prefix.size(), prefix) == 0 ? model.substr(prefix.size()) : model;
}

bool IsListedModel(const std::string& model) {
    static const std::set<std::string> listed = {
        "VT-M6100 Series",   "VT-M4700 Series",   "VT-M7400D Series",  "VT-J5200D Series",
        "VT-M3900 Series",   "VT-J4900 Series",   "VT-M3900D Series",  "VT-J4900D Series",
        "VT-J7900D Series",  "VT-M7400DL Series", "VT-J5200DL Series", "VT-J7900DM Series",
        "VT-M7400DM Series", "VT-J5200DM Series", "VT-M9600 Series",   "VT-M36500 Series",
        "VT-M2900 Series",   "VT-M1700 Series",
    };
    // Needs the exact name, with its " Series" ending: "VT-M6100" alone is not found.
    return listed.count(model) != 0;
}
