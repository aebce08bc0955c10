#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tarncli/http_answer.h"

namespace {

// Hands out the pieces one per read, then reports the end (close or silence), and counts the reads
// asked for after the last piece: a reader that waits for silence asks once more.
struct piece_source {
  std::vector<std::string> pieces;
  std::size_t next = 0;
  int reads_after_end = 0;
  std::size_t operator()(char* buffer, std::size_t size) {
    if (next == pieces.size()) {
      ++reads_after_end;
      return 0;
    }
    std::string& piece = pieces[next];
    const std::size_t n = std::min(size, piece.size());
    piece.copy(buffer, n);
    piece.erase(0, n);
    if (piece.empty()) ++next;
    return n;
  }
};

constexpr const char* ok_head = "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\n";

TEST(http_answer, framing) {
  struct framing_case {
    const char* what;
    std::vector<std::string> pieces;
    std::string head;
    std::string body;
    bool stops_without_waiting;  // a complete body needs no further read
  };
  const std::string doc = "<?xml version=\"1.0\"?>\r\n<methodResponse>\r\n</methodResponse>\r\n";
  const std::string len = "Content-Length: " + std::to_string(doc.size()) + "\r\n";
  const framing_case cases[] = {
      {"content length, body with line ends",
       {ok_head + len + "\r\n" + doc},
       ok_head + len + "\r\n",
       doc,
       true},
      {"content length, split everywhere",
       {"HTTP/1.1 200 OK\r", "\n" + len + "\r", "\n", doc.substr(0, 5), doc.substr(5)},
       "HTTP/1.1 200 OK\r\n" + len + "\r\n",
       doc,
       true},
      {"header names in any case",
       {"HTTP/1.1 200 OK\r\ncontent-LENGTH:3\r\n\r\nabcdef"},
       "HTTP/1.1 200 OK\r\ncontent-LENGTH:3\r\n\r\n",
       "abc",
       true},
      {"chunked, several chunks with extensions",
       {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n", "5\r\n<a>\r\n\r\n",
        "A;ext=1\r\n0123456789\r\n", "0\r\n\r\n"},
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n",
       "<a>\r\n0123456789",
       true},
      {"chunked wins over content length",
       {"HTTP/1.1 200 OK\r\nContent-Length: 2\r\nTransfer-Encoding: gzip, "
        "Chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n"},
       "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nTransfer-Encoding: gzip, Chunked\r\n\r\n",
       "abc",
       true},
      {"no framing: until the server closes",
       {"HTTP/1.0 200 OK\r\n\r\n", "<doc>\r\n", "</doc>"},
       "HTTP/1.0 200 OK\r\n\r\n",
       "<doc>\r\n</doc>",
       false},
      {"interim answer skipped",
       {"HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"},
       "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n",
       "ok",
       true},
      {"no content",
       {"HTTP/1.1 204 No Content\r\n\r\n"},
       "HTTP/1.1 204 No Content\r\n\r\n",
       "",
       true},
  };
  for (const framing_case& c : cases) {
    piece_source source{c.pieces};
    const http_answer answer = read_http_answer(std::ref(source));
    EXPECT_EQ(answer.head, c.head) << c.what;
    EXPECT_EQ(answer.body, c.body) << c.what;
    EXPECT_EQ(source.reads_after_end == 0, c.stops_without_waiting) << c.what;
  }
}

// A server that stops early (silence, close, broken framing) leaves what arrived.
TEST(http_answer, cut_short) {
  struct short_case {
    const char* what;
    std::vector<std::string> pieces;
    std::string head;
    std::string body;
  };
  const short_case cases[] = {
      {"nothing at all", {}, "", ""},
      {"head never ends", {"HTTP/1.1 200 OK\r\nContent-Len"}, "HTTP/1.1 200 OK\r\nContent-Len", ""},
      {"body shorter than its length",
       {"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc"},
       "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n",
       "abc"},
      {"chunk cut",
       {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n9\r\nde"},
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n",
       "abcde"},
      {"bad chunk size",
       {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\nzz\r\nmore"},
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n",
       "abc"},
      {"huge chunk size",
       {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nFFFFFFFFFFFFFFFF\r\nab"},
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n",
       ""},
      {"chunk without its line end",
       {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabcX\r\n1\r\nd\r\n0\r\n\r\n"},
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n",
       "abc"},
      {"bad length read to the end",
       {"HTTP/1.1 200 OK\r\nContent-Length: 1x\r\n\r\n", "abc"},
       "HTTP/1.1 200 OK\r\nContent-Length: 1x\r\n\r\n",
       "abc"},
  };
  for (const short_case& c : cases) {
    piece_source source{c.pieces};
    const http_answer answer = read_http_answer(std::ref(source));
    EXPECT_EQ(answer.head, c.head) << c.what;
    EXPECT_EQ(answer.body, c.body) << c.what;
  }
}

}  // namespace
