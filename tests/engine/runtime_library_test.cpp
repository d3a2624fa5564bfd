// Libraries loaded at their first use: found and bound once, or a reason that stays the same
// at every later call, never a crash.
#include <gtest/gtest.h>

#include <string>

#include "engine/RuntimeLibrary.h"

using engine::RuntimeLibrary;

TEST(RuntimeLibrary, BindsOnceOrSaysWhyAtEveryCall) {
    RuntimeLibrary math("libm.so.6");
    double (*cosine)(double) = nullptr;
    int binds = 0;
    auto bind = [&](RuntimeLibrary& l) {
        ++binds;
        return l.Find(cosine, "cos");
    };
    std::string why = "stale";
    ASSERT_TRUE(math.Open(bind, why)) << why;
    EXPECT_EQ(why, "");
    ASSERT_NE(cosine, nullptr);
    EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
    EXPECT_TRUE(math.Open(bind, why));
    EXPECT_EQ(binds, 1);

    RuntimeLibrary absent("libvortalux-absent.so.9");
    EXPECT_FALSE(absent.Open(bind, why));
    EXPECT_NE(why.find("libvortalux-absent.so.9"), std::string::npos) << why;
    const std::string first = why;
    EXPECT_FALSE(absent.Open(bind, why));
    EXPECT_EQ(why, first);
    EXPECT_EQ(binds, 1);  // nothing to bind in a library that is not there

    RuntimeLibrary partial("libm.so.6");
    void (*missing)() = nullptr;
    EXPECT_FALSE(partial.Open([&](RuntimeLibrary& l) { return l.Find(cosine, "cos") && l.Find(missing, "no_such_function"); },
                              why));
    EXPECT_NE(why.find("no_such_function"), std::string::npos) << why;
}
