#pragma once
// One `tarncli --session` child that serves the commands of tarnwick's loads and actions, so
// that the version gate, the login and the TLS connection are paid once instead of per command.
//
// The session speaks tarncli's session protocol on the child's standard input and output:
//   request:  "run C P O" LF, then C + P + O bytes: command name, parameter string, options
//             string (the byte counts of their UTF-8 forms)
//   answer:   "done S N" LF, then N bytes: what a single run would have printed, S being its
//             exit status
// Requests go out strictly one at a time: the next is written once the answer to the one before
// has arrived whole. Each answer is bounded like a single run (tool_limits(): output size, and
// the time from writing the request to the end of its answer); a request over a bound ends the
// child. A request whose child ends before its answer is complete fails as crashed (or with the
// bound it broke) and is never written again; requests not yet written go to a new child.
//
// The child is started at the first request. It is kept while requests come, and for 30 s after
// the last answer; then its standard input is closed, which ends it cleanly. A child older than
// nine minutes is replaced before the next request, so the tool's own limit of ten minutes never
// cuts a request off. GUI thread only; no call waits.

#include <QByteArray>
#include <QElapsedTimer>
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
  // How long an idle child is kept after the last answer, and how old a child may grow.
  static constexpr std::chrono::milliseconds keep_after_use{30'000};
  static constexpr std::chrono::milliseconds retire_age{9 * 60'000};
  // The bounds of the protocol: longer strings would end the session, so they are not sent.
  static constexpr qsizetype max_command = 64;
  static constexpr qsizetype max_params = qsizetype{1024} * 1024;
  static constexpr qsizetype max_options = qsizetype{64} * 1024;

  explicit ToolSession(QObject* parent = nullptr);
  ~ToolSession() override;

  // The session of the program, created at first use.
  [[nodiscard]] static ToolSession* instance();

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

  // Ends the child now: the running request and all queued ones fail as ToolFailure::ended.
  void end_now();

  // Whether a request is running or queued.
  [[nodiscard]] bool busy() const { return running_ != 0 || !queue_.empty(); }
  // The process id of the child; 0 when there is none.
  [[nodiscard]] qint64 child_pid() const;

 private:
  struct Pending {
    quint64 id;
    ToolRequest request;
    QString session_options;
  };

  void write_next();
  void start_child(const QString& session_options);
  void retire_child();
  void read_answer();
  void child_ended(int exit_code, bool by_signal);
  // The running request has broken a bound or the protocol: the child is ended and the request
  // fails with `failure` once it has gone.
  void fail_running(ToolFailure failure);
  void hand_out(quint64 id, ToolResult result);
  void fail_queued(ToolFailure failure, const QString& detail);

  QProcess* child_ = nullptr;
  QPointer<StandardErrorPipe> error_pipe_;  // the current child's standard error
  QString child_options_;
  QString program_;
  quint64 program_generation_ = 0;  // tool_path_generation() when the child was started
  QElapsedTimer child_age_;
  QTimer* request_timer_;
  QTimer* keep_timer_;
  std::deque<Pending> queue_;
  struct Receiver {
    QPointer<QObject> context;
    Reply reply;
  };
  std::unordered_map<quint64, Receiver> receivers_;  // the requests whose answer is wanted
  quint64 next_id_ = 1;
  quint64 running_ = 0;  // the request written and not yet answered; 0 for none
  bool running_dropped_ = false;
  ToolFailure running_failure_ = ToolFailure::none;
  bool end_after_answer_ = false;
  QByteArray buffer_;
  qsizetype body_size_ = -1;  // -1 while the "done" line is awaited
  int exit_status_ = 0;
  StandardErrorText errors_;  // standard error of the request under way
};
