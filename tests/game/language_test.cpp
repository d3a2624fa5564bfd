// The system language as the cross-promotion request names it.
#include <gtest/gtest.h>

#include <cstdlib>

#include "game/Utilities.h"

// The region or script tag decides for Chinese: TW, HK and Hant give "tw", while a bare zh, CN, SG
// and Hans give "zh". Charset and @ suffixes don't matter, and a language outside the supported
// set, such as nl, falls back to "en".
TEST(Language, LocaleNamesMapToTheTwoLetterCodes) {
    const std::pair<const char*, const char*> cases[] = {
        {"zh_TW.UTF-8", "tw"}, {"zh_HK", "tw"},     {"zh-Hant-TW", "tw"}, {"zh_Hant", "tw"},
        {"zh_CN.UTF-8", "zh"}, {"zh", "zh"},        {"zh_SG", "zh"},      {"zh-Hans", "zh"},
        {"ar_EG.UTF-8", "ar"}, {"fr_CA", "fr"},     {"de_DE@euro", "de"}, {"id_ID", "id"},
        {"it_IT", "it"},       {"ja_JP.eucJP", "ja"}, {"ko_KR", "ko"},    {"pt_BR", "pt"},
        {"ru_RU.KOI8-R", "ru"}, {"es_MX", "es"},    {"th_TH", "th"},      {"tr_TR", "tr"},
        {"vi_VN", "vi"},       {"nl_NL", "en"},     {"pl_PL", "en"},      {"en_GB.UTF-8", "en"},
        {"C", "en"},           {"POSIX", "en"},     {"C.UTF-8", "en"},    {"", "en"},
    };
    for (auto [locale, code] : cases) EXPECT_EQ(Utilities::LanguageCode(locale), code) << locale;
}

// Priority runs LANGUAGE, LC_ALL, LC_MESSAGES, LANG. An empty value counts as unset, so {"", "",
// "fr_FR", "it_IT"} gives "fr", and of the list "pt_BR:en" the first entry decides.
TEST(Language, TheFirstLocaleVariableSetDecides) {
    struct Case {
        const char *language, *all, *messages, *lang, *code;
    };
    const Case cases[] = {
        {"pt_BR:en", "de_DE", "fr_FR", "it_IT", "pt"},
        {nullptr, "de_DE.UTF-8", "fr_FR", "it_IT", "de"},
        {"", "", "fr_FR", "it_IT", "fr"},
        {nullptr, nullptr, nullptr, "zh_TW.UTF-8", "tw"},
        {nullptr, nullptr, nullptr, nullptr, "en"},
    };
    const char* names[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
    // Copies are kept because setenv may invalidate the pointer getenv returned; had tells an
    // unset variable from an empty one.
    std::string saved[4];
    bool had[4];
    for (int i = 0; i < 4; ++i) {
        const char* v = std::getenv(names[i]);
        had[i] = v != nullptr;
        saved[i] = v ? v : "";
    }
    for (const auto& c : cases) {
        const char* values[] = {c.language, c.all, c.messages, c.lang};
        for (int i = 0; i < 4; ++i) {
            if (values[i]) setenv(names[i], values[i], 1);
            else unsetenv(names[i]);
        }
        EXPECT_EQ(Utilities::Language(), c.code) << c.code;
    }
    // The environment belongs to the whole process, so it is put back for later tests.
    for (int i = 0; i < 4; ++i) {
        if (had[i]) setenv(names[i], saved[i].c_str(), 1);
        else unsetenv(names[i]);
    }
}
