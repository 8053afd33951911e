// The regions told to the page: which variables decide each, and which names give a tag.
#include <gtest/gtest.h>

#include <map>

#include "app/regional_locale.hpp"
#include "core/json/debug_text.hpp"

namespace velk::app {
namespace regional_locale_test {

TEST(RegionalLocale, ReadsThePosixNameAsATag) {
  const std::pair<std::string_view, std::optional<std::string>> cases[] = {
      {"de_DE.UTF-8", "de-DE"},
      {"en_GB.utf8", "en-GB"},
      {"fr_FR@euro", "fr-FR"},
      {"de_AT.ISO-8859-15@euro", "de-AT"},
      {"ja", "ja"},
      {"es_419.UTF-8", "es-419"},
      {"ast_ES", "ast-ES"},
      {"PT_br", "pt-BR"},
      {"C", std::nullopt},
      {"C.UTF-8", std::nullopt},
      {"POSIX", std::nullopt},
      {"", std::nullopt},
      {"d", std::nullopt},
      {"de_", std::nullopt},
      {"de_DEU", std::nullopt},
      {"de-DE", std::nullopt},
      {"de_D1", std::nullopt},
      {"de_DE\"><script>", std::nullopt},
      {"/usr/share/locale", std::nullopt},
  };
  for (const auto& [name, tag] : cases) EXPECT_EQ(locale_tag_of(name), tag) << name;
}

TEST(RegionalLocale, EachKindIsDecidedByItsOwnVariables) {
  struct Case {
    std::map<std::string, std::string> env;
    RegionalLocales locales;
  };
  const std::optional<std::string> none;
  const Case cases[] = {
      {{{"LANG", "en_GB.UTF-8"}}, {"en-GB", "en-GB", "en-GB"}},
      // English dates and German numbers: the time format never decides the numbers, nor the reverse
      {{{"LANG", "de_DE.UTF-8"}, {"LC_TIME", "en_GB.UTF-8"}}, {"de-DE", "de-DE", "en-GB"}},
      {{{"LANG", "en_US.UTF-8"}, {"LC_NUMERIC", "de_DE.UTF-8"}}, {"de-DE", "en-US", "en-US"}},
      {{{"LC_MONETARY", "fr_FR.UTF-8"}, {"LC_TIME", "de_DE.UTF-8"}}, {none, "fr-FR", "de-DE"}},
      {{{"LC_NUMERIC", "it_IT.UTF-8"}, {"LC_MONETARY", "fr_FR.UTF-8"}, {"LC_TIME", "en_IN"}, {"LANG", "pl_PL"}},
       {"it-IT", "fr-FR", "en-IN"}},
      {{{"LC_ALL", "pl_PL.UTF-8"}, {"LC_NUMERIC", "it_IT.UTF-8"}, {"LC_TIME", "en_US"}, {"LANG", "en_US"}},
       {"pl-PL", "pl-PL", "pl-PL"}},
      {{{"LC_ALL", ""}, {"LC_TIME", ""}, {"LANG", "ja_JP.UTF-8"}}, {"ja-JP", "ja-JP", "ja-JP"}},  // empty is unset
      {{{"LC_ALL", "C"}, {"LANG", "de_DE.UTF-8"}}, {none, none, none}},  // C overrides the rest
      {{{"LC_NUMERIC", "C"}, {"LANG", "de_DE.UTF-8"}}, {none, "de-DE", "de-DE"}},
      {{{"LANG", "C.UTF-8"}, {"LC_TIME", "en_AU.UTF-8"}}, {none, none, "en-AU"}},
      {{}, {none, none, none}},
  };
  for (const Case& c : cases) {
    const auto locales = regional_locales([&](const char* name) -> const char* {
      const auto found = c.env.find(name);
      return found == c.env.end() ? nullptr : found->second.c_str();
    });
    EXPECT_EQ(locales, c.locales) << json::debug_text(locales);
  }
}

}  // namespace regional_locale_test
}  // namespace velk::app
