/*
 * Tests the two base64 decoders against fixed cases and against text from an encoder. The lenient
 * decode_base64 is checked with a table of odd inputs and with 767 bytes encoded by OpenSSL, so
 * that it does not depend on the project's own encoder. decode_base64_strict is checked against
 * encode_base64 and must refuse anything malformed.
 */
#include "common/base64.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <string>

namespace {

struct decode_case {
  const char* what;
  std::string text;
  std::string bytes;
};

TEST(decode_base64, skips_characters_outside_the_alphabet_and_stops_at_padding) {
  // Each character carries 6 bits: "TWE" has 18, enough for two bytes with 2 bits left over, while
  // the last T of "TWFuT" has only 6 and yields nothing.
  const decode_case cases[] = {
      {"empty", "", ""},
      {"whole groups", "TWFu", "Man"},
      {"one padding sign", "TWE=", "Ma"},
      {"two padding signs", "TQ==", "M"},
      {"missing padding", "TWE", "Ma"},
      {"image header", "iVBORw0KGgo=", "\x89PNG\r\n\x1a\n"},
      {"line breaks", "TW\nFu\r\nTWFu\n", "ManMan"},
      {"blanks, tabs and other signs", " T W\tF*u$-_", "Man"},
      {"bytes of a UTF-8 character",
       "TW\xc3\xa9"
       "Fu",
       "Man"},
      {"data after the padding is ignored", "TWE=TWFu", "Ma"},
      {"nothing but padding", "====", ""},
      {"a lone sextet is no byte", "TWFuT", "Man"},
  };
  for (const decode_case& c : cases) EXPECT_EQ(decode_base64(c.text), c.bytes) << c.what;
}

// Every byte value survives, and wrapping the text into lines (LF or CR LF) changes nothing.
TEST(decode_base64, wrapped_text_decodes_to_the_same_bytes_as_unwrapped) {
  std::string bytes;
  // XOR with a fixed number only reorders the 256 values, so each round holds every byte once,
  // next to different neighbours.
  for (int round = 0; round < 3; ++round)
    for (int b = 0; b < 256; ++b) bytes.push_back(static_cast<char>(b ^ (round * 37)));
  bytes.pop_back();  // a length that needs padding

  // 767 bytes make (767 + 2) / 3 = 256 groups, hence 1024 characters; the extra one is for the NUL
  // that EVP_EncodeBlock appends and the resize below cuts off.
  std::string encoded(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(encoded.data()),
                                reinterpret_cast<const unsigned char*>(bytes.data()),
                                static_cast<int>(bytes.size()));
  encoded.resize(static_cast<std::size_t>(n));

  for (const std::string line_end : {"\n", "\r\n"}) {
    std::string wrapped;
    // 1024 characters give 13 full lines of 76 and a last one of 36, which substr shortens by
    // itself.
    for (std::size_t i = 0; i < encoded.size(); i += 76)
      wrapped += encoded.substr(i, 76) + line_end;
    EXPECT_EQ(decode_base64(wrapped), bytes);
  }
  EXPECT_EQ(decode_base64(encoded), bytes);
}

}  // namespace

namespace {

// The strict form is what the settings file and signatures hold: anything else is refused.
TEST(decode_base64_strict, takes_only_what_encode_base64_writes) {
  // The explicit length 10 keeps the leading NUL, at which a plain literal would end.
  for (const std::string& bytes : {std::string(), std::string("M"), std::string("Ma"),
                                   std::string("Man"), std::string("\0\xff\x10 binary", 10)}) {
    const std::string text = encode_base64(bytes);
    EXPECT_EQ(decode_base64_strict(text), bytes) << text;
  }
  EXPECT_EQ(encode_base64("Ma"), "TWE=");
  // The lenient decoder takes some of these, such as "TWE" and "TWE=TWFu", which both give "Ma"
  // above.
  for (const char* text : {"TWE", "TW=E", "T===", "TWFu\n", "TW u", "TWE=TWFu", "=TWE"})
    EXPECT_EQ(decode_base64_strict(text), std::nullopt) << '"' << text << '"';
}

}  // namespace
