#pragma once
// One `tarncli --session` child that serves the commands of tarnwick's loads and actions, so
// that the version gate, the login and the TLS connection are paid once instead of per command.
//
// The session speaks tarncli's session protocol on the child's standard input and output:
//   request:  "run C P O" LF, then C + P + O bytes: command name, parameter string, options
//             string (the byte counts of their UTF-8 forms)
//   answer:   "done S N" LF, then N bytes: what a single run would have printed, S being its
//             exit status
// Reads (command_is_read) queued together are written together, up to max_written, and the tool
// runs them at the same time; their answers come in the order of the requests. A change is only
// written when no request is under way, and nothing is written after it until it is answered.
// Each answer is bounded like a single run (tool_limits(): output size, and the time from the
// moment its request is the oldest under way to the end of its answer); a request over a bound
// ends the child. A request whose child ends before its answer is complete fails as crashed (or
// with the bound it broke) and is never written again. The reads written behind it (which change
// nothing at the provider) and the requests not yet written go to a new child; after end_now(),
// all of them fail as ended.
//
// The child is started at the first request and kept as long as the window is logged in: while
// the customer reads a page, its version gate, login and connections stay ready for the next
// click. It ends with a login change (end_session), the program's end, or after idle_limit
// without a request (the tool's own idle limit, asked for at the start); a later request starts
// a new one. The tool re-runs its version gate by itself after ten minutes. GUI thread only; no
// call waits.

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <chrono>
#include <deque>
#include <functional>
#include <unordered_map>

#include "tarnwick/tool/reason_line.h"
#include "tarnwick/tool/tool_result.h"

class QProcess;
class QTimer;

struct ToolRequest {
  int command = 0;
  QString params;
  QString options;
};

class ToolSession : public QObject {
  Q_OBJECT

 public:
  // How long the child waits for a request before it ends by itself: the longest the tool allows.
  static constexpr std::chrono::seconds idle_limit{3600};
  // The bounds of the protocol: longer strings would end the session, so they are not sent.
  static constexpr qsizetype max_command = 64;
  static constexpr qsizetype max_params = qsizetype{1024} * 1024;
  static constexpr qsizetype max_options = qsizetype{64} * 1024;
  // The most requests written and not yet answered: the tool's connections per session.
  static constexpr std::size_t max_written = 4;

  explicit ToolSession(QObject* parent = nullptr);
  ~ToolSession() override;

  // What a request's answer is handed to: its number and the result.
  using Reply = std::function<void(quint64 id, const ToolResult& result)>;

  // Queues `request` and returns its number; its answer goes to `reply` (with that number) from
  // the event loop, never from inside this call, and only while `context` exists. `session_options`
  // are the options the child is started with (the settings file); a child started with other
  // options is replaced first.
  quint64 send(const ToolRequest& request, const QString& session_options, QObject* context,
               Reply reply);

  // Forgets the request `id`: its answer is not handed out. A request already written still
  // runs to its end; one not yet written is never sent.
  void drop(quint64 id);

  // Ends the child once its running request (if any) is answered; the next request starts a
  // new one. Used when the stored login changes.
  void end_session();

  // Ends the child as end_session does when a request that logs in (anything but a version
  // check) has gone out on it: a new login is not checked in the session of the old one. A child
  // that has only checked the version is kept, with its version gate and connection.
  void end_logged_in_session();

  // Ends the child now: the running request and all queued ones fail as ToolFailure::ended.
  void end_now();

  // Whether a request is running or queued.
  [[nodiscard]] bool busy() const { return !written_.empty() || !queue_.empty(); }
  // The process id of the child; 0 when there is none.
  [[nodiscard]] qint64 child_pid() const;

 private:
  struct Pending {
    quint64 id;
    ToolRequest request;
    QString session_options;
  };
  // A request written and not yet answered.
  struct Written {
    Pending pending;
    bool read;
    bool dropped = false;
  };

  void write_next();
  void start_child(const QString& session_options);
  void retire_child();
  void read_answer();
  void child_ended(int exit_code, bool by_signal);
  // The oldest request under way has broken a bound or the protocol: the child is ended and the
  // request fails with `failure` once it has gone, the others under way as ended.
  void fail_running(ToolFailure failure);
  // Hands `result` to the oldest request under way (unless dropped) and forgets it.
  void answer_oldest(ToolResult result);
  void hand_out(quint64 id, ToolResult result);
  void fail_queued(ToolFailure failure, const QString& detail);

  QProcess* child_ = nullptr;
  QPointer<StandardErrorPipe> error_pipe_;  // the current child's standard error
  QString child_options_;
  QString program_;
  quint64 program_generation_ = 0;  // tool_path_generation() when the child was started
  QTimer* request_timer_;
  std::deque<Pending> queue_;
  struct Receiver {
    QPointer<QObject> context;
    Reply reply;
  };
  std::unordered_map<quint64, Receiver> receivers_;  // the requests whose answer is wanted
  quint64 next_id_ = 1;
  std::deque<Written> written_;  // in the order of the requests; answers come in that order
  ToolFailure running_failure_ = ToolFailure::none;  // of the oldest request under way
  bool end_after_answer_ = false;
  bool child_logged_in_ = false;  // a request other than a version check went to the child
  QByteArray buffer_;
  qsizetype body_size_ = -1;  // -1 while the "done" line is awaited
  int exit_status_ = 0;
  StandardErrorText errors_;  // standard error of the requests under way
};
