// Signature Version 4 against AWS's published S3 examples, and the encoding of keys and queries.
#include "cloud/sigv4.hpp"

#include <gtest/gtest.h>

#include "core/db/test_folder.hpp"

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
      {"a subresource", {"GET", "/", {{"lifecycle", ""}}, {{"x-amz-content-sha256", empty}}, empty},
       "fea454ca298b7da1c68078a5d1bdbfbbe0d65c699e0f91ac7a200a0136783543"},
      {"a listing", {"GET", "/", {{"max-keys", "2"}, {"prefix", "J"}}, {{"x-amz-content-sha256", empty}}, empty},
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
  const SignedRequest listing = sign_request({"GET", "/", list, {{"x-amz-content-sha256", empty}}, empty}, example,
                                             example_scope);
  EXPECT_NE(listing.canonical_request.find("\ncontinuation-token=t%2B1&list-type=2&max-keys=1000&prefix=db%2F\n"),
            std::string::npos);
}

TEST(SigV4, TrimsHeaderValuesOnlyInTheSignatureAndSignsAToken) {
  Credentials with_token = example;
  with_token.session_token = "";
  const SignedRequest signed_request = sign_request(
      {"GET", "/k", {}, {{"x-amz-content-sha256", empty}, {"x-amz-meta-note", "  two   words  "}}, empty}, with_token,
      example_scope);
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
