#pragma once
// Turns a failed tool run into something a customer can act on: a friendly message, the code,
// and links into the provider's API documentation and the program manual.
//
// A failed run prints (tarncli's own contract):
//   "error: <fault or failure text>"
//   "code: <fault code>"            (only for faults answered by the API)

#include <QString>

#include "tarnwick/tool/output_lines.h"

struct api_error {
  QString message;      // friendly message shown to the user
  QString code;         // the code as the tool printed it; empty when there was none
  QString doc_link;     // page or section of the API documentation
  QString manual_link;  // page or section of the program manual
  bool is_error = false;
  QString reason;  // the cause the tool named for the failure ("reason: "); may be empty
};

// Fills `error` from a tool's output without showing anything: the text of the "error" line and
// the value of the "code" line, looked up in the catalogue. Without a failure, `message`, `code`
// and `doc_link` are emptied and `is_error` is false.
void read_api_error(const OutputLines& output, api_error& error);

// Fills `message`, `doc_link` and `manual_link` from the catalogue for a server's error text and
// code (both compared exactly). Unknown texts keep the server's text as the message.
void lookup_api_error(const QString& text, const QString& code, api_error& error);

// The API documentation page and the program manual page on the documentation wiki.
[[nodiscard]] QString api_doc_page();
[[nodiscard]] QString manual_page();
