// Signature Version 4 against AWS's published S3 examples and its test suite, and the encoding of keys
// and queries.
#include "cloud/sigv4.hpp"

#include <gtest/gtest.h>

#include "core/db/temp_folder_testing.hpp"

#include <fstream>

namespace velk::cloud {
namespace sigv4_test {

const Credentials example{"AKIAIOSFODNN7EXAMPLE", "wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY", std::nullopt};
const SigningScope example_scope{"examplebucket.s3.amazonaws.com", "us-east-1", "s3", "20130524T000000Z"};
const std::string empty(empty_payload_hash);

TEST(SigV4, SignsTheWorkedExamplesOfS3) {
  struct Case {
    const char* what;
    RequestToSign request;
    const char* signature;
  };
  const Case cases[] = {
      {"GET with a range",
       {"GET", "/test.txt", {}, {{"range", "bytes=0-9"}, {"x-amz-content-sha256", empty}}, empty},
       "f0e8bdb87c964420e857bd35b5d6ed310bd44f0170aba48dd91039c6036bdb41"},
      {"PUT",
       {"PUT",
        "/test$file.text",
        {},
        {{"date", "Fri, 24 May 2013 00:00:00 GMT"},
         {"x-amz-content-sha256", "44ce7dd67c959e0d3524ffac1771dfbba87d2b6b4b4e99e42034a8b803f8b072"},
         {"x-amz-storage-class", "REDUCED_REDUNDANCY"}},
        "44ce7dd67c959e0d3524ffac1771dfbba87d2b6b4b4e99e42034a8b803f8b072"},
       "98ad721746da40c64f1a55b78f14c238d841ea1380cd77a1b5971af0ece108bd"},
      {"a subresource",
       {"GET", "/", {{"lifecycle", ""}}, {{"x-amz-content-sha256", empty}}, empty},
       "fea454ca298b7da1c68078a5d1bdbfbbe0d65c699e0f91ac7a200a0136783543"},
      {"a listing",
       {"GET", "/", {{"max-keys", "2"}, {"prefix", "J"}}, {{"x-amz-content-sha256", empty}}, empty},
       "34b48302e7b5fa45bde8084f4b7868a86f0a534bc59db6670ed5711ef69dc6f7"},
  };
  for (const Case& c : cases) {
    const SignedRequest signed_request = sign_request(c.request, example, example_scope);
    EXPECT_EQ(signed_request.signature, c.signature) << c.what << "\n" << signed_request.canonical_request;
    EXPECT_EQ(signed_request.headers.back().first, "authorization");
    EXPECT_TRUE(signed_request.headers.back().second.starts_with(
        "AWS4-HMAC-SHA256 Credential=AKIAIOSFODNN7EXAMPLE/20130524/us-east-1/s3/aws4_request, SignedHeaders="));
  }
}

// The requests of AWS's Signature Version 4 test suite (service "service", 20150830T123600Z), with
// the suite's signatures, as botocore's signer also gives them.
struct SuiteCase {
  const char* name;
  RequestToSign request;
  const char* signature;
};

const Credentials suite_credentials{"AKIDEXAMPLE", "wJalrXUtnFEMI/K7MDENG+bPxRfiCYEXAMPLEKEY", std::nullopt};
const SigningScope suite_scope{"example.amazonaws.com", "us-east-1", "service", "20150830T123600Z"};
constexpr const char* unreserved_bytes = "-._~0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
const std::string form_hash = "9095672bbd1f56dfc5b65f3e153adc8731a4a654192329106275f4c7b24d0b6e";

TEST(SigV4, SignsTheRequestsOfTheTestSuite) {
  const std::string u = unreserved_bytes;
  const SuiteCase cases[] = {
      {"get-vanilla", {"GET", "/", {}, {}, empty}, "5fa00fa31553b73ebf1942676e86291e8372ff2a2260956d9b8aae1d763fbf31"},
      {"get-vanilla-empty-query-key",
       {"GET", "/", {{"Param1", "value1"}}, {}, empty},
       "a67d582fa61cc504c4bae71f336f98b97f1ea3c7a6bfe1b6e45aec72011b9aeb"},
      {"get-vanilla-query-order-key-case",
       {"GET", "/", {{"Param2", "value2"}, {"Param1", "value1"}}, {}, empty},
       "b97d918cfa904a5beff61c982a1b6f458b799221646efd99d3219ec94cdf2500"},
      {"get-vanilla-query-unreserved",
       {"GET", "/", {{u, u}}, {}, empty},
       "9c3e54bfcdf0b19771a7f523ee5669cdf59bc7cc0884027167c21bb143a40197"},
      {"get-vanilla-utf8-query",
       {"GET", "/", {{"\xE1\x88\xB4", "bar"}}, {}, empty},
       "2cdec8eed098649ff3a119c94853b13c643bcf08f8b0a1d91e12c9027818dd04"},
      {"get-unreserved",
       {"GET", "/" + u, {}, {}, empty},
       "07ef7494c76fa4850883e2b006601f940f8a34d404d0cfa977f52a65bbf5f24f"},
      {"get-utf8",
       {"GET", "/\xE1\x88\xB4", {}, {}, empty},
       "8318018e0b0f223aa2bbf98705b62bb787dc9c0e678f255a891fd03141be5d85"},
      {"get-space",
       {"GET", "/example space/", {}, {}, empty},
       "652487583200325589f1fba4c7e578f72c47cb61beeca81406b39ddec1366741"},
      {"get-header-value-trim",
       {"GET", "/", {}, {{"my-header1", " value1"}, {"my-header2", " \"a   b   c\""}}, empty},
       "acc3ed3afb60bb290fc8d2dd0098b9911fcaa05412b367055dee359757a9c736"},
      {"get-header-value-order",
       {"GET", "/", {}, {{"my-header1", "value4,value1,value3,value2"}}, empty},
       "08c7e5a9acfcfeb3ab6b2185e75ce8b1deb5e634ec47601a50643f830c755c01"},
      {"post-vanilla",
       {"POST", "/", {}, {}, empty},
       "5da7c1a2acd57cee7505fc6676e4e544621c30862966e37dddb68e92efbe5d6b"},
      {"post-vanilla-query",
       {"POST", "/", {{"Param1", "value1"}}, {}, empty},
       "28038455d6de14eafc1f9222cf5aa6f1a96197d7deb8263271d420d138af7f11"},
      {"post-header-key-sort",
       {"POST", "/", {}, {{"my-header1", "value1"}}, empty},
       "c5410059b04c1ee005303aed430f6e6645f61f4dc9e1461ec8f8916fdf18852c"},
      {"post-header-value-case",
       {"POST", "/", {}, {{"my-header1", "VALUE1"}}, empty},
       "cdbc9802e29d2942e5e10b5bccfdd67c5f22c7c4e8ae67b53629efa58b974b7d"},
      {"post-x-www-form-urlencoded",
       {"POST", "/", {}, {{"content-type", "application/x-www-form-urlencoded"}}, form_hash},
       "ff11897932ad3f4e8b18135d722051e5ac45fc38421b1da7b9d196a0fe09473a"},
      {"post-x-www-form-urlencoded-parameters",
       {"POST", "/", {}, {{"content-type", "application/x-www-form-urlencoded; charset=utf-8"}}, form_hash},
       "2f3b42f35f135abf9c562afcbbc44fc03df96dcfd4332ecebad8b39a7d4b6125"},
  };
  for (const SuiteCase& c : cases) {
    const SignedRequest signed_request = sign_request(c.request, suite_credentials, suite_scope);
    EXPECT_EQ(signed_request.signature, c.signature) << c.name << "\n" << signed_request.canonical_request;
  }
}

// The suite's six path-normalising cases sign the path with its "." and ".." segments resolved and
// its runs of "/" made one. S3 does neither: a key may hold "//", "./" or "../" as plain text, and
// S3 checks the signature over the path as it was sent, so these are signed unchanged. The
// signatures here are those of the path as sent (botocore's signer with its normalising left out);
// the suite's own, over the normalised path, are beside them for what they would have been.
TEST(SigV4, SignsThePathAsSentWhereTheSuiteNormalisesIt) {
  struct AsSent {
    const char* name;
    const char* path;
    const char* signature;
    const char* suite_signature;
  };
  const AsSent cases[] = {
      {"get-relative", "/example/..", "eca7ead57bb5aa5c8e28007acd4ff04e1ff9a0ff3b237ec1554a184887ff9282",
       "5fa00fa31553b73ebf1942676e86291e8372ff2a2260956d9b8aae1d763fbf31"},
      {"get-relative-relative", "/example1/example2/../..",
       "dc33e0856fd4baca4d7aa2146c38958283844764f38c74252a333df5e613003b",
       "5fa00fa31553b73ebf1942676e86291e8372ff2a2260956d9b8aae1d763fbf31"},
      {"get-slash", "//", "c88bcd3d312d75078c0cd961d6deae3f4c754924b01669efcfcb439fd5e5b76e",
       "5fa00fa31553b73ebf1942676e86291e8372ff2a2260956d9b8aae1d763fbf31"},
      {"get-slash-dot-slash", "/./", "68714168e6557f8f2de0ef956fc24dc2593a4bd2961f8df51898d8a134695145",
       "5fa00fa31553b73ebf1942676e86291e8372ff2a2260956d9b8aae1d763fbf31"},
      {"get-slash-pointless-dot", "/./example", "beb03f223f7deae4146464f06e29eebbee9c8afbe15c290cf07aa8b119e14cff",
       "ef75d96142cf21edca26f06005da7988e4f8dc83a165a80865db7089db637ec5"},
      {"get-slashes", "//example//", "87cca117541a147f6df867677d98a7d80dff226d2bfca9e4ffa899665623c7e5",
       "9a624bd73a37c9a373b5312afbebe7a714a789de108f0bdfe846570885f57e84"},
  };
  for (const AsSent& c : cases) {
    const SignedRequest signed_request = sign_request({"GET", c.path, {}, {}, empty}, suite_credentials, suite_scope);
    EXPECT_EQ(canonical_uri(c.path), c.path) << c.name;  // no segment resolved, no "/" dropped
    EXPECT_EQ(signed_request.signature, c.signature) << c.name << "\n" << signed_request.canonical_request;
    EXPECT_NE(signed_request.signature, c.suite_signature) << c.name;
  }
}

TEST(SigV4, DerivesTheKeyOfThePublishedExample) {
  const auto key = signing_key("wJalrXUtnFEMI/K7MDENG+bPxRfiCYEXAMPLEKEY", "20120215", "us-east-1", "iam");
  EXPECT_EQ(hex_lower(key.data(), key.size()), "f4780e2d9f65fa895f9c67b32ce1baf0b0d8a43505a000a1a9e090d414db404d");
}

TEST(SigV4, EncodesKeysAndQueriesAsS3SignsThem) {
  EXPECT_EQ(canonical_uri("/a b/c+d.vlk"), "/a%20b/c%2Bd.vlk");
  EXPECT_EQ(canonical_uri("/\xC3\xA9"), "/%C3%A9");
  EXPECT_EQ(canonical_uri("/"), "/");
  EXPECT_EQ(canonical_uri("/bucket/"), "/bucket/");
  EXPECT_EQ(canonical_uri("/a//b"), "/a//b");
  EXPECT_EQ(canonical_uri(""), "/");
  const Pairs list{{"list-type", "2"}, {"max-keys", "1000"}, {"prefix", "db/"}, {"continuation-token", "t+1"}};
  EXPECT_EQ(query_text(list), "list-type=2&max-keys=1000&prefix=db%2F&continuation-token=t%2B1");
  const SignedRequest listing =
      sign_request({"GET", "/", list, {{"x-amz-content-sha256", empty}}, empty}, example, example_scope);
  EXPECT_NE(listing.canonical_request.find("\ncontinuation-token=t%2B1&list-type=2&max-keys=1000&prefix=db%2F\n"),
            std::string::npos);
}

TEST(SigV4, TrimsHeaderValuesOnlyInTheSignatureAndSignsAToken) {
  Credentials with_token = example;
  with_token.session_token = "";
  const SignedRequest signed_request =
      sign_request({"GET", "/k", {}, {{"x-amz-content-sha256", empty}, {"x-amz-meta-note", "  two   words  "}}, empty},
                   with_token, example_scope);
  EXPECT_NE(signed_request.canonical_request.find("\nx-amz-meta-note:two words\n"), std::string::npos);
  EXPECT_NE(signed_request.canonical_request.find(
                "\nhost;x-amz-content-sha256;x-amz-date;x-amz-meta-note;x-amz-security-token\n"),
            std::string::npos);
  bool sent_unchanged = false;
  for (const auto& [name, value] : signed_request.headers) sent_unchanged |= value == "  two   words  ";
  EXPECT_TRUE(sent_unchanged);
}

TEST(SigV4, HashesStretchesOfFilesAndRefusesAShortOne) {
  core::testing::TestFolder folder;
  const auto file = folder / "f";
  std::ofstream(file, std::ios::binary) << "Welcome to Amazon S3.";
  EXPECT_EQ(file_sha256_hex(file).value(), "44ce7dd67c959e0d3524ffac1771dfbba87d2b6b4b4e99e42034a8b803f8b072");
  EXPECT_EQ(file_range_sha256_hex(file, 0, 0).value(), empty);
  EXPECT_EQ(file_range_sha256_hex(file, 3, 30).error(),
            "unexpected end of file: expected 30 bytes at offset 3 but found 18");
  EXPECT_EQ(amz_date(-5), "19700101T000000Z");
  EXPECT_EQ(amz_date(1369353600), "20130524T000000Z");
}

}  // namespace sigv4_test
}  // namespace velk::cloud
