/*
 * Splits the raw bytes of a run into lines and finds values by how a line starts. value, has_error
 * and scan_records all go through find_label, which returns the first hit from a given position;
 * line_value then cuts the value out of the line found. Searching changes nothing, so queries can
 * come in any order.
 */
#include "tarnwick/tool/output_lines.h"

OutputLines OutputLines::from_bytes(const QByteArray& output) {
  // CR and LF never occur inside a UTF-8 sequence, so the bytes are split first and each line is
  // decoded on its own: no second copy of the whole output is made.
  QStringList lines;
  const qsizetype n = output.size();
  qsizetype start = 0;
  qsizetype i = 0;
  while (i < n) {
    const char c = output[i];
    if (c != '\r' && c != '\n') {
      ++i;
      continue;
    }
    lines.append(QString::fromUtf8(output.constData() + start, i - start));
    // Steps over the LF of a CR LF pair so that it ends one line, not two: "a\r\n\nb" gives "a",
    // an empty line and "b".
    if (c == '\r' && i + 1 < n && output[i + 1] == '\n') ++i;
    start = ++i;
  }
  if (start < n) lines.append(QString::fromUtf8(output.constData() + start, n - start));
  return OutputLines(std::move(lines));
}

bool OutputLines::contains(QStringView text) const {
  for (const QString& line : lines_)
    if (line.contains(text)) return true;
  return false;
}

qsizetype OutputLines::find_label(QStringView label, qsizetype from) const {
  for (qsizetype i = from; i < lines_.size(); ++i)
    if (lines_[i].startsWith(label)) return i;
  return -1;
}

QString line_value(QStringView line) {
  const qsizetype colon = line.indexOf(u": ");
  if (colon < 0) return {};
  return line.sliced(colon + 2).toString();
}

QString OutputLines::value(QStringView key) const {
  const qsizetype line = find_label(key, 0);
  return line < 0 ? QString() : line_value(lines_[line]);
}

QString OutputLines::value(const output_label& row) const { return value(line_start(row)); }

QString line_start(const output_label& row) {
  return QString::fromLatin1(row.start.data(), qsizetype(row.start.size()));
}

bool OutputLines::has_error() const {
  static const QString error_start = line_start(labels::failure::error);
  return find_label(error_start, 0) >= 0;
}

std::vector<QStringList> OutputLines::scan_records(std::span<const QString> labels) const {
  std::vector<QStringList> records;
  if (labels.empty()) return records;
  qsizetype pos = 0;
  // pos is not moved here, because the first pass of the inner loop looks for the same start label
  // again to take its value.
  while (find_label(labels.front(), pos) >= 0) {
    QStringList values;
    values.reserve(qsizetype(labels.size()));
    for (const QString& label : labels) {
      const qsizetype line = find_label(label, pos);
      if (line < 0) return records;  // cut short: the incomplete record is dropped
      values.append(line_value(lines_[line]));
      // Going below the line just used makes pos grow with each label, which lets the outer loop
      // end and keeps a line from being read twice.
      pos = line + 1;
    }
    records.push_back(std::move(values));
  }
  return records;
}
