// The region told to the page: which variable decides, and which names give a tag.
#include <gtest/gtest.h>

#include <map>

#include "app/regional_locale.hpp"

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

TEST(RegionalLocale, TheFirstSetVariableDecides) {
  struct Case {
    std::map<std::string, std::string> env;
    std::optional<std::string> tag;
  };
  const Case cases[] = {
      {{{"LANG", "en_GB.UTF-8"}}, "en-GB"},
      {{{"LANG", "en_US.UTF-8"}, {"LC_TIME", "de_DE.UTF-8"}}, "de-DE"},
      {{{"LC_MONETARY", "fr_FR.UTF-8"}, {"LC_TIME", "de_DE.UTF-8"}}, "fr-FR"},
      {{{"LC_NUMERIC", "it_IT.UTF-8"}, {"LC_MONETARY", "fr_FR.UTF-8"}}, "it-IT"},
      {{{"LC_ALL", "pl_PL.UTF-8"}, {"LC_NUMERIC", "it_IT.UTF-8"}, {"LANG", "en_US"}}, "pl-PL"},
      {{{"LC_ALL", ""}, {"LANG", "ja_JP.UTF-8"}}, "ja-JP"},        // an empty variable counts as unset
      {{{"LC_ALL", "C"}, {"LANG", "de_DE.UTF-8"}}, std::nullopt},  // C overrides the rest
      {{{"LANG", "C.UTF-8"}}, std::nullopt},
      {{}, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto tag = regional_locale([&](const char* name) -> const char* {
      const auto found = c.env.find(name);
      return found == c.env.end() ? nullptr : found->second.c_str();
    });
    EXPECT_EQ(tag, c.tag) << (c.tag ? *c.tag : "nothing");
  }
}

}  // namespace regional_locale_test
}  // namespace velk::app
