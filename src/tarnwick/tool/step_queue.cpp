#include "tarnwick/tool/step_queue.h"

#include <QPointer>

#include "tarnwick/tool/tool_session.h"

bool is_lasting_failure(const OutputLines& output) {
  if (!output.has_error()) return false;
  for (const QString& line : output.lines())
    if (line == u"error: Unable to connect to the server!" ||
        line == u"error: Current Version is outdated! Please update.")
      return true;
  const QString code = output.value(labels::failure::code);
  for (const char* refused : {"10031", "10032", "10033", "10034", "10035", "10036"})
    if (code == QLatin1String(refused)) return true;
  return false;
}

bool is_unconfirmed_change(const OutputLines& output) {
  if (!output.has_error()) return false;
  for (const QString& line : output.lines())
    if (line ==
        u"error: The connection ended after the change was sent; it may have been made. "
        u"Reload to see.")
      return true;
  return false;
}

StepQueue::StepQueue(std::vector<ToolStep> steps, QString settings_options, QObject* parent)
    : QObject(parent), steps_(std::move(steps)), settings_options_(std::move(settings_options)) {}

StepQueue::~StepQueue() {
  // A request still under way runs to its end; its answer is not wanted any more.
  if (waiting_for_ != 0) ToolSession::instance()->drop(waiting_for_);
}

void StepQueue::start() {
  if (started_) return;
  started_ = true;
  activity_ = std::make_unique<ToolActivity>();
  next();
}

void StepQueue::cancel() {
  if (!running()) return;
  cancelled_ = true;
}

void StepQueue::next() {
  const QPointer<StepQueue> self(this);
  while (index_ < steps_.size()) {
    if (cancelled_) return finish({StepOutcome::End::cancelled, {}});
    const ToolStep& step = steps_[index_];
    if (step.percent >= 0) {
      emit progress(step.percent, step.progress);
      if (!self) return;
    }
    ArgumentString params;
    ArgumentString options;
    if (!settings_options_.isEmpty()) options.add_pairs(settings_options_);
    if (step.begin) {
      step.begin();
      if (!self) return;
    }
    if (step.runs && !step.runs()) {
      ++index_;
      continue;
    }
    if (step.make) step.make(params, options);
    waiting_for_ = ToolSession::instance()->send(
        {step.command, params.text(), options.text()}, settings_options_, this,
        [this](quint64 id, const ToolResult& result) { take_answer(id, result); });
    return;
  }
  finish({StepOutcome::End::completed, {}});
}

void StepQueue::take_answer(quint64 id, const ToolResult& result) {
  if (id == 0 || id != waiting_for_ || ended_) return;
  waiting_for_ = 0;
  if (!result.ok()) return finish({StepOutcome::End::tool_failure, result});

  const QPointer<StepQueue> self(this);
  const ToolStep& step = steps_[index_];
  const OutputLines& output = result.output;
  if (output.has_error()) {
    if (is_unconfirmed_change(output)) change_unconfirmed_ = true;
    const bool lasting = is_lasting_failure(output);
    if (step.show_error || lasting) {
      api_error error;
      read_api_error(output, error);
      error.reason = result.reason;
      emit show_error(error);
      if (!self) return;
    }
    if (lasting) return finish({StepOutcome::End::lasting_failure, {}});
    if (step.read_error) step.read_error(output);
    if (!self) return;
    if (step.stop_on_error) return finish({StepOutcome::End::stopped_on_error, {}});
  } else if (step.read) {
    step.read(output);
    if (!self) return;
  }
  ++index_;
  next();
}

void StepQueue::finish(const StepOutcome& outcome) {
  if (ended_) return;
  ended_ = true;
  const QPointer<StepQueue> self(this);
  StepOutcome ended = outcome;
  ended.change_unconfirmed = change_unconfirmed_;
  emit finished(ended);
  // The handler may have deleted the queue; the activity ends with it or here.
  if (self) activity_.reset();
}
