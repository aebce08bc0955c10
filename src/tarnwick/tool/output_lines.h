#pragma once
// What tarncli printed, kept as a list of lines, and the three ways tarnwick reads it: one value
// by its label (value), the failure check (has_error) and the scan of repeated records
// (scan_records, read_records).
//
// tarncli writes labelled lines, CR LF ended (its output contract):
//   "<label>: <value>"         a value; labels of list entries after the first carry blanks
//   "error: <text>"            a failed call or connection ...
//   "code: <fault code>"       ... and, for a fault the API answered, its code
// Labels are matched only at the start of a line, so nothing inside a value (a ticket subject
// holding `error: x`, a description holding a line end in quotes) can pose as a line of its own.
// A value is the rest of its line: it can hold any character, quotes and semicolons included.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <span>
#include <vector>

#include "common/output_labels.h"

class OutputLines {
 public:
  OutputLines() = default;
  explicit OutputLines(QStringList lines) : lines_(std::move(lines)) {}

  // Splits the tool's standard output (UTF-8) into lines at CR LF, a lone LF or a lone CR. A
  // line end at the very end adds no empty line; two line ends in a row give an empty line.
  // Nothing is trimmed.
  [[nodiscard]] static OutputLines from_bytes(const QByteArray& output);

  [[nodiscard]] const QStringList& lines() const { return lines_; }
  [[nodiscard]] bool empty() const { return lines_.isEmpty(); }
  [[nodiscard]] qsizetype size() const { return lines_.size(); }

  // Whether some line holds `text` anywhere (a fixed message such as "Connection successful!").
  [[nodiscard]] bool contains(QStringView text) const;

  // The value of the first line whose label starts with `key` (case-sensitive prefix: the key
  // "code" also finds a longer label beginning with those letters; labels with leading blanks
  // are given with them): the text after the first ": " of that line. Empty when no line starts
  // with the key or the line has no ": ".
  [[nodiscard]] QString value(QStringView key) const;
  // The value of the first line of `row`'s label: the line starts with the row's label, its
  // padding and its separator, so "server main ip" never finds "server main ipv6" nor the
  // details' "status" the answer's status line.
  [[nodiscard]] QString value(const output_label& row) const;

  // Whether the output reports a failure: one of its lines starts with "error: ". The word
  // standing inside a value is no failure.
  [[nodiscard]] bool has_error() const;

  // Reads a list of records. `labels` are one record's labels in output order, the first being
  // the start key that opens each record ("order id", then "  description", ...). The scan
  // moves down the lines: it looks for the next start key; then for each label in order the
  // next line at or below the current one that starts with it, taking its value and going on
  // below that line. A label that one record lacks is thereby taken from the next record that
  // has it, and the scan goes on behind that point. When a label is found nowhere below (the
  // output was cut short), the scan ends and that incomplete record is dropped. Each record
  // comes back as its values in the order of `labels`.
  [[nodiscard]] std::vector<QStringList> scan_records(std::span<const QString> labels) const;

 private:
  // Index of the first line at or after `from` that starts with `label`; -1 when none does.
  [[nodiscard]] qsizetype find_label(QStringView label, qsizetype from) const;

  QStringList lines_;
};

// The value part of one line: the text after its first ": "; empty when there is none.
[[nodiscard]] QString line_value(QStringView line);

// The start of `row`'s lines as tarnwick matches it: label, padding and separator.
[[nodiscard]] QString line_start(const output_label& row);

// One field of a record type and the label its value is read from.
template <typename Record>
struct RecordField {
  QString label;
  QString Record::*field;
};

// The field `field` read from the lines of `row`.
template <typename Record>
[[nodiscard]] RecordField<Record> record_field(const output_label& row, QString Record::*field) {
  return {line_start(row), field};
}

// Reads a list of records of one type with the record scan: `fields` in output order, the
// first being the start key. A record binds the rows of its layout once:
//
//   struct QueueEntry { QString id, caption; };
//   const std::array<RecordField<QueueEntry>, 2> queue_fields{{
//       record_field(labels::queues::id, &QueueEntry::id),
//       record_field(labels::queues::caption, &QueueEntry::caption)}};
//   const std::vector<QueueEntry> queues = read_records(run.output, queue_fields);
template <typename Record, std::size_t N>
[[nodiscard]] std::vector<Record> read_records(const OutputLines& output,
                                               const std::array<RecordField<Record>, N>& fields) {
  std::array<QString, N> labels;
  for (std::size_t i = 0; i < N; ++i) labels[i] = fields[i].label;
  std::vector<Record> records;
  for (const QStringList& values : output.scan_records(labels)) {
    Record& r = records.emplace_back();
    for (std::size_t i = 0; i < N; ++i) r.*(fields[i].field) = values[qsizetype(i)];
  }
  return records;
}
