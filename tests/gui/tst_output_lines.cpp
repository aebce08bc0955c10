// Reading the tool's output as lines (values, record scan) and building argument strings. Values
// are read only from whole lines, so nothing inside a value can pose as a line of its own.

#include <QTest>
#include <array>

#include "tarnwick/tool/argument_string.h"
#include "tarnwick/tool/output_lines.h"

namespace {

// Records as text for comparing: values joined by "," and records by "|".
QString render(const std::vector<QStringList>& records) {
  // An empty field still leaves its comma, so the fields "", "7", "x: y" and "" become ",7,x: y,".
  // No records give an empty string, which the cases with nothing to find expect. Commas and bars
  // inside a value are not escaped, so sample values must avoid them.
  QStringList parts;
  for (const QStringList& r : records) parts << r.join(u',');
  return parts.join(u'|');
}

// The rows the label cases read, by their index in the case table.
constexpr std::array sample_rows{labels::server_details::main_ip, labels::server_details::main_ipv6,
                                 labels::server_details::status, labels::dns_created::id};

}  // namespace

// Qt Test runs each slot that has a twin ending in _data once per row of that twin's table, and
// the column names there must match the names QFETCH asks for. The class holds no state: each case
// builds its own OutputLines or ArgumentString from literal text, so cases do not depend on their
// order.
class tst_output_lines : public QObject {
  Q_OBJECT

 private slots:
  void from_bytes_data();
  void from_bytes();
  void value_data();
  void value();
  void row_value_data();
  void row_value();
  void record_scan_data();
  void record_scan();
  void records_fill_their_fields();
  void value_allowed_data();
  void value_allowed();
  void argument_string();
};

// CR LF, a lone LF and a lone CR each end one line. A line end at the very end of the output opens
// no further line, so the rows differ mainly in where empty lines come from.
void tst_output_lines::from_bytes_data() {
  QTest::addColumn<QByteArray>("output");
  QTest::addColumn<QStringList>("lines");
  QTest::newRow("empty output") << QByteArray() << QStringList();
  QTest::newRow("empty middle line") << QByteArray("status: 100\r\n\r\nserver name: alpha\r\n")
                                     << QStringList{"status: 100", "", "server name: alpha"};
  QTest::newRow("lone LF and lone CR") << QByteArray("a\nb\rc") << QStringList{"a", "b", "c"};
  QTest::newRow("no line end at the end") << QByteArray("a") << QStringList{"a"};
  QTest::newRow("two line ends at the end") << QByteArray("a\r\n\r\n") << QStringList{"a", ""};
  // The first CR is not followed by LF, so it ends "a" by itself; the CR LF after it then ends an
  // empty line, and "b" is the third.
  QTest::newRow("lone CR before CR LF") << QByteArray("a\r\r\nb") << QStringList{"a", "", "b"};
  // Leading blanks have to survive the split because they are part of labels such as "  domain
  // id"; trimming lines would make those labels unfindable.
  QTest::newRow("nothing trimmed or unquoted")
      << QByteArray("  x : \"y\"; \r\n") << QStringList{"  x : \"y\"; "};
  // The hex escapes stop at the "l" that follows. A letter from a to f or a digit there would be
  // taken into the escape and change the byte.
  QTest::newRow("UTF-8") << QByteArray("name: M\xc3\xbcller\r\n")
                         << QStringList{QString::fromUtf8("name: M\xc3\xbcller")};
}

void tst_output_lines::from_bytes() {
  QFETCH(QByteArray, output);
  QFETCH(QStringList, lines);
  QCOMPARE(OutputLines::from_bytes(output).lines(), lines);
}

void tst_output_lines::value_data() {
  QTest::addColumn<QByteArray>("output");
  QTest::addColumn<QString>("key");
  QTest::addColumn<QString>("value");
  const QByteArray three = "status: 100\r\n\r\nserver name: alpha\r\n";
  QTest::newRow("third line after an empty one") << three << "server name"
                                                 << "alpha";
  // An absent key and a key with an empty value both read as an empty string, so a caller cannot
  // tell them apart from value() alone.
  QTest::newRow("absent key") << three << "netmask"
                              << "";
  QTest::newRow("present, empty value") << QByteArray("code: \r\nerror: x\r\n") << "code"
                                        << "";
  QTest::newRow("code line") << QByteArray("error: bad\r\ncode: 10033\r\n\r\n\r\n") << "code"
                             << "10033";
  // A key given as plain text matches the start of a line, not the whole label: "codename: blue"
  // begins with "code", comes first and so gives "blue". A label that is the prefix of another
  // therefore depends on the order of the lines.
  QTest::newRow("key is a prefix: earlier longer label wins")
      << QByteArray("codename: blue\r\ncode: 10033\r\n") << "code"
      << "blue";
  QTest::newRow("key only at a line start")
      << QByteArray("subject: the code: 7\r\ncode: 8\r\n") << "code"
      << "8";
  QTest::newRow("first of repeated labels wins")
      << QByteArray("status: 100\r\nstatus: 200\r\n") << "status"
      << "100";
  // Only the first colon and blank separate label from value; the second pair belongs to the value
  // and is kept.
  QTest::newRow("value after the first colon and blank") << QByteArray("title: a: b\r\n") << "title"
                                                         << "a: b";
  QTest::newRow("line without colon and blank") << QByteArray("status:100\r\n") << "status"
                                                << "";
  QTest::newRow("case-sensitive") << QByteArray("Status: 1\r\n") << "status"
                                  << "";
  QTest::newRow("labels with leading blanks")
      << QByteArray("order id: 4\r\n  description: Root 1\r\n") << "  description"
      << "Root 1";
  // What a value holds stays in it: quotes and semicolons, and text shaped like a line.
  QTest::newRow("double quote and semicolon kept")
      << QByteArray("subject: say \"hi\"; now\r\n") << "subject"
      << "say \"hi\"; now";
  // Only a CR or LF starts a line, so the quote, the semicolon and "error: y" all remain part of
  // the subject's value, and no line begins with "error".
  QTest::newRow("a value cannot forge an error line")
      << QByteArray("ticket#: 5\r\n  subject: x\";\"error: y\r\n") << "error"
      << "";
  // The first "  status: " stands in the middle of the subject line and is passed over; the lookup
  // goes on to the line that begins with it and gives "open".
  QTest::newRow("a value cannot shift a later label")
      << QByteArray("  subject: \";\"  status: forged\r\n  status: open\r\n") << "  status"
      << "open";
}

void tst_output_lines::value() {
  QFETCH(QByteArray, output);
  QFETCH(QString, key);
  QFETCH(QString, value);
  QCOMPARE(OutputLines::from_bytes(output).value(key), value);
}

// A row of the shared label table finds its own line only: the label with its padding and
// separator, whatever the order of the lines.
void tst_output_lines::row_value_data() {
  QTest::addColumn<QByteArray>("output");
  QTest::addColumn<int>("row");
  QTest::addColumn<QString>("value");
  const QByteArray details =
      "status: 100\r\n\r\nserver main ipv6: 2001:db8::1\r\nstatus          : running\r\n"
      "server main ip  : 198.51.100.7\r\n";
  // The ipv6 line comes first and begins with "server main ip", so matching by prefix would give
  // 2001:db8::1. A table row has to match its label up to the separator.
  QTest::newRow("a longer label first is not the shorter one") << details << 0 << "198.51.100.7";
  QTest::newRow("the longer label") << details << 1 << "2001:db8::1";
  // The answer's "status: 100" comes first but lacks the padding of the details' label, so it is
  // skipped and the padded line gives "running".
  QTest::newRow("the details' status, not the answer's") << details << 2 << "running";
  QTest::newRow("separator with a blank before it")
      << QByteArray("status: 100\r\n\r\ndns record id : 500107\r\n") << 3 << "500107";
  QTest::newRow("other padding is another label")
      << QByteArray("server main ip: 198.51.100.7\r\n") << 0 << "";
  QTest::newRow("the label inside a value")
      << QByteArray("description     : x\";\"server main ip  : 1\r\n") << 0 << "";
  QTest::newRow("empty value") << QByteArray("status          : \r\n") << 2 << "";
}

void tst_output_lines::row_value() {
  QFETCH(QByteArray, output);
  QFETCH(int, row);
  QFETCH(QString, value);
  // The row column is an index into sample_rows, so reordering that array changes what the cases
  // look up. at() throws on an index past the end instead of reading beyond the array.
  QCOMPARE(OutputLines::from_bytes(output).value(sample_rows.at(std::size_t(row))), value);
}

void tst_output_lines::record_scan_data() {
  QTest::addColumn<QByteArray>("output");
  QTest::addColumn<QString>("records");
  // A domain list: the status line and a rule come first, then one block per order.
  const QByteArray head = "status: 100\r\n####\r\n";
  QTest::newRow("no start key: empty list") << head + "nothing here\r\n"
                                            << "";
  QTest::newRow("empty output") << QByteArray() << "";
  QTest::newRow("two records")
      << head +
             "order id: 1\r\n  domain id: 11\r\n  domain name: a.example\r\n  domain name idn: "
             "a\r\n\r\norder id: 2\r\n  domain id: 22\r\n  domain name: b.example\r\n  domain "
             "name idn: b\r\n"
      << "1,11,a.example,a|2,22,b.example,b";
  // Record 1 has no domain name, so the scan passes over "order id: 2" and "  domain id: 22" and
  // takes b.example and b from there. It continues behind those lines, so order 2 gets no record
  // of its own and the next one is order 3.
  QTest::newRow("a label one record lacks comes from the next, the scan goes on behind it")
      << QByteArray(
             "order id: 1\r\n  domain id: 11\r\norder id: 2\r\n  domain id: 22\r\n  "
             "domain name: b.example\r\n  domain name idn: b\r\norder id: 3\r\n  domain "
             "id: 33\r\n  domain name: c.example\r\n  domain name idn: c\r\n")
      << "1,11,b.example,b|3,33,c.example,c";
  // Order 2 has its first two labels, but the output ends before a domain name. A record counts
  // only once all its labels are found, so just order 1 is returned.
  QTest::newRow("output cut short: the incomplete record is dropped")
      << QByteArray(
             "order id: 1\r\n  domain id: 11\r\n  domain name: a.example\r\n  domain "
             "name idn: a\r\norder id: 2\r\n  domain id: 22\r\n")
      << "1,11,a.example,a";
  // A label with nothing behind it still counts as found, so the record is kept and its first and
  // last fields are empty.
  QTest::newRow("empty values and values with colons")
      << QByteArray(
             "order id: \r\n  domain id: 7\r\n  domain name: x: y\r\n  domain name idn: "
             "\r\n")
      << ",7,x: y,";
  QTest::newRow("labels are case-sensitive")
      << QByteArray(
             "Order id: 1\r\n  domain id: 11\r\n  domain name: a\r\n  domain name idn: "
             "a\r\n")
      << "";
  QTest::newRow("a value shaped like a start key opens no record")
      << QByteArray(
             "order id: 1\r\n  domain id: 11\r\n  domain name: \";\"order id: 9\r\n  "
             "domain name idn: a\r\n")
      << "1,11,\";\"order id: 9,a";
}

void tst_output_lines::record_scan() {
  QFETCH(QByteArray, output);
  QFETCH(QString, records);
  // The first label opens a record and the others are searched for in this order from there on.
  // The fields of each record come out in the same order, which the expected strings rely on.
  const std::array<QString, 4> labels{"order id", "  domain id", "  domain name",
                                      "  domain name idn"};
  QCOMPARE(render(OutputLines::from_bytes(output).scan_records(labels)), records);
}

void tst_output_lines::records_fill_their_fields() {
  struct queue {
    QString id;
    QString caption;
  };
  // Each entry ties a label to the member that receives its value. The order must follow the lines
  // of the output, as the scan looks for the labels one after another.
  const std::array<RecordField<queue>, 2> fields{
      {{"queue id", &queue::id}, {"  caption", &queue::caption}}};
  const OutputLines output = OutputLines::from_bytes(
      "status: 100\r\nqueue id: 3\r\n  caption: Billing\r\nqueue id: 4\r\n  caption: Tech\r\n");
  const std::vector<queue> queues = read_records(output, fields);
  // QCOMPARE leaves the function on a mismatch, so the indexing below runs only when there are two
  // records. The status line ahead of the first "queue id" must not add one.
  QCOMPARE(queues.size(), size_t(2));
  QCOMPARE(queues[0].id, QStringLiteral("3"));
  QCOMPARE(queues[0].caption, QStringLiteral("Billing"));
  QCOMPARE(queues[1].id, QStringLiteral("4"));
  QCOMPARE(queues[1].caption, QStringLiteral("Tech"));
}

// An argument pair has the form 'key'=>'value'; so an apostrophe directly followed by a semicolon
// would end the value early. That sequence is refused anywhere in the text, as is a double quote,
// while either character alone or the two in reverse order is accepted.
void tst_output_lines::value_allowed_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<bool>("allowed");
  QTest::newRow("empty") << "" << true;
  QTest::newRow("plain host name") << "www.example.com" << true;
  QTest::newRow("lone apostrophe") << "it's" << true;
  QTest::newRow("lone semicolon") << "a;b" << true;
  QTest::newRow("apostrophe and semicolon apart") << "it's; fine" << true;
  QTest::newRow("semicolon then apostrophe") << ";'" << true;
  QTest::newRow("apostrophe directly followed by semicolon") << "x';y" << false;
  QTest::newRow("ends the value at the end") << "title';" << false;
  QTest::newRow("double quote") << "say \"hi\"" << false;
}

void tst_output_lines::value_allowed() {
  QFETCH(QString, text);
  QFETCH(bool, allowed);
  // The slot of the same name hides the free function here, so the leading :: is needed to reach
  // it.
  QCOMPARE(::value_allowed(text), allowed);
}

void tst_output_lines::argument_string() {
  struct pair {
    const char* key;
    const char* value;
    const char* field;  // null: made by the program; otherwise typed into this field
  };
  // The text is the whole string expected after all pairs were added, and an empty refused_field
  // means that no pair was refused.
  struct row {
    const char* name;
    std::vector<pair> pairs;
    const char* text;
    const char* refused_field;
  };
  // The count must match the rows: with fewer rows than the count, the rest would hold null
  // pointers, which the loop below reads. A value containing '; or a double quote is missing from
  // the expected text, while a value that quotes another pair's key stays in it and still marks
  // its field as refused.
  const std::array<row, 9> rows{{
      {"no pairs: an empty string", {}, "", ""},
      {"one pair", {{"srv_id", "4711", nullptr}}, "'srv_id'=>'4711';", ""},
      {"pairs separated by one blank",
       {{"domain_id", "7", nullptr}, {"dns_record_value", "a.example", "Target"}},
       "'domain_id'=>'7'; 'dns_record_value'=>'a.example';",
       ""},
      {"a lone apostrophe is sent unchanged",
       {{"redirect_record_title", "it's mine", "Title"}},
       "'redirect_record_title'=>'it's mine';",
       ""},
      {"apostrophe and semicolon refused, the field named",
       {{"domain_id", "7", nullptr},
        {"redirect_record_title", "a';b", "Title"},
        {"redirect_record_author", "me", "Author"}},
       "'domain_id'=>'7'; 'redirect_record_author'=>'me';",
       "Title"},
      {"the first refused field is named",
       {{"a", "\"", "First"}, {"b", "x';", "Second"}},
       "",
       "First"},
      {"a key of a later pair in apostrophes is refused",
       {{"ticket_subject", "x 'ticket_content'=>'y", "Subject"},
        {"ticket_content", "text", "Ticket text"}},
       "'ticket_subject'=>'x 'ticket_content'=>'y'; 'ticket_content'=>'text';",
       "Subject"},
      {"a key of an earlier program-made pair is refused",
       {{"srv_id", "4711", nullptr}, {"reverse_entry", "'srv_id'", "Reverse entry"}},
       "'srv_id'=>'4711'; 'reverse_entry'=>''srv_id'';",
       "Reverse entry"},
      {"apostrophes around other words stay allowed",
       {{"ticket_subject", "don't 'panic'", "Subject"},
        {"ticket_content", "ticket_subject without apostrophes", "Ticket text"}},
       "'ticket_subject'=>'don't 'panic''; 'ticket_content'=>'ticket_subject without "
       "apostrophes';",
       ""},
  }};
  for (const row& r : rows) {
    ArgumentString args;
    for (const pair& p : r.pairs) {
      // Only typed values have a field that can be named in a refusal, so the null pointer chooses
      // between the two ways of adding a pair.
      if (p.field)
        args.add_typed(QString::fromUtf8(p.key), QString::fromUtf8(p.value),
                       QString::fromUtf8(p.field));
      else
        args.add(QString::fromUtf8(p.key), QString::fromUtf8(p.value));
    }
    // QVERIFY2 prints the row's name on a failure, which matters because all rows share one slot;
    // the first failure ends the loop.
    QVERIFY2(args.text() == QString::fromUtf8(r.text), r.name);
    QVERIFY2(args.refused_field() == QString::fromUtf8(r.refused_field), r.name);
    // refused() has to agree with refused_field(): true exactly when a field is named.
    QVERIFY2(args.refused() == (*r.refused_field != '\0'), r.name);
    if (args.refused())
      QVERIFY2(args.refused_message().contains(u'"' + QString::fromUtf8(r.refused_field) + u'"'),
               r.name);
  }
}

QTEST_MAIN(tst_output_lines)
#include "tst_output_lines.moc"
