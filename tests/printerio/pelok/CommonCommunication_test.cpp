/*
 * Checks that a plain CommonCommunication handle opens nothing, answers its exchange calls with
 * PIF_ERR_NOT_OPEN, and leaves the caller's size at 16 through GetStatus and Close.
 */
#include "printerio/pelok/CommonCommunication.h"

#include <gtest/gtest.h>

namespace {

TEST(CommonCommunicationTest, BaseOffersNothing) {
    CommonCommunication handle;
    _tagPIF_PRINTER_ record;
    PelokSendRecord send;
    std::int32_t size = 16;
    char buffer[16];
    EXPECT_EQ(nullptr, handle.Open(&record));
    EXPECT_EQ(PIF_ERR_NOT_OPEN, handle.Send(&send));
    EXPECT_EQ(PIF_ERR_NOT_OPEN, handle.GetStatus(&size, buffer));
    EXPECT_EQ(PIF_ERR_NOT_OPEN, handle.Search(nullptr, nullptr));
    handle.Close();
    EXPECT_EQ(16, size);
}

}  // namespace
