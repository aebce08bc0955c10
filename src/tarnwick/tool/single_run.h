#pragma once
// The tool runs of one main window: its tool session (loads and actions run their commands as
// steps on it, see StepQueue), the runs of tarncli outside the session (login check, version
// check), and the state of all of them: whether any is under way, ending them when the window
// closes or tarnwick ends. The main window owns one ToolRuns and hands it to its pages and
// dialogs. All functions here are called on the GUI thread only, and none of them waits:
// results arrive through the event loop. Nothing here shows anything: a run that fails comes
// back as a ToolResult that says why.

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <vector>

#include "tarnwick/tool/tool_result.h"

class ToolProcess;
class ToolSession;

class ToolRuns : public QObject {
  Q_OBJECT

 public:
  // The runs under way when the application quits are ended, whichever way the quitting
  // started.
  explicit ToolRuns(QObject* parent = nullptr);
  ~ToolRuns() override;

  // The session child that serves the loads and actions.
  [[nodiscard]] ToolSession& session() { return *session_; }

  // Runs tarncli once as a child of its own with the command's name, the parameter string
  // `params` and the options string `options` as its three arguments (single_run_command).
  // `input` is for the password of a login check only: it goes to the tool's standard input
  // followed by CR LF and never onto the command line. Returns at once; `done` is called with
  // the result from the event loop once the child has ended (never from inside this call),
  // unless `context` is gone by then. For the login check and the version check, which a tool
  // session does not serve.
  void run_single(int command, const QString& params, const QString& options, const QString& input,
                  QObject* context, std::function<void(const ToolResult&)> done);

  // True while a load, an action or a single run is under way: from its start until the code
  // that handles its end has returned.
  [[nodiscard]] bool busy() const;

  // Ends the runs under way, if any (terminate, then kill): used when the main window closes.
  // Their callers get ToolFailure::ended.
  void end_running();

  // Ends the runs under way and refuses every later one (ToolFailure::ended): used when
  // tarnwick is ending, so code that runs on while the windows go starts no new tool.
  void stop();

  // Marks one piece of work under way for busy() for as long as it lives.
  class Activity {
   public:
    explicit Activity(ToolRuns& runs);
    ~Activity();
    Activity(const Activity&) = delete;
    Activity& operator=(const Activity&) = delete;

   private:
    QPointer<ToolRuns> runs_;
  };

 private:
  ToolSession* session_;  // child of this object
  int activities_ = 0;
  std::vector<QPointer<ToolProcess>> single_runs_;  // the single runs under way
};
