/*
 * Maps each reply outcome to a string literal, which lives as long as the program, so callers may
 * keep the pointer and must not free it.
 */
#include "escp/ReplyResult.h"

const char* GetReplyResultText(ReplyResult result) {
    switch (result) {
        case ReplyResult::FAILED:
            return "ReplyResult FAILED";
        case ReplyResult::OK:
            return "ReplyResult OK";
        case ReplyResult::BUSY:
            return "ReplyResult BUSY";
        case ReplyResult::NA:
            return "ReplyResult NA";
        case ReplyResult::NOT_DEFINED:
            return "ReplyResult NOT_DEFINED";
    }
    return "assert";
}
