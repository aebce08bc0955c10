/*
 * Feeds scripted bytes to read_http_answer and checks the head, the body and the two verdicts,
 * complete and reusable. One source plays a server that stops after a fixed script, the other a
 * server that never stops. Both are passed through std::ref, so the reader works on the test's own
 * object and the counters in it can be checked after the call. Each test is a table of cases run
 * through one loop, and the first field of a case names it in a failure message.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tarncli/net/http_answer.h"

namespace {

// Hands out the pieces one per read, then reports the end (the peer closed, or silence when
// `ends_in_silence`), and counts the reads asked for after the last piece: a reader that waits for
// the end asks once more.
struct piece_source {
  // A piece must not be empty: it would make the read return 0, which means that the peer closed,
  // before the script is at its end.
  std::vector<std::string> pieces;
  bool ends_in_silence = false;
  std::size_t next = 0;
  int reads_after_end = 0;
  // Follows the convention of a socket read: a positive count of bytes, 0 for a closed peer, -1
  // for silence. A piece larger than the buffer is spread over several reads, and two pieces are
  // never joined in one read, so the script decides where the reader sees a break.
  std::ptrdiff_t operator()(char* buffer, std::size_t size) {
    if (next == pieces.size()) {
      ++reads_after_end;
      return ends_in_silence ? -1 : 0;
    }
    std::string& piece = pieces[next];
    const std::size_t n = std::min(size, piece.size());
    piece.copy(buffer, n);
    piece.erase(0, n);
    if (piece.empty()) ++next;
    return static_cast<std::ptrdiff_t>(n);
  }
};

// A server that never stops: `prefix` once, then `repeat` over and over; counts the bytes given.
struct endless_source {
  std::string prefix;
  std::string repeat;
  // Serves both as the count that the test checks and as the position in the stream.
  std::uint64_t given = 0;
  // Fills the whole buffer on every call and never reports an end, so only the reader's own bounds
  // can stop the reading. The repeat text must not be empty, as its size is the divisor below.
  std::ptrdiff_t operator()(char* buffer, std::size_t size) {
    std::size_t n = 0;
    while (n < size) {
      const std::string& text = given < prefix.size() ? prefix : repeat;
      const std::size_t offset =
          given < prefix.size() ? given : (given - prefix.size()) % repeat.size();
      // Takes what is left of the current text or of the buffer, whichever is less, so one read
      // can run from the prefix into the repeats. With a prefix of 17 bytes and a repeat of 18, a
      // position of 40 gives offset (40 - 17) % 18 = 5, which leaves at most 13 bytes for this
      // step.
      const std::size_t piece = std::min(size - n, text.size() - offset);
      text.copy(buffer + n, piece, offset);
      n += piece;
      given += piece;
    }
    return static_cast<std::ptrdiff_t>(n);
  }
};

// Stops before the empty line that ends a head, so that a case can add its length line first.
constexpr const char* ok_head = "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\n";

TEST(http_answer, framing) {
  struct framing_case {
    const char* what;
    std::vector<std::string> pieces;
    std::string head;
    std::string body;
    bool stops_without_waiting;  // a complete body needs no further read
  };
  // The document holds line ends of its own, so a reader that took a line end for the end of the
  // body would fail here.
  const std::string doc = "<?xml version=\"1.0\"?>\r\n<methodResponse>\r\n</methodResponse>\r\n";
  const std::string len = "Content-Length: " + std::to_string(doc.size()) + "\r\n";
  // Chunk sizes are hexadecimal and count the line ends inside the data: "5" covers "<a>" with its
  // CR LF, and "A" covers the ten digits. In the case with both headers the length of 2 would give
  // "ab", so the expected "abc" shows that the chunks decide. Bytes past a declared length stay
  // out of the body.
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
       {"HTTP/1.1 200 OK\r\nContent-Length: 2\r\nTransfer-Encoding: "
        "Chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n"},
       "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nTransfer-Encoding: Chunked\r\n\r\n",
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
    EXPECT_TRUE(answer.complete) << c.what;
    // Only the answer without framing needs the extra read, because there the closing of the
    // connection is what marks the end of the body.
    EXPECT_EQ(source.reads_after_end == 0, c.stops_without_waiting) << c.what;
  }
}

// A server that stops early (silence, close, broken framing) leaves what arrived, and the answer
// is not complete.
TEST(http_answer, cut_short) {
  struct short_case {
    const char* what;
    std::vector<std::string> pieces;
    std::string head;
    std::string body;
    // Tells silence from a close. The same unframed body is complete when the server closes, as
    // the framing test shows, and incomplete when the server just goes silent.
    bool ends_in_silence = false;
  };
  // Two outcomes are kept apart. When the framing is clear but data is missing or a later chunk is
  // broken, the body keeps what was decoded: "abc" and the cut chunk "de" give "abcde". When the
  // head itself leaves the framing in doubt, the body stays empty even though bytes followed. The
  // size of sixteen F digits is the largest 64-bit value, so adding anything to it would wrap
  // around.
  const short_case cases[] = {
      {"nothing at all", {}, "", ""},
      {"silence after the head of an answer without framing",
       {"HTTP/1.0 200 OK\r\n\r\n", "<doc>"},
       "HTTP/1.0 200 OK\r\n\r\n",
       "<doc>",
       true},
      {"two lengths that disagree",
       {"HTTP/1.1 200 OK\r\nContent-Length: 3\r\nContent-Length: 4\r\n\r\nabcd"},
       "HTTP/1.1 200 OK\r\nContent-Length: 3\r\nContent-Length: 4\r\n\r\n",
       ""},
      {"chunked without its last chunk",
       {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n"},
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n",
       "abc"},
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
      {"a length that is no number",
       {"HTTP/1.1 200 OK\r\nContent-Length: 1x\r\n\r\n", "abc"},
       "HTTP/1.1 200 OK\r\nContent-Length: 1x\r\n\r\n",
       ""},
      // Heads that readers could take in two ways, and codings this client cannot undo.
      {"folded header line",
       {"HTTP/1.1 200 OK\r\nX-Note: a\r\n Content-Length: 3\r\n\r\nabc"},
       "HTTP/1.1 200 OK\r\nX-Note: a\r\n Content-Length: 3\r\n\r\n",
       ""},
      {"folded with a tab",
       {"HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\tmore\r\n\r\nabc"},
       "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\tmore\r\n\r\n",
       ""},
      {"blank before the colon",
       {"HTTP/1.1 200 OK\r\nContent-Length : 3\r\n\r\nabc"},
       "HTTP/1.1 200 OK\r\nContent-Length : 3\r\n\r\n",
       ""},
      {"chunked, then gzip",
       {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked, gzip\r\n\r\n3\r\nabc\r\n0\r\n\r\n"},
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked, gzip\r\n\r\n",
       ""},
      {"gzip, then chunked",
       {"HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n"},
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\n\r\n",
       ""},
      {"gzip alone",
       {"HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip\r\n\r\nabc"},
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip\r\n\r\n",
       ""},
      {"chunked named twice",
       {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n\r\n"
        "3\r\nabc\r\n0\r\n\r\n"},
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n\r\n",
       ""},
  };
  for (const short_case& c : cases) {
    piece_source source{c.pieces, c.ends_in_silence};
    const http_answer answer = read_http_answer(std::ref(source));
    EXPECT_EQ(answer.head, c.head) << c.what;
    EXPECT_EQ(answer.body, c.body) << c.what;
    EXPECT_FALSE(answer.complete) << c.what;
  }
}

// A server that sends without end is cut off at a bound: the reading stops soon after it, holds
// no more than the bound, and the answer is not complete. Two equal lengths are no conflict.
TEST(http_answer, bounds) {
  struct bound_case {
    const char* what;
    endless_source source;
    std::uint64_t most_read;  // the reader stops within this many bytes
  };
  const std::string chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
  // Room for the last read to overshoot: the source fills any buffer completely, so the bytes
  // given can pass the point where the reader decides to stop.
  const std::uint64_t slack = 64 * 1024;
  // The array is not const because reading advances each source. A declared length or chunk size
  // past the bound must be refused on sight, so those cases allow only the slack and not a full
  // body. Fifteen f digits still fit in 64 bits, so comparing with the bound has to catch them,
  // not an overflow check. Each chunk of 0x4000 bytes brings 8 bytes of framing, so more is read
  // than the body holds, and that case has twice the slack.
  bound_case cases[] = {
      {"head without end", {"HTTP/1.1 200 OK\r\n", "X-Fill: aaaaaaaa\r\n"}, max_head_bytes + slack},
      {"interim answers without end", {"", "HTTP/1.1 100 Continue\r\n\r\n"}, slack},
      {"declared length past the bound",
       {"HTTP/1.1 200 OK\r\nContent-Length: 2147483648\r\n\r\n", "a"},
       slack},
      {"body without framing and without end",
       {"HTTP/1.0 200 OK\r\n\r\n", "a"},
       max_body_bytes + slack},
      {"chunk size past the bound", {chunked + "fffffffffffffff\r\n", "a"}, chunked.size() + slack},
      {"chunks without end",
       {chunked, "4000\r\n" + std::string(0x4000, 'a') + "\r\n"},
       max_body_bytes + 2 * slack},
      {"chunk-size line without end", {chunked + "1", "0"}, chunked.size() + slack},
  };
  for (bound_case& c : cases) {
    const http_answer answer = read_http_answer(std::ref(c.source));
    EXPECT_FALSE(answer.complete) << c.what;
    EXPECT_LE(c.source.given, c.most_read) << c.what;
    EXPECT_LE(answer.head.size(), max_head_bytes) << c.what;
    EXPECT_LE(answer.body.size(), max_body_bytes) << c.what;
  }

  // The two names differ in case but count as the same header, and the equal values agree. The
  // cut_short test has the opposite case, lengths 3 and 4, where no body is taken.
  piece_source same{{"HTTP/1.1 200 OK\r\nContent-Length: 2\r\ncontent-length: 2\r\n\r\nok"}};
  const http_answer answer = read_http_answer(std::ref(same));
  EXPECT_TRUE(answer.complete);
  EXPECT_EQ(answer.body, "ok");
}

// Whether the connection may carry the next request after the answer: only when the answer is
// whole, framed by its length or chunks, ends exactly there, and the server keeps the connection.
// Bytes beyond the answer would be read as the start of the next one.
TEST(http_answer, connection_reuse) {
  struct reuse_case {
    const char* what;
    std::vector<std::string> pieces;
    bool reusable;
  };
  const std::string chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n";
  // An answer can be complete and still not reusable, as with HTTP/1.0, a close option or a
  // trailer line. In the case "okHTTP/1.1" the length of 2 leaves 8 bytes over. Where the empty
  // line after the last chunk has not arrived, it would come later and stand in front of the next
  // answer.
  const reuse_case cases[] = {
      {"HTTP/1.1 with a length", {"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"}, true},
      {"chunked, last chunk and empty line together", {chunked + "\r\n2\r\nok\r\n0\r\n\r\n"}, true},
      {"no content", {"HTTP/1.1 204 No Content\r\n\r\n"}, true},
      {"Connection: close",
       {"HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok"},
       false},
      {"close among other connection options, any case",
       {"HTTP/1.1 200 OK\r\nContent-Length: 2\r\nconnection: TE, Close\r\n\r\nok"},
       false},
      {"keep-alive option",
       {"HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: keep-alive\r\n\r\nok"},
       true},
      {"HTTP/1.0", {"HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok"}, false},
      {"body until the server closes", {"HTTP/1.1 200 OK\r\n\r\nok"}, false},
      {"bytes after the body", {"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nokHTTP/1.1"}, false},
      {"chunked with a trailer line", {chunked + "\r\n2\r\nok\r\n0\r\nX-T: 1\r\n\r\n"}, false},
      {"chunked, empty line not yet arrived", {chunked + "\r\n2\r\nok\r\n0\r\n"}, false},
      {"cut short", {"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nok"}, false},
  };
  for (const reuse_case& c : cases) {
    // The script ends in silence, as on a connection that the server keeps open, where one read
    // too many would mean waiting for bytes that do not come.
    piece_source source{c.pieces, true};
    const http_answer answer = read_http_answer(std::ref(source));
    EXPECT_EQ(answer.reusable, c.reusable) << c.what;
    // A complete answer must be recognized from the bytes already read. An incomplete one costs
    // exactly one more read, since the reader gives up at the first report of silence.
    EXPECT_EQ(source.reads_after_end, answer.complete ? 0 : 1) << c.what << ": no waiting for more";
  }
}

}  // namespace
