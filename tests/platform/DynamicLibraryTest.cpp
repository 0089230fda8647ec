// The module lookups by address: the toolkit inside the plug-in registers its
// windows with the handle of the module its own code lives in.
#include "DynamicLibrary.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace platform;

namespace {

int FirstFunctionHere() {
    return 1;
}
int SecondFunctionHere() {
    return 2;
}

} // namespace

TEST(DynamicLibraryTest, ModuleHandleIsTheSameForCodeOfOneModule) {
    void* first = ModuleHandleOf(reinterpret_cast<const void*>(&FirstFunctionHere));
    void* second = ModuleHandleOf(reinterpret_cast<const void*>(&SecondFunctionHere));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_FALSE(ModulePathOf(reinterpret_cast<const void*>(&FirstFunctionHere)).empty());
}

TEST(DynamicLibraryTest, ModuleHandleOfAnotherLibraryDiffers) {
    // strlen lives in the C runtime's own shared library.
    void* here = ModuleHandleOf(reinterpret_cast<const void*>(&FirstFunctionHere));
    void* runtime = ModuleHandleOf(reinterpret_cast<const void*>(&std::strlen));
    ASSERT_NE(runtime, nullptr);
    EXPECT_NE(here, runtime);
}

TEST(DynamicLibraryTest, NoModuleHandleForAnAddressOutsideEveryModule) {
    int onTheStack = 0;
    EXPECT_EQ(ModuleHandleOf(&onTheStack), nullptr);
    EXPECT_EQ(ModuleHandleOf(nullptr), nullptr);
    EXPECT_TRUE(ModulePathOf(&onTheStack).empty());
}
