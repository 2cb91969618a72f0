#include "support/PrinterKey.h"

#include "support/Logger.h"

namespace {
constexpr std::size_t kMaxKeyBytes = 128;
}

bool IsSafePrinterKey(const zelko::String& key, const char* caller) {
    const std::wstring& text = key.Text();
    if (text.empty()) return false;  // no key at all
    const bool safe = text != L"." && text != L".." &&
                      text.find_first_of(std::wstring(L"/\\\0", 3)) == std::wstring::npos &&
                      Narrow(text, "?").size() <= kMaxKeyBytes;
    if (!safe) {
        zelko::Logger::GetInstance().Write(caller, __LINE__,
                                           MakeString("refused printer key: ", key));
    }
    return safe;
}
