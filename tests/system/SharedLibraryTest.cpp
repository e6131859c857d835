#include "system/SharedLibrary.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(SharedLibrary, ALibraryThatIsNotInstalledOffersNothing)
{
    const SharedLibrary missing("libdawnfetch-not-installed.so.0");
    EXPECT_FALSE(missing.Loaded());
    decltype(&std::strlen) length = &std::strlen;
    EXPECT_FALSE(missing.Find("strlen", length));
    EXPECT_EQ(length, nullptr);
}

TEST(SharedLibrary, AFunctionIsFoundByItsName)
{
    const SharedLibrary c("libc.so.6");
    ASSERT_TRUE(c.Loaded());
    decltype(&std::strlen) length = nullptr;
    ASSERT_TRUE(c.Find("strlen", length));
    EXPECT_EQ(length("dawn"), 4u);
    decltype(&std::strlen) none = &std::strlen;
    EXPECT_FALSE(c.Find("dawnfetch_no_such_function", none));
    EXPECT_EQ(none, nullptr);
}
