/*
 * Builds small XML documents from a printer's JSON values and broadcasts them over UDP. The text
 * functions check the JSON and fill a template; the send functions call them on the caller's
 * thread and hand a finished text to a detached thread. Exceptions are swallowed at both levels,
 * so a failed notice never disturbs the caller.
 */
#include "agent/UDPNotice.h"

#include <boost/format.hpp>
#include <boost/thread/thread.hpp>
#include <sstream>

#include "messaging/JsonKeyConstants.h"
#include "messaging/UDPSender.h"
#include "support/Utility.h"

namespace UDPNotice {

namespace {

const std::string kMediaTemplate = std::string(kXmlDeclaration) +
                                   "<data><serial>%1%</serial><updatedMediaNo>%2%</updatedMediaNo>"
                                   "</data>";
const std::string kBankTemplate = std::string(kXmlDeclaration) +
                                  "<data><serial>%1%</serial><currentBankNo>%2%</currentBankNo>"
                                  "</data>";

// A serial is a printer's text: markup characters in it must not change the
// document.
std::string EscapeXml(const std::string& text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// The default formatting of a stream: six significant digits, 3 as "3".
std::string NumberText(double number) {
    std::ostringstream text;
    // Large values switch to exponent form: 1234567 becomes 1.23457e+06.
    text << number;
    return text.str();
}

std::string Fill(const std::string& form, const std::string& serial, const std::string& value) {
    // Only form is scanned for placeholders, so a percent sign in the serial is inserted as plain
    // text. value goes in unescaped because callers build it from NumberText output and commas,
    // which hold no markup.
    return (boost::format(form) % EscapeXml(serial) % value).str();
}

void Broadcast(const std::string& text) {
    // An exception that left a thread's function would terminate the process, so it must end here.
    try {
        UDPSender::Broadcast(text, kPort);
    } catch (...) {
    }
}

void SendDetached(const std::string& text) {
    try {
        // The lambda captures its own copy of text, since the caller's string may be gone before
        // the thread reads it.
        boost::thread([text] { Broadcast(text); }).detach();
    } catch (...) {
    }
}

}  // namespace

bool MediaText(const std::string& serial, const picojson::object& mediaChanges, std::string& out) {
    const auto it = mediaChanges.find(JsonKey::media);
    if (it == mediaChanges.end() || !it->second.is<picojson::array>()) return false;
    std::string list;
    for (const picojson::value& number : it->second.get<picojson::array>()) {
        if (!number.is<double>()) return false;
        // The numbers 1, 2.5 and 3 give "1,2.5,3"; an empty array gives an empty element and still
        // counts as success.
        if (!list.empty()) list += ',';
        list += NumberText(number.get<double>());
    }
    out = Fill(kMediaTemplate, serial, list);
    return true;
}

bool BankText(const std::string& serial, const picojson::object& bank, std::string& out) {
    const auto it = bank.find(JsonKey::currentBank);
    if (it == bank.end() || !it->second.is<double>()) return false;
    out = Fill(kBankTemplate, serial, NumberText(it->second.get<double>()));
    return true;
}

void SendUpdatedMediaNotice(const std::string& serial, const picojson::object& mediaChanges) {
    try {
        std::string text;
        if (MediaText(serial, mediaChanges, text)) SendDetached(text);
    } catch (...) {
    }
}

void SendCurrentBankNotice(const std::string& serial, const picojson::object& bank) {
    try {
        std::string text;
        if (BankText(serial, bank, text)) SendDetached(text);
    } catch (...) {
    }
}

}  // namespace UDPNotice
