#pragma once

// The outcome of matching a printer reply against a pack's reply forms.
enum class ReplyResult : int {
    FAILED = -1,        // no reply form matched
    OK = 0,             // the printer accepted or answered the command
    BUSY = 1,           // the printer is busy
    NA = 2,             // the printer refused the command
    NOT_DEFINED = 1000  // the pack expects no reply
};

// "ReplyResult FAILED", "ReplyResult OK", ...; "assert" for any other value.
const char* GetReplyResultText(ReplyResult result);
