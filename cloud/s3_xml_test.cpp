// The S3 replies read by their literal tags: listings, upload ids, error texts, excerpts and the
// completion document, on replies as different servers write them.
#include "cloud/s3_xml.hpp"

#include <gtest/gtest.h>

#include <string>

namespace velk::cloud {
namespace s3_xml_test {

std::string listing(const std::string& inside) { return "<ListBucketResult>" + inside + "</ListBucketResult>"; }
std::string entry(const std::string& key, const std::string& size) {
  return "<Contents><Key>" + key + "</Key><Size>" + size + "</Size></Contents>";
}

TEST(S3Xml, ElementsAreFoundByTheirLiteralTagsOnly) {
  EXPECT_EQ(all_elements("<a>1</a><a x='y'>2</a><p:a>3</p:a><a/><a>4</a><a>open", "a"),
            (std::vector<std::string_view>{"1", "4"}));
  EXPECT_EQ(all_elements("<a><a>in</a>out</a>", "a"), (std::vector<std::string_view>{"<a>in"}))
      << "a nested element ends at the first end tag";
  EXPECT_EQ(all_elements("<!-- <a>c</a> --><![CDATA[<a>d</a>]]>", "a"), (std::vector<std::string_view>{"c", "d"}));
  EXPECT_EQ(first_element("<A>1</A>", "a"), std::nullopt) << "names are compared exactly";
  EXPECT_EQ(first_element("<a>x</a", "a"), std::nullopt);
}

TEST(S3Xml, KeysAreDecodedButNotTrimmed) {
  struct Case {
    std::string written;
    std::string read;
  };
  for (const Case& c : {Case{"a&amp;b", "a&b"}, Case{"&#38;", "&#38;"}, Case{" k ", " k "}, Case{"&amp;lt;", "&lt;"},
                        Case{"&lt;&gt;&quot;&apos;", "<>\"'"}, Case{"&nbsp;", "&nbsp;"}, Case{"", ""}}) {
    auto page = read_bucket_listing(listing(entry(c.written, "1")));
    ASSERT_TRUE(page) << c.written;
    ASSERT_EQ(page->objects.size(), 1u) << c.written;
    EXPECT_EQ(page->objects[0].key, c.read) << c.written;
  }
}

TEST(S3Xml, SizesReadAsUnsignedDecimalsOrZero) {
  struct Case {
    std::string written;
    std::uint64_t size;
  };
  for (const Case& c :
       {Case{"42", 42}, Case{" \t42\n", 42}, Case{"+42", 42}, Case{"0042", 42}, Case{"-1", 0}, Case{"4.2", 0},
        Case{"", 0}, Case{"+", 0}, Case{"++1", 0}, Case{"4 2", 0}, Case{"18446744073709551615", 18446744073709551615u},
        Case{"18446744073709551616", 0}, Case{"99999999999999999999", 0}}) {
    auto page = read_bucket_listing(listing(entry("k", c.written)));
    ASSERT_TRUE(page) << c.written;
    ASSERT_EQ(page->objects.size(), 1u);
    EXPECT_EQ(page->objects[0].size, c.size) << "'" << c.written << "'";
  }
  auto no_size = read_bucket_listing(listing("<Contents><Key>k</Key></Contents>"));
  ASSERT_TRUE(no_size);
  EXPECT_EQ(no_size->objects[0].size, 0u);
}

TEST(S3Xml, AListingsEntriesAndWhetherItGoesOn) {
  struct Case {
    std::string what;
    std::string reply;
    std::vector<std::string> keys;
    std::optional<std::string> next;
  };
  const std::string token = "<NextContinuationToken>t2</NextContinuationToken>";
  for (const Case& c : {
           Case{"empty, and the last page", "<ListBucketResult></ListBucketResult>", {}, std::nullopt},
           Case{"a namespace on the listing's tag",
                "<?xml version=\"1.0\"?><ListBucketResult xmlns=\"http://s3.amazonaws.com/doc/2006-03-01/\">" +
                    entry("a", "1") + "<Contents id=\"2\"><Key>b</Key></Contents></ListBucketResult>",
                {"a"},
                std::nullopt},
           Case{"an entry without a key is skipped",
                listing("<Contents><Size>3</Size></Contents>" + entry("c", "1")),
                {"c"},
                std::nullopt},
           Case{"True goes on", listing("<IsTruncated> True </IsTruncated>" + token), {}, "t2"},
           Case{"TRUE goes on", listing("<IsTruncated>TRUE</IsTruncated>" + token), {}, "t2"},
           Case{"false with a token ends", listing("<IsTruncated>false</IsTruncated>" + token), {}, std::nullopt},
           Case{"true without a token ends", listing("<IsTruncated>true</IsTruncated>"), {}, std::nullopt},
           Case{"trueish is not true", listing("<IsTruncated>truer</IsTruncated>" + token), {}, std::nullopt},
       }) {
    auto page = read_bucket_listing(c.reply);
    ASSERT_TRUE(page) << c.what << ": " << page.error();
    std::vector<std::string> keys;
    for (const auto& o : page->objects) keys.push_back(o.key);
    EXPECT_EQ(keys, c.keys) << c.what;
    EXPECT_EQ(page->next_token, c.next) << c.what;
  }
}

TEST(S3Xml, RepliesThatAreNotWhatWasAskedForSayWhatCame) {
  const std::string long_reply = "  " + std::string(499, 'x') + "\u00e9" + "  ";
  struct Case {
    std::string reply;
    std::string listing_error;
    std::string upload_error;
  };
  for (
      const Case& c : {
          Case{"<Error><Code>AccessDenied</Code><Message>Access Denied</Message></Error>",
               "AccessDenied: Access Denied", "AccessDenied: Access Denied"},
          Case{"<Error><Code>SlowDown</Code></Error>", "SlowDown: ", "SlowDown: "},
          Case{"", "expected a bucket listing; got an empty reply", "expected an upload id; got an empty reply"},
          Case{" \r\n\t", "expected a bucket listing; got an empty reply", "expected an upload id; got an empty reply"},
          Case{"<Error><Code></Code><Message>m</Message></Error>",
               "expected a bucket listing; got <Error><Code></Code><Message>m</Message></Error>",
               "expected an upload id; got <Error><Code></Code><Message>m</Message></Error>"},
          Case{
              "<InitiateMultipartUploadResult><UploadId> \n </UploadId></InitiateMultipartUploadResult>",
              "expected a bucket listing; got <InitiateMultipartUploadResult><UploadId> \n </UploadId></InitiateMultipartUploadResult>",
              "expected an upload id; got <InitiateMultipartUploadResult><UploadId> \n </UploadId></InitiateMultipartUploadResult>"},
          Case{long_reply, "expected a bucket listing; got " + std::string(120, 'x'),
               "expected an upload id; got " + std::string(120, 'x')},
      }) {
    auto page = read_bucket_listing(c.reply);
    ASSERT_FALSE(page) << c.reply;
    EXPECT_EQ(page.error(), c.listing_error);
    auto id = read_upload_id(c.reply);
    ASSERT_FALSE(id) << c.reply;
    EXPECT_EQ(id.error(), c.upload_error);
  }
}

TEST(S3Xml, ExcerptsCountCharactersNotBytes) {
  const std::string accents(200, 'a');
  std::string wide;
  for (int i = 0; i < 130; ++i) wide += "\u00e9";
  EXPECT_EQ(reply_snippet(wide), wide.substr(0, 240));
  EXPECT_EQ(reply_snippet("  ok \n"), "ok");
  EXPECT_EQ(reply_snippet(std::string(119, 'a') + "\u20ac" + "b"), std::string(119, 'a') + "\u20ac");
}

TEST(S3Xml, AnUploadIdIsTrimmedWhateverTheRoot) {
  EXPECT_EQ(
      read_upload_id("<InitiateMultipartUploadResult><UploadId> u-1\n</UploadId></InitiateMultipartUploadResult>"),
      "u-1");
  EXPECT_EQ(read_upload_id("<Other><UploadId>u2</UploadId></Other>"), "u2");
}

TEST(S3Xml, TheErrorFieldsOfAReply) {
  const ReplyErrorFields both = reply_error_fields("<Error><Code>NoSuchKey</Code><Message>a &amp; b</Message></Error>");
  EXPECT_EQ(both.code, "NoSuchKey");
  EXPECT_EQ(both.message, "a & b");
  const ReplyErrorFields none = reply_error_fields("<CompleteMultipartUploadResult/>");
  EXPECT_EQ(none.code, std::nullopt);
  EXPECT_EQ(none.message, std::nullopt);
}

TEST(S3Xml, TheCompletionDocumentOrdersThePartsAndEscapesTheirTags) {
  EXPECT_EQ(completion_document({{2, "\"b\""}, {1, "\"a<&>\""}, {3, "'c'"}}),
            "<CompleteMultipartUpload><Part><PartNumber>1</PartNumber><ETag>\"a&lt;&amp;&gt;\"</ETag></Part>"
            "<Part><PartNumber>2</PartNumber><ETag>\"b\"</ETag></Part>"
            "<Part><PartNumber>3</PartNumber><ETag>'c'</ETag></Part></CompleteMultipartUpload>");
  EXPECT_EQ(completion_document({{1, "x"}, {1, "y"}}),
            "<CompleteMultipartUpload><Part><PartNumber>1</PartNumber><ETag>x</ETag></Part>"
            "<Part><PartNumber>1</PartNumber><ETag>y</ETag></Part></CompleteMultipartUpload>");
  EXPECT_EQ(completion_document({}), "<CompleteMultipartUpload></CompleteMultipartUpload>");
}

}  // namespace s3_xml_test
}  // namespace velk::cloud
