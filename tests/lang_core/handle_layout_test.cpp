// White-box: the value handles are one pointer each, so passing them by value is cheap.

#include "lang/core/expression.h"
#include "lang/core/symbols.h"
#include "lang/core/type.h"

#include <gtest/gtest.h>

using namespace VELK;

TEST(HandleLayout, EveryHandleIsOnePointer)
{
    EXPECT_EQ(sizeof(void*), sizeof(expression_t));
    EXPECT_EQ(sizeof(void*), sizeof(type_t));
    EXPECT_EQ(sizeof(void*), sizeof(symbol_t));
    EXPECT_EQ(sizeof(void*), sizeof(frame_t));
}
