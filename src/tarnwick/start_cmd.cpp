#include "tarnwick/start_cmd.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMessageBox>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "tarnwick/cmd_thread.h"

namespace {

constexpr std::array<std::string_view, 29> command_names = {
    "update_client",
    "check_client_version",
    "check_login",
    "check_auth",
    "support.get_customer_ticket_data",
    "support.create_ticket",
    "support.get_possible_queues",
    "server.list_servers",
    "domain.get_domain_orders",
    "server.get_details",
    "server.get_server_status",
    "server.ipv6addr_set_main",
    "server.ipv6addr_set_reverse",
    "server.ipv6addr_get_reverse",
    "server.get_traffic_graph",
    "server.ipaddr_get_reverse",
    "server.reset",
    "server.rescue_activate",
    "server.get_possible_os_images",
    "server.autoreinstall",
    "domain.get_domain_order_details",
    "domain.dns_create_record",
    "domain.dns_delete_record",
    "domain.dns_update_record",
    "domain.dns_get_active_records",
    "domain.redirect_create_record",
    "domain.redirect_delete_record",
    "domain.redirect_update_record",
    "domain.redirect_get_active_records",
};

// Read and written on the GUI thread only; see tool_busy().
bool busy = false;
QString tool_override;

// The event loops of the runs that are waiting now, innermost last. A run waits either for the
// tool to become free or for its own worker's hand-over; every hand-over wakes the loops whose
// condition now holds. Nested waits unwind innermost first, so when a loop returns every run
// started inside it has completed.
struct waiter {
  std::function<bool()> ready;
  QEventLoop* loop;
};
std::vector<waiter*> waiters;

void wake_waiters() {
  for (waiter* w : waiters)
    if (w->ready()) w->loop->quit();
}

// Serves events until `ready` holds. Gives false only when the application is quitting and the
// loop was ended without the condition being met.
bool wait_until(const std::function<bool()>& ready) {
  if (ready()) return true;
  QEventLoop loop;
  waiter w{ready, &loop};
  waiters.push_back(&w);
  loop.exec();
  std::erase(waiters, &w);
  return ready();
}

void report_start_failure(const QString& program, const QString& failure) {
  QWidget* parent = QApplication::activeModalWidget();
  if (!parent) parent = QApplication::activeWindow();
  QMessageBox::critical(parent, QStringLiteral("Error"),
                        QStringLiteral("The program \"%1\" could not be started:\n%2")
                            .arg(QDir::toNativeSeparators(program), failure));
}

}  // namespace

QString command_name(int command) {
  if (command < 1 || command > static_cast<int>(command_names.size())) return {};
  const std::string_view name = command_names[static_cast<size_t>(command - 1)];
  return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

bool tool_busy() { return busy; }

void set_tool_path(const QString& path) { tool_override = path; }

QString tool_path() {
  if (!tool_override.isEmpty()) return tool_override;
  return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("tarncli"));
}

tool_run run_tool(int command, const QString& params, const QString& options,
                  const QString& input) {
  const QString program = tool_path();
  const QStringList arguments{command_name(command), params, options};

  if (!wait_until([] { return !busy; })) return {};
  busy = true;

  auto worker = std::make_unique<cmd_thread>(program, arguments, input);
  const cmd_thread* w = worker.get();
  // The worker's output is in place before the flag falls and the waiting runs wake.
  QObject::connect(worker.get(), &cmd_thread::finished_run, [] {
    busy = false;
    wake_waiters();
  });
  // A start that fails at once is handed over before the connection above exists.
  if (worker->handed_over()) {
    busy = false;
    wake_waiters();
  }
  if (!wait_until([w] { return w->handed_over(); })) {
    // The application is quitting: the child ends with its worker, and the tool is free.
    worker.reset();
    busy = false;
    return {};
  }

  if (!worker->failure().isEmpty()) {
    const QString failure = worker->failure();
    worker.reset();
    report_start_failure(program, failure);
    return {};
  }
  tool_run run;
  run.started = true;
  run.output = join_output(worker->output());
  return run;
}

QString join_output(const QByteArray& output) {
  const QString text = QString::fromUtf8(output);
  QString joined;
  joined.reserve(text.size() + text.size() / 8 + 16);
  const auto add_line = [&joined](QStringView line) {
    joined.append(u'"');
    joined.append(line);
    joined.append(u"\";");
  };
  const qsizetype n = text.size();
  qsizetype start = 0;
  qsizetype i = 0;
  while (i < n) {
    const QChar c = text[i];
    if (c != u'\r' && c != u'\n') {
      ++i;
      continue;
    }
    add_line(QStringView(text).mid(start, i - start));
    if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n') ++i;
    start = ++i;
  }
  if (start < n) add_line(QStringView(text).mid(start));
  return joined;
}

QString get_value(const QString& key, const QString& joined) {
  const qsizetype label = joined.indexOf(u'"' + key);
  if (label < 0) return {};
  qsizetype start = joined.indexOf(u": ", label);
  if (start < 0) return {};
  start += 2;
  const qsizetype end = joined.indexOf(u"\";", start);
  if (end < 0) return {};
  return joined.mid(start, end - start);
}

bool value_allowed(const QString& text) { return !text.contains(u'"') && !text.contains(u"';"); }

QString value_refused_message(const QString& field) {
  return QStringLiteral(
             "The field \"%1\" contains a character that cannot be sent: a double quote (\") or "
             "an apostrophe directly followed by a semicolon (';). Please change the entry.")
      .arg(field);
}

void wait_ms(int ms) {
  QElapsedTimer clock;
  clock.start();
  if (ms <= 0) {
    QCoreApplication::processEvents();
    return;
  }
  // The clock is monotonic and 64 bits wide: it never wraps during a wait. A loop ended early by
  // the application quitting returns -1 at once on the next exec, which ends the wait.
  while (clock.elapsed() < ms) {
    QEventLoop loop;
    QTimer::singleShot(static_cast<int>(ms - clock.elapsed()), Qt::PreciseTimer, &loop,
                       &QEventLoop::quit);
    if (loop.exec() < 0) break;
  }
}
